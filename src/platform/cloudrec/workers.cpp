// Reused playback threads: at most kIdleMax wait, each at most kIdleFor, in one wait with no
// periodic wake-up; then it ends.
#include "cloudrec/workers.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <vector>

namespace cloudrec {

namespace {

// Two playbacks at once (a reader and a parser each) find warm threads.
constexpr size_t kIdleMax = 4;
constexpr auto kIdleFor = std::chrono::seconds(30);

struct Job {
  WorkFn work = nullptr;
  void *arg = nullptr;
  WorkFn last = nullptr;  // what the waiting thread ran before
};

struct Pool {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<Job *> idle;  // the waiting threads' job slots
};

// Never destroyed: a waiting thread may outlive the library's static objects at exit.
Pool &pool() {
  static Pool *p = new Pool;
  return *p;
}

void *worker(void *first) {
  Job job = *static_cast<Job *>(first);
  delete static_cast<Job *>(first);
  Pool &p = pool();
  for (;;) {
    job.work(job.arg);
    Job next;
    next.last = job.work;
    std::unique_lock<std::mutex> lock(p.mu);
    if (p.idle.size() >= kIdleMax) break;
    p.idle.push_back(&next);
    if (!p.cv.wait_for(lock, kIdleFor, [&next] { return next.work != nullptr; })) {
      p.idle.erase(std::find(p.idle.begin(), p.idle.end(), &next));
      break;
    }
    job = next;
  }
  return nullptr;
}

}  // namespace

bool run_on_thread(WorkFn work, void *arg) {
  Pool &p = pool();
  {
    std::lock_guard<std::mutex> lock(p.mu);
    if (!p.idle.empty()) {
      // A thread that ran the same work before has the warmest state for it (a reader's
      // TLS tables).
      auto it = std::find_if(p.idle.rbegin(), p.idle.rend(), [work](const Job *j) { return j->last == work; });
      Job *slot = it != p.idle.rend() ? *it : p.idle.back();
      p.idle.erase(std::find(p.idle.begin(), p.idle.end(), slot));
      slot->work = work;
      slot->arg = arg;
      p.cv.notify_all();
      return true;
    }
  }
  auto *job = new (std::nothrow) Job{work, arg};
  if (!job) return false;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t tid;
  const int err = pthread_create(&tid, &attr, worker, job);
  pthread_attr_destroy(&attr);
  if (err != 0) {
    delete job;
    return false;
  }
  return true;
}

}  // namespace cloudrec
