// The message centre window of the work area: a frameless window with a title strip (drag
// it to move the window), a close button in its upper left corner and two tabs drawn as
// caption pictures (Chinese or English by the language setting) over the alarm list of
// every device and the system list. Callers build it on their stack with themselves as
// parent and run exec() (so openings never pile up); the close button ends exec(). GUI
// thread.
#pragma once

#include <QDialog>
#include <QPoint>

class MsgList_alarm;
class msgList_sysytem;

namespace Ui {
class msgboxshow;
}

class msgboxshow : public QDialog {
  Q_OBJECT
 public:
  explicit msgboxshow(QWidget *parent);
  ~msgboxshow() override;

  Ui::msgboxshow *form() const { return ui; }
  MsgList_alarm *alarmList() const { return m_alarm; }
  msgList_sysytem *systemList() const { return m_system; }
  bool isDragging() const { return m_dragging; }

  // Shapes the window: rounded top corners (radius 15), square bottom corners.
  void DrawRoundWin();
  // The caption pictures with the alarm tab selected.
  void alarmMessagesCtrl();
  // The close button's picture, crossed while the pointer is over it.
  void ctrlShowSet(bool hover);

 protected:
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;

 private slots:
  void on_toolButton_4_clicked();
  bool eventFilter(QObject *target, QEvent *e) override;
  void on_toolButton_clicked();
  void on_toolButton_2_clicked();

 private:
  QPoint m_dragOffset;
  Ui::msgboxshow *ui;
  bool m_dragging = false;
  MsgList_alarm *m_alarm;
  msgList_sysytem *m_system;
};
