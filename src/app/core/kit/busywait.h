// The box of a wait the user may cancel (runCancellable, core/kit/waiting.h): small, modal,
// with the busy animation and "Cancel" over the parent window. The windows behind it keep
// painting and take no input meanwhile.
#pragma once

#include <QDialog>

class QPushButton;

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
  void resizeEvent(QResizeEvent *event) override;

 private:
  QPushButton *m_cancel;
};
