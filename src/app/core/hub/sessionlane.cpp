#include "core/hub/sessionlane.h"

#include <chrono>
#include <future>
#include <thread>

#include "orva/device_api.h"

namespace {
// Lanes closed and not yet cleaned.
std::mutex g_closingMutex;
std::condition_variable g_closingDone;
int g_closing = 0;  // guarded by g_closingMutex
}  // namespace

std::shared_ptr<sessionLane> sessionLane::open(orvavideo *handle) {
  std::shared_ptr<sessionLane> lane(new sessionLane(handle));
  // The thread holds the lane until it ends, after the clean.
  std::thread([lane] { lane->loop(); }).detach();
  return lane;
}

sessionLane::sessionLane(orvavideo *handle) : m_handle(handle) {}

sessionLane::~sessionLane() = default;

bool sessionLane::post(std::function<void(orvavideo *)> command) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_closed) return false;
  orvavideo *h = m_handle;
  m_jobs.push_back({[h, command = std::move(command)] { command(h); }, {}, {}});
  m_ready.notify_all();
  return true;
}

int sessionLane::call(std::function<int(orvavideo *)> command, int gone, cancelFlag cancel) {
  auto result = std::make_shared<std::promise<int>>();
  std::future<int> answer = result->get_future();
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closed) return gone;
    orvavideo *h = m_handle;
    if (cancel && cancel->load()) return gone;
    m_jobs.push_back({[h, command = std::move(command), result] { result->set_value(command(h)); },
                      [result, gone] { result->set_value(gone); }, std::move(cancel)});
    m_ready.notify_all();
  }
  return answer.get();
}

void sessionLane::close() {
  std::deque<job> dropped;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closed) return;
    m_closed = true;
    m_ending = 2;
    {
      std::lock_guard<std::mutex> counted(g_closingMutex);
      ++g_closing;
    }
    // Starts not yet sent are not sent any more.
    std::deque<job> kept;
    for (job &j : m_jobs) (j.drop ? dropped : kept).push_back(std::move(j));
    m_jobs.clear();
    if (m_busy) {
      // A command waits for the device: the clean ends that wait now; the stops given
      // before would only wait behind it and go nowhere.
      m_cleanNow = true;
    } else {
      // Stops already given still go, in order, before the owed ones and the clean.
      m_jobs.swap(kept);
    }
    m_ready.notify_all();
  }
  for (job &j : dropped) j.drop();
}

bool sessionLane::drain() {
  std::unique_lock<std::mutex> lock(m_mutex);
  if (m_cleanNow) return false;
  m_ready.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
  return true;
}

void sessionLane::cleaned() { endedOne(); }

void sessionLane::endedOne() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (--m_ending > 0) return;
  }
  std::lock_guard<std::mutex> counted(g_closingMutex);
  --g_closing;
  g_closingDone.notify_all();
}

void sessionLane::dropCancelled() {
  std::deque<job> dropped;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::deque<job> kept;
    for (job &j : m_jobs) (j.cancel && j.cancel->load() ? dropped : kept).push_back(std::move(j));
    m_jobs.swap(kept);
  }
  for (job &j : dropped) j.drop();
}

bool sessionLane::isClosed() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_closed;
}

int sessionLane::done() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_done;
}

void sessionLane::loop() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_ready.wait(lock, [this] { return !m_jobs.empty() || m_closed; });
    if (m_jobs.empty()) break;  // closed, and what was left ran (the clean last)
    job j = std::move(m_jobs.front());
    m_jobs.pop_front();
    m_busy = true;
    lock.unlock();
    if (j.cancel && j.cancel->load())
      j.drop();  // given up before its turn
    else
      j.run();
    lock.lock();
    m_busy = false;
    ++m_done;
    m_ready.notify_all();  // a closer may wait for the last command (drain)
  }
  lock.unlock();
  endedOne();
}

int sessionLane::closing() {
  std::lock_guard<std::mutex> lock(g_closingMutex);
  return g_closing;
}

bool sessionLane::waitAll(int ms) {
  std::unique_lock<std::mutex> lock(g_closingMutex);
  return g_closingDone.wait_for(lock, std::chrono::milliseconds(ms), [] { return g_closing == 0; });
}
