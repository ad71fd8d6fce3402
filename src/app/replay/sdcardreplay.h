// The SD-card replay of one device and one day: the day's record list is paged from the
// device (RecList), a segment plays by asking the device to replay from a time (RecPlay)
// into the dialog's own video surface through the device's frame pump, RecStop ends it.
// All times are seconds since the epoch. The opener holds a use of the device for the
// dialog's life, runs it modally and calls stopPartPlay() when it returns. The device runs
// the pumps; the dialog stops them before its surface goes and when the device's session
// is lost, and never waits for the device.
#pragma once

#include <QDate>
#include <QString>

#include "core/hub/devicethreads.h"
#include "core/hub/orvadevice.h"
#include "replay/replaydialog.h"

class decodeWidget;
class orvaDevice;
struct orvavideo;

// Pages a day's SD-card records from the device (channel 0): pages of up to 20 from the
// day's local midnight, each next page from the end of the last record found. Ends on an
// error, an empty page, a page under 10 records, a page ending on a later day, or a page
// that does not move the next start forward (a device repeating a page would be asked for
// again and again). The device handle is registered with globalData for the thread's life
// (the constructor, GUI thread).
class getRecordListThread : public recordListThread {
  Q_OBJECT
 public:
  getRecordListThread(orvaDevice *device, const QDate &day, QObject *parent);
  ~getRecordListThread() override;
  // The next start, seconds (after run(): where a further page would have started).
  qint64 nextStart() const { return m_nextStart; }

 protected:
  void run() override;

 private:
  orvavideo *m_handle;
  QDate m_day;
  qint64 m_nextStart;
};

// Starts the device's replay at a time into the surface (orvaDevice::startReplay, channel
// 1). It keeps its own outcome and a use of the device while it lives, so a dialog that stops
// waiting for it lets it go (the device then starts no pump into the dialog's surface).
class startReplayThread : public QThread {
 public:
  startReplayThread(orvaDevice *device, qint64 start, decodeWidget *surface, QObject *parent);
  ~startReplayThread() override;
  bool m_result = false;
  QString m_error;
  // Set when the dialog gave up waiting.
  orvaDevice::startCancel m_cancel = orvaDevice::newStartCancel();

 protected:
  void run() override;

 private:
  orvaDevice *m_device;
  qint64 m_start;
  decodeWidget *m_surface;
  deviceUse m_use;
};

class SDCardReplay : public replayDialog {
  Q_OBJECT
 public:
  SDCardReplay(orvaDevice *device, const QDate &day, QWidget *parent);
  ~SDCardReplay() override;

 protected:
  // Logs the device in when it is not (a LAN device asks for its credentials).
  bool ensureConnected();
  recordListThread *makeListThread() override;
  bool startSegment(qint64 time) override;
  void stopSegment() override;
  bool startSegmentSound() override;
  void stopSegmentSound() override;
  void onDeviceLost() override;
};
