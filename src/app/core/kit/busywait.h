// A wait for a worker that the user may cancel and that has an overall bound: a small
// modal box with the busy animation and "Cancel" over the parent window. The windows
// behind it keep painting and take no input meanwhile.
#pragma once

#include <QDialog>

class QPushButton;
class QThread;

enum class waitEnd { Finished, Cancelled, TimedOut, Interrupted };

class cancellableBusyDialog : public QDialog {
  Q_OBJECT
public:
  explicit cancellableBusyDialog(QWidget *parent);
  QPushButton *cancelButton() const { return m_cancel; }

signals:
  void cancelRequested();

protected:
  void keyPressEvent(QKeyEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

private:
  QPushButton *m_cancel;
};

// Starts `worker` and waits until it finished (Finished: its results may be read), the
// user pressed "Cancel" or Esc (Cancelled), `boundMs` passed (TimedOut) or the program's
// loops were ended (Interrupted). On anything but Finished the worker still runs and
// stays the caller's to release once it ends.
waitEnd runCancellable(QThread *worker, QWidget *parent, int boundMs);
