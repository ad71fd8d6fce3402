// What the SD-card and the cloud replay dialogs share: the frameless window with its title
// strip, video surface, 24-hour timeline, lower bar (stop, sound, full screen), snapshot
// button and day picker; loading a day page by page behind the busy overlay; the play
// clock that walks from segment to segment; sound, snapshots, tips, dragging and full
// screen. The two dialogs supply where the list comes from and how a segment starts and
// stops. Times are in the dialog's unit (seconds for the SD card, milliseconds for the
// cloud) since the Unix epoch.
//
// Threads: everything here runs on the GUI thread. The list thread fills its own list under
// its mutex and signals foundData(), delivered queued; segment starts run on a worker
// behind the overlay over the video surface. A start that fails leaves the dialog idle;
// a cloud playback the store ends with a failure is stopped with its reason (message()).
#pragma once

#include <QDate>
#include <QDialog>
#include <QList>
#include <QMutex>
#include <QPoint>
#include <QThread>

#include "core/kit/windowchrome.h"
#include "replay/replaytimeline.h"

class QLabel;
class QToolButton;
class camsData;
class decodeWidget;
class orvaDevice;
class selectDateWidget;

// A list thread of either dialog: pages of a day's records into `found`.
class recordListThread : public QThread {
  Q_OBJECT
 public:
  using QThread::QThread;
  void lock() { m_mutex.lock(); }
  void unlock() { m_mutex.unlock(); }
  // Under lock(): records found and not yet taken.
  QList<recordInfo> m_found;
  // Read after the thread finished: the pages asked.
  int m_pages = 0;

 private:
  QMutex m_mutex;

 signals:
  void foundData();
};

class replayDialog : public QDialog {
  Q_OBJECT
 public:
  ~replayDialog() override;

  // ---- for the hosts and tests ----
  bool isPlaying() const { return m_playing; }
  bool isSoundOn() const { return m_soundOn; }
  qint64 playClock() const { return m_playClock; }
  int segmentIndex() const { return m_segmentIndex; }
  const QList<recordInfo> &recordList() const { return m_recordList; }
  QDate day() const { return m_day; }
  // The reason a playback was ended by its source, as shown (empty after a good start).
  QString message() const { return m_message; }
  // The last tip shown.
  QString lastTip() const { return m_lastTip; }
  decodeWidget *surface() const { return m_surface; }
  orvaDevice *device() const { return m_device; }
  replaySlider *timeline() const { return m_timeline; }
  // Day loads finished so far.
  int loadsDone() const { return m_loadsDone; }
  // One tick of the play clock (the one-second timer calls it).
  void advanceClock();
  // Stops and closes every replay dialog shown (the program's end).
  static void closeAll();

 public slots:
  void updateList();
  void stopPartPlay();

 protected:
  replayDialog(orvaDevice *device, const QDate &day, QWidget *parent, replaySlider *timeline, qint64 unitsPerSecond);
  // Builds the form (the subclass calls it from its constructor, once its timeline exists).
  void buildForm();

  // ---- what the two dialogs supply ----
  virtual recordListThread *makeListThread() = 0;
  // After a load that found records (the cloud dialog starts playing at once).
  virtual void afterLoad() {}
  // Starts the segment at `time` (GUI thread; runs its worker behind the overlay). False
  // when it did not start (the surface is stopped again).
  virtual bool startSegment(qint64 time) = 0;
  virtual void stopSegment() = 0;
  // Sound of a playing segment; false when it could not start.
  virtual bool startSegmentSound() = 0;
  virtual void stopSegmentSound() = 0;
  // The tip's font (the SD dialog measures in the tool-tip font, the cloud dialog in its own).
  virtual QFont tipFont() const;
  // The device's session was lost (inside its logout, before the session goes): the
  // SD-card dialog stops reading; the cloud dialog does not use the session.
  virtual void onDeviceLost() {}

  void startPartPlay(qint64 time);
  void startSound();
  void onShowText(const QString &text);
  void updateTime();
  // The close button's picture: lit while the pointer is over it.
  void ctrlShowSet(bool hover);
  // A playback its source ended with a failure: the reason over the video and as a tip;
  // empty clears it.
  void showMessage(const QString &text);
  qint64 dayStartUnits() const;

  void showEvent(QShowEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void timerEvent(QTimerEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void enterEvent(QEvent *) override {}
  void leaveEvent(QEvent *) override {}

  // Members in the order the dialogs describe them.
  titleDrag m_drag;
  int m_clockTimer = 0;
  qint64 m_playClock = 0;
  int m_segmentIndex = 0;
  bool m_playing = false;
  bool m_soundOn = false;
  orvaDevice *m_device;
  QDate m_day;
  bool m_shown = false;
  recordIndexWidget *m_bubble = nullptr;
  replaySlider *m_timeline;
  headFrame *m_title = nullptr;
  QList<recordInfo> m_recordList;
  decodeWidget *m_surface = nullptr;
  selectDateWidget *m_datePicker = nullptr;
  camsData *m_hub;
  QToolButton *m_snapshotButton = nullptr, *m_soundButton = nullptr;
  QWidget *m_snapshotHolder = nullptr;
  QLabel *m_dateLabel = nullptr, *m_timeLabel = nullptr, *m_nameLabel = nullptr;
  QToolButton *m_closeButton = nullptr;
  QToolButton *m_stopButton = nullptr, *m_fullButton = nullptr;
  const qint64 m_unitsPerSecond;
  QString m_message, m_lastTip;
  bool m_loading = false;
  int m_loadsDone = 0;

 protected slots:
  void onSetAudio();
  void getPixmap();
  void updateData();
  void onShowText(QString text, int index);
  void onHideText();
  void onSliderClicked(qlonglong time);
  void onTimeStampChange(qlonglong time);
  void onFullScreen();
  void onSetDate(QDate date);
  void stopSound();
  bool eventFilter(QObject *watched, QEvent *event) override;
};
