// The share bubble: a popup shaped as a speech bubble whose arrow points at a spot on the
// screen, run like a modal dialog (bubbleDialog::exec), asking where a device is shared:
// to the public video square ("xxxx", its button) or to one account, handed on exactly as
// typed. The square's value typed as an account is asked about once more before it goes
// to the caller.
//
// Built here for the work area's share commands; it belongs to the user centre, which
// keeps these members. GUI thread only; callers build it on their stack, set its opacity,
// call exec() with a global point and act only on 1.
#pragma once

#include <QString>
#include <QWidget>

class QEventLoop;
class QPushButton;
class withButtonLineEdit;

class bubbleDialog : public QWidget {
  Q_OBJECT
 public:
  explicit bubbleDialog(QWidget *parent);
  // Shows the bubble with its arrow at the global point, waits for an answer (the code
  // given to exitLoop) or a dismissal (-1), hides it and returns the code.
  int exec(QPoint anchor);
  void exitLoop(int code);
  int result() const { return m_result; }

 protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void hideEvent(QHideEvent *event) override;

 private:
  int m_result = -1;
  bool m_inLoop = false;
  QEventLoop *m_loop = nullptr;
};

class shareToOtherBubble : public bubbleDialog {
  Q_OBJECT
 public:
  // The answer that stands for the public video square.
  static const QString &publicSquare();

  // `account` is the caller's answer string: its text starts the account line; it is
  // written only when exec() returns 1.
  shareToOtherBubble(QString &account, QWidget *parent);
  // bubbleDialog::exec, then, for the square's value typed as an account, a question:
  // anything but "OK" makes it -1.
  int exec(QPoint anchor);
  QPushButton *squareButton() const { return m_square; }
  withButtonLineEdit *accountLine() const { return m_line; }

 private slots:
  void onButtonClicked();
  void onLineEditEntered();

 private:
  QString *m_account;
  QString m_answer;
  bool m_typed = false;  // the answer came from the account line
  QPushButton *m_square;
  withButtonLineEdit *m_line;
};
