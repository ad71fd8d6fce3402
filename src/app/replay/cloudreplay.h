// The cloud replay of one device and one day: the day's list is paged from the cloud
// account ("UserRecordList"), a segment plays by asking the cloud for the storage details
// of the play time ("UserDeviceGetRecordInfo") and opening the cloud recording reader on
// them (orva/cloudrec.h) with the one object-store endpoint. Two pumps take the
// reader's records: the video pump paces them by their timestamps into the video surface,
// the audio pump paces and discards them (cloud replay is silent). The device itself is
// never contacted. All times are milliseconds since the epoch. A loaded day starts playing
// at once from its beginning. A start that fails leaves the dialog idle; a playback the
// store ends with a failure stops with its reason, so the clock never runs on over a dead
// picture.
//
// Threads: the dialog lives on the GUI thread; the list and start threads run behind the
// busy overlay; the pumps run while a segment plays and are stopped within a bounded time
// (their pacing sleeps in short slices and never holds a record across a timestamp jump);
// a reader is closed on a closer thread of its own, so the window never waits for the
// store.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QMutex>
#include <QPointer>
#include <QString>
#include <QThread>
#include <atomic>
#include <cstdint>

#include "orva/cloudrec.h"
#include "replay/replaydialog.h"

class cloudReplay;
class decodeWidget;
class orvaDevice;

// Pages a day's cloud records: pages of 20 from page 1 until a page holds 9 records or
// fewer or the server's count is reached.
class getCloudRecordListThread : public recordListThread {
  Q_OBJECT
 public:
  getCloudRecordListThread(const QString &deviceId, const QDate &day, QObject *parent);
  ~getCloudRecordListThread() override;
  // The pause between two pages (ms); tests shorten it.
  static int pagePauseMs();

 protected:
  void run() override;

 private:
  QString m_deviceId;
  qint64 m_dayStart;
};

// Passed to the reader as its callback's user data: which dialog and which reader.
struct cloudReaderTicket {
  QPointer<cloudReplay> dialog;
  orva_cloud_reader *reader = nullptr;
};

// Opens the reader for a play time (cloudReplay::startColodReplay) on its own: it takes what
// it needs of the dialog when it is built (GUI thread), touches nothing of it afterwards and
// keeps what it opened until the dialog takes it. A dialog that stops waiting abandons it;
// a reader it still opens is then closed by the thread itself.
class startCloudReplayThread : public QThread {
 public:
  startCloudReplayThread(cloudReplay *dialog, qint64 time, QObject *parent);
  ~startCloudReplayThread() override;
  // GUI thread, after a wait that ended early. True: the thread closes what it opens.
  // False: it had finished, what it opened is in the fields below for the caller to close.
  bool abandon();

  // Read after the thread finished (and, once abandoned, only when abandon() was false).
  bool m_result = false;
  orva_cloud_reader *m_reader = nullptr;
  cloudReaderTicket *m_ticket = nullptr;

 protected:
  void run() override;

 private:
  QPointer<cloudReplay> m_dialog;
  QByteArray m_deviceId;
  qint64 m_time;
  QMutex m_mutex;
  bool m_abandoned = false, m_done = false;  // m_mutex
};

// The pacing rule of the pumps, on its own for tests: a record is held until its timestamp
// distance from the previous one has passed since the previous hand-over, with lateness
// carried over so a late stream catches up without sleeping. A timestamp that does not
// grow, or grows by more than maxJumpMs (a jump in the recording), is not held.
class recordPacer {
 public:
  static constexpr qint64 maxJumpMs = 2000;
  void reset() {
    m_prevTs = 0;
    m_prevHand = 0;
    m_sum = 0;
  }
  // How long to hold the record with timestamp `ts` taken at `now` (ms, >= 0).
  qint64 holdFor(uint32_t ts, qint64 now);
  // The record was handed on at `now`.
  void handed(uint32_t ts, qint64 now) {
    m_prevTs = ts;
    m_prevHand = now;
  }

 private:
  uint32_t m_prevTs = 0;
  qint64 m_prevHand = 0;
  qint64 m_sum = 0;
};

// The shared loop of the two pumps. An empty queue is waited on (OrvaCloudWait) rather
// than polled.
class cloudPumpThread : public QThread {
 public:
  cloudPumpThread(orva_cloud_reader *reader, decodeWidget *surface, bool video, QObject *parent);
  // Waits for the loop (it ends within one pacing slice once stopped).
  ~cloudPumpThread() override;
  void setStop(bool stop) { m_stop.store(stop); }
  quint64 handedOn() const { return m_handed.load(); }

 protected:
  void run() override;

 private:
  orva_cloud_reader *m_reader;
  decodeWidget *m_surface;
  bool m_video;
  std::atomic<bool> m_stop{false};
  std::atomic<quint64> m_handed{0};
  recordPacer m_pacer;
};

// Hands the video records to the surface as channel 0.
class cloudGetFrameThread : public cloudPumpThread {
 public:
  cloudGetFrameThread(orva_cloud_reader *reader, decodeWidget *surface, QObject *parent)
      : cloudPumpThread(reader, surface, true, parent) {}
};

// Paces the audio records and drops them: cloud replay plays no sound.
class cloudGetAudioThread : public cloudPumpThread {
 public:
  cloudGetAudioThread(orva_cloud_reader *reader, decodeWidget *surface, QObject *parent)
      : cloudPumpThread(reader, surface, false, parent) {}
};

class cloudReplay : public replayDialog {
  Q_OBJECT
 public:
  cloudReplay(orvaDevice *device, const QDate &day, QWidget *parent);
  ~cloudReplay() override;

  // Asks the cloud for the storage of `time` (channel 1) and opens the reader on it (start
  // thread, touching nothing of the dialog): true with the reader and its ticket.
  static bool startColodReplay(const QPointer<cloudReplay> &dialog, const QByteArray &deviceId, qint64 time,
                               orva_cloud_reader **reader, cloudReaderTicket **ticket);
  // Stops the pumps (bounded) and hands the reader to a closer thread (GUI thread; the
  // reader's close may wait for the store, the window does not).
  void stopColodReplay();
  // A reader closed (and its ticket freed) on a thread of its own; closers still running.
  static void closeAside(orva_cloud_reader *reader, cloudReaderTicket *ticket, cloudPumpThread *framePump = nullptr,
                         cloudPumpThread *audioPump = nullptr);
  static int closersRunning();
  static bool waitClosers(int ms);
  // The object-store endpoint host, the same for every store kind (setting
  // "app.cloudrec_endpoint").
  static QString endpoint();
  // The text shown when a playback ends with `reason` (OrvaCloudEndReason).
  static QString endReasonText(int reason);
  // Records the video pump handed on in the last segment.
  quint64 videoRecordsHanded() const { return m_handedBefore; }
  bool readerOpen() const { return m_reader != nullptr; }

 protected:
  recordListThread *makeListThread() override;
  void afterLoad() override;
  bool startSegment(qint64 time) override;
  void stopSegment() override;
  bool startSegmentSound() override;
  void stopSegmentSound() override;
  QFont tipFont() const override;

 private slots:
  void CloseCloudWin();

 private:
  // The reader ended (GUI thread, queued from the reader's callback).
  void onReaderEnded(orva_cloud_reader *reader, int reason);
  static void cb(void *userdata);
  // Top corners rounded by 10 pixels; nothing applies it, the dialog keeps a square outline.
  void DrawRoundWin();
  // The reader's errors come through cb; nothing calls this.
  void sdkError(void *) {}

  // GUI thread: the open reader and its callback ticket.
  orva_cloud_reader *m_reader = nullptr;
  cloudGetFrameThread *m_framePump = nullptr;
  cloudGetAudioThread *m_audioPump = nullptr;
  cloudReaderTicket *m_ticket = nullptr;
  quint64 m_handedBefore = 0;
};
