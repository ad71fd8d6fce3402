/*
 * Maps pointer positions on a tile to pan/tilt zones, commands and cursor pictures, finds where a
 * dragged channel lands, and runs ptzQueue, a worker thread that sends posted commands one at a
 * time through its send function. Posters and the worker share the deque and flags under m_mutex,
 * and retired queues are counted in a file-wide counter that waitRetired() watches.
 */
#include "live/ptzcontrol.h"

#include <QDeadlineTimer>

#include "core/hub/globaldata.h"

namespace ptz {

int zoneAt(const QRect &contents, int tileWidth, int bandHeight, const QPoint &p) {
  if (!contents.contains(p)) return NoZone;
  const int g = bandHeight, w = tileWidth;
  const int x = p.x() - contents.left(), y = p.y() - contents.top();
  // A point below the band height lies on the toolbar, outside the video.
  if (y > g) return NoZone;
  // With w = 160 the edge strip is 20 wide: x = 10 gives column 0, x = 150 gives 2 (150 + 20 >
  // 160), and x = 80 gives 1. Rows work the same way on g.
  const int column = x < w / 8 ? 0 : (x + w / 8 > w ? 2 : 1);
  const int row = y < g / 8 ? 0 : (y + g / 8 > g ? 6 : 3);
  return row + column;
}

int commandOfZone(int zone) {
  static const int commands[9] = {105, 101, 107, 103, 0, 104, 106, 102, 108};
  return zone >= 0 && zone < 9 ? commands[zone] : 0;
}

QString cursorPictureOfZone(int zone) {
  static const char *names[9] = {"leftup2", "up2",       "rightup2", "left",      nullptr,
                                 "right",   "leftdown2", "down2",    "rightdown2"};
  if (zone < 0 || zone >= 9 || !names[zone]) return QString();
  return QStringLiteral(":/images/%1.png").arg(QLatin1String(names[zone]));
}

QList<int> listAfterDrop(const QList<int> &list, int channel, const QSize &size, const QPoint &pos) {
  QList<int> out = list;
  const int n = out.size();
  int k = 1;
  while (k * k < n) ++k;
  if (size.width() <= 0 || size.height() <= 0) return out;
  // A 300x300 surface with pos (250, 40) and k = 3 gives column 2, row 0 and index 2.
  const int column = qBound(0, pos.x() * k / size.width(), k - 1);
  const int row = qBound(0, pos.y() * k / size.height(), k - 1);
  const int index = row * k + column;
  if (index < n)
    out[index] = channel;
  else
    out.append(channel);
  return out;
}

}  // namespace ptz

namespace {
// Retired queues still running, for waitRetired().
QMutex g_retiredMutex;
QWaitCondition g_retiredDone;
int g_retired = 0;  // guarded by g_retiredMutex
}  // namespace

ptzQueue::ptzQueue(std::function<int(int)> send, void *handle, QObject *parent)
    : QThread(parent), m_send(std::move(send)), m_handle(handle) {
  if (m_handle && globalData::m_data) globalData::m_data->appendLock(m_handle);
  start(QThread::LowestPriority);
}

ptzQueue::~ptzQueue() {
  {
    QMutexLocker lock(&m_mutex);
    m_closing = true;
    m_ready.wakeAll();
  }
  // run() leaves its loop only once the deque is empty, so everything posted before closing is
  // still sent before this join returns.
  wait();
  if (m_handle && globalData::m_data) globalData::m_data->removeLock(m_handle);
}

void ptzQueue::post(int command) {
  QMutexLocker lock(&m_mutex);
  if (m_closing) return;
  m_commands.push_back(command);
  m_ready.wakeAll();
}

void ptzQueue::retire(std::function<void()> released) {
  setParent(nullptr);
  // Queued to this (the caller's) thread once the worker has ended.
  connect(this, &QThread::finished, this, [this, released = std::move(released)] {
    // finished can arrive just before run() has fully returned, so waiting first lets deleteLater
    // run only on an ended thread.
    wait();
    if (released) released();
    deleteLater();
  });
  {
    QMutexLocker lock(&g_retiredMutex);
    // The count is raised before m_retired is set, so run() never lowers a count that was never
    // added.
    ++g_retired;
  }
  QMutexLocker lock(&m_mutex);
  m_commands.clear();
  // A move already on its way to the camera is still ended.
  if (m_moving) m_commands.push_back(ptz::Stop);
  m_closing = true;
  m_retired = true;
  m_ready.wakeAll();
}

int ptzQueue::sent() const {
  QMutexLocker lock(&m_mutex);
  return m_sent;
}

int ptzQueue::retiredRunning() {
  QMutexLocker lock(&g_retiredMutex);
  return g_retired;
}

bool ptzQueue::waitRetired(int ms) {
  QDeadlineTimer deadline(ms);
  QMutexLocker lock(&g_retiredMutex);
  // Returns false when the deadline passes while retired queues are still running.
  while (g_retired > 0)
    if (!g_retiredDone.wait(&g_retiredMutex, deadline)) break;
  return g_retired == 0;
}

void ptzQueue::run() {
  for (;;) {
    int command;
    {
      QMutexLocker lock(&m_mutex);
      while (m_commands.empty() && !m_closing) m_ready.wait(&m_mutex);
      if (m_commands.empty()) break;  // closing, nothing left
      command = m_commands.front();
      m_commands.pop_front();
      // retire() reads this flag to decide whether a stop must follow.
      m_moving = command != ptz::Stop;
    }
    if (m_send) m_send(command);
    QMutexLocker lock(&m_mutex);
    ++m_sent;
  }
  QMutexLocker lock(&m_mutex);
  // Only retired queues were counted, so a destroyed queue just ends here.
  if (!m_retired) return;
  QMutexLocker counted(&g_retiredMutex);
  --g_retired;
  g_retiredDone.wakeAll();
}
