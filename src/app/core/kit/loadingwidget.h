// Busy overlays for blocking calls, and the application-wide filter that keeps the user
// from starting anything else meanwhile. The waits that put them up are in
// core/kit/waiting.h.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QDialog>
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
