// The title bar of the frameless main window: window buttons at the left, the logo, the
// full-screen button, and the account's avatar and nickname once an account signed in.
// It turns every action into a signal for the main window and moves nothing itself.
#pragma once

#include <QFrame>
#include <QPoint>

class QMenu;
class camsData;
namespace Ui {
class orvaHeadWidget;
}

class orvaHeadWidget : public QFrame {
  Q_OBJECT
 public:
  orvaHeadWidget(camsData *data, QWidget *parent);
  ~orvaHeadWidget() override;

  // Normal pictures for the three window buttons (before the window hides itself).
  void mainWinMinSetCtrl();
  // Hover (true) or normal (false) pictures for the three window buttons.
  void ctrlShowHideSet(bool hover);
  // true: the add-by-hand button instead of the add button.
  void setManualMode(bool manual);

  Ui::orvaHeadWidget *form() const { return ui; }
  QMenu *menu() const { return m_menu; }

 signals:
  void NeedMove(int dx, int dy);
  void DoubleClicked();
  void NeedClose();
  void NeedMin();
  void NeedLock();
  void UserEdit();
  void NeedAdd();
  void NeedMenu();
  void NeedAddManual();
  void PartScreen();
  void FullScreen();

 private slots:
  void onLogin(bool ok);
  void onClickUser();
  void onUserImageUpdate();
  void updateLikeName();
  // Lights the three window buttons while the pointer is on any of them.
  bool eventFilter(QObject *watched, QEvent *event) override;
  void ChangButPic();
  void moreClicked();
  void System_Setup();

 protected:
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

 private:
  Ui::orvaHeadWidget *ui;
  camsData *m_data;
  bool m_pressed = false;
  QPoint m_pressPos;
  bool m_dragging = false;
  bool m_picToggle = true;
  QMenu *m_menu;
};
