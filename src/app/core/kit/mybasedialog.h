// The framed dialog of the program: no native frame, a one-pixel outline on a white
// ground, a 34-pixel title bar with the close button at its left end, Esc and the close
// button close it, and a drag on the bar moves it once setMoveAble(true) was called.
#pragma once

#include <QDialog>
#include <QFrame>
#include <QPoint>

class QLabel;
class QToolButton;

class myBaseHeadWidget : public QFrame {
  Q_OBJECT
 public:
  explicit myBaseHeadWidget(QWidget *parent);

  void setTitle(const QString &title);
  QString title() const;
  void setCloseVisable(bool visible);
  bool isCloseVisable() const;
  // The close button's picture: crossed (hover) or plain.
  void ctrlShowSet(bool hover);

  bool moveAble = false;

  QToolButton *closeButtonWidget() const { return closeButton; }
  QLabel *titleLabelWidget() const { return titleLabel; }

 signals:
  void NeedMove(int x, int y);
  void NeddClose();

 public slots:
  // The close button's picture follows the pointer; no event is taken.
  bool eventFilter(QObject *target, QEvent *e) override;

 protected:
  void mousePressEvent(QMouseEvent *e) override;
  void mouseReleaseEvent(QMouseEvent *e) override;
  void mouseMoveEvent(QMouseEvent *e) override;
  void resizeEvent(QResizeEvent *e) override;

 private:
  QToolButton *closeButton;
  QLabel *titleLabel;
  QPoint pressPos;
  bool dragging = false;
};

class myBaseDialog : public QDialog {
  Q_OBJECT
 public:
  explicit myBaseDialog(QWidget *parent = nullptr);

  void setTitle(const QString &title);
  void setCloseVsiabel(bool visible);
  void setMoveAble(bool able);
  bool isMoveAble() const;
  myBaseHeadWidget *headWidget() const { return head; }

 public slots:
  void onNeedMove(int x, int y);

 protected:
  void keyPressEvent(QKeyEvent *e) override;
  void paintEvent(QPaintEvent *e) override;
  void resizeEvent(QResizeEvent *e) override;

  myBaseHeadWidget *head;
};
