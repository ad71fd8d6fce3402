// Busy overlays for blocking calls, and the application-wide filter that keeps the user
// from starting anything else meanwhile.
//
// A blocking call runs on a worker thread while the GUI thread waits in a nested event
// loop (windows keep painting). Use runBlocking()/runBlockingDialog(): they read nothing
// of the worker; they say whether it ran to its end. Only then may the caller read the
// worker's result. A wait ended early (the application quitting, the overlay closed)
// returns false and must be taken as a failure.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QDialog>
#include <QThread>
#include <functional>
#include <QWidget>

#include "core/kit/mybasedialog.h"

class QEventLoop;
class QLabel;

class loadingWidget : public QWidget {
  Q_OBJECT
public:
  explicit loadingWidget(QWidget *parent);
  ~loadingWidget() override;

  // Shows the overlay and waits in a nested loop until onThreadFinished(), a close or the
  // destruction of the overlay; counted in the input filter while it waits.
  int exec();
  // True when the last exec() was ended by onThreadFinished().
  bool finishedByThread() const { return m_endedByThread; }

public slots:
  void onThreadFinished();

protected:
  void resizeEvent(QResizeEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

private:
  QLabel *m_label;
  QEventLoop *m_loop = nullptr;
  bool m_endedByThread = false;
};

class loadingWidget2 : public QDialog {
  Q_OBJECT
public:
  explicit loadingWidget2(QWidget *parent);

protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

private:
  QLabel *m_label;
};

class ignoreUserInputFilter : public QObject {
  Q_OBJECT
public:
  explicit ignoreUserInputFilter(QObject *parent);
  ~ignoreUserInputFilter() override;

  bool eventFilter(QObject *watched, QEvent *event) override;
  // The event types swallowed while busy.
  static bool isSwallowed(int eventType);

  // Number of loadingWidget::exec() calls now running.
  int m_busyCount = 0;
  // Set once the session was taken over elsewhere: from then on nothing is filtered.
  bool m_disabled = false;
  // The one filter of the process (null before start-up made it).
  static ignoreUserInputFilter *m_obj;
};

// Declines every native event. Kept for platforms that need a native hook.
class MyEventFilter : public QAbstractNativeEventFilter {
public:
  bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;
};

// A framed dialog holding only an endless progress bar.
class waitDialog : public myBaseDialog {
  Q_OBJECT
public:
  explicit waitDialog(QWidget *parent = nullptr);
};

// A thread for one blocking call: runs `call` once and keeps its integer result; its
// destructor waits for the call to end.
class oneCallThread : public QThread {
public:
  explicit oneCallThread(std::function<int()> call, QObject *parent = nullptr);
  ~oneCallThread() override;
  // Valid once the thread finished (runBlocking() returned true).
  int result() const { return m_result; }

protected:
  void run() override;

private:
  std::function<int()> m_call;
  int m_result = 0;
};

// Starts `worker` (inherited priority) and waits behind a loadingWidget laid over
// `overlayParent`'s contents. True only when the worker finished while we waited; the
// worker is then fully done and its result may be read.
bool runBlocking(QThread *worker, QWidget *overlayParent);
// The same behind a modal loadingWidget2 (device settings pages and editors).
bool runBlockingDialog(QThread *worker, QWidget *parent);
// Runs `call` on a oneCallThread behind a loadingWidget over `overlayParent` and returns
// its result; `failure` when the wait ended early (the call is still waited for, since
// it may use the caller's data).
int runBlockingCall(std::function<int()> call, QWidget *overlayParent, int failure = -1);
