// Pan and tilt from a tile: the nine pointer zones with their commands and cursor pictures,
// the drop cell of a dragged channel, and the ordered queue the commands go out through.
//
// Zones are row + column: rows 0 (top), 3 (middle), 6 (bottom); columns 0, 1, 2. Zone 4
// (the middle) moves nothing. Commands: 105 up-left, 101 up, 107 up-right, 103 left,
// 104 right, 106 down-left, 102 down, 108 down-right; 100 stops.
#pragma once

#include <QList>
#include <QMutex>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QThread>
#include <QWaitCondition>
#include <deque>
#include <functional>

namespace ptz {

constexpr int NoZone = -1;
constexpr int MiddleZone = 4;
constexpr int Stop = 100;

// The zone of point p of a tile `tileWidth` wide whose contents are `contents` and whose
// video band (above the toolbar) is `bandHeight` high; NoZone outside the contents or on
// the toolbar. The columns are measured on the tile's own width, frame included.
int zoneAt(const QRect &contents, int tileWidth, int bandHeight, const QPoint &p);
// The command of a zone; 0 for the middle and for no zone.
int commandOfZone(int zone);
// The cursor picture of a zone (":/images/up2.png", ...); empty for the middle and none.
QString cursorPictureOfZone(int zone);

// The channel list after dropping `channel` at `pos` on a surface of `size` showing `list`
// as a k x k grid: the entry of the cell under the drop becomes the channel, a drop on an
// empty cell appends it.
QList<int> listAfterDrop(const QList<int> &list, int channel, const QSize &size, const QPoint &pos);

}  // namespace ptz

// One device's pan and tilt commands, sent one after another on a thread of their own in
// the order they were given (a stop never overtakes the move it ends). `send` runs on that
// thread and returns the device's result. Any thread may post. Like every device worker it
// counts the session handle it sends on (`handle`, when given) with globalData from its
// construction to its deletion (GUI thread at both ends).
//
// Two ways to end it: the destructor sends what is still queued, then joins (it may wait
// for the device); retire() never waits, for the GUI thread, where a command stuck on a
// silent camera would otherwise hold the caller up to the command's time-out.
class ptzQueue : public QThread {
  Q_OBJECT
 public:
  explicit ptzQueue(std::function<int(int command)> send, void *handle = nullptr, QObject *parent = nullptr);
  ~ptzQueue() override;
  void post(int command);
  // Ends the queue without waiting. Commands not yet taken are dropped; when the last
  // command taken was a move, one stop still follows it. The thread ends on its own, then
  // `released` runs on the thread that called retire() (it must run an event loop, the
  // GUI thread does) and the queue deletes itself. The caller lets go of its pointer.
  void retire(std::function<void()> released);
  // Commands sent so far (tests).
  int sent() const;
  // Retired queues whose thread has not ended yet; waits up to `ms` for none (any thread).
  static int retiredRunning();
  static bool waitRetired(int ms);

 protected:
  void run() override;

 private:
  std::function<int(int)> m_send;
  void *m_handle;
  mutable QMutex m_mutex;
  QWaitCondition m_ready;
  std::deque<int> m_commands;  // guarded by m_mutex, like the four below
  bool m_closing = false;
  bool m_retired = false;
  bool m_moving = false;  // the last command taken was a move
  int m_sent = 0;
};
