// The one top-level window after login: frameless with a painted outline and shaped mask,
// the title bar, the work area in a stack and, over it, a page area where whole pages are
// pushed and popped; a tray icon; the close question; and the session check that restarts
// the program when the account was signed in elsewhere (code 1005).
#pragma once

#include <QDialog>
#include <QList>
#include <QPixmap>

class QStackedWidget;
class QSystemTrayIcon;
class camsData;
class orvaHeadWidget;
class workwindow;

class mainWindow : public QDialog {
  Q_OBJECT
 public:
  enum viewType { View1024x768, View1280x768, View1440x900, View1680x1050, ViewAvailable, ViewFullScreen };

  mainWindow(camsData *data, QWidget *parent);
  ~mainWindow() override;

  // Pushes a page (a child of pageArea()) on top; a page already pushed moves to the top.
  void setCurrentWidget(QWidget *page);
  void DrawRoundWin();
  void setView(viewType type);
  void loadData();

  orvaHeadWidget *head() const { return m_head; }
  workwindow *work() const { return m_work; }
  QWidget *pageArea() const { return m_dialog; }
  QStackedWidget *stack() const { return m_stack; }
  const QList<QWidget *> &pages() const { return m_pages; }
  QSystemTrayIcon *trayIcon() const { return m_trayIcon; }
  bool sessionCheckArmed() const { return m_sessionCheckArmed; }
  bool isMax() const { return m_isMax; }

 public slots:
  void onLogined();
  void onHeadDoubleCliecked();
  void onHeadMove(int dx, int dy);
  void onClose();
  void onMin();
  void onNeedLogin();
  void onNeedAdd();
  void onNeedAddManual();
  // Shows the window normally, restored, active and on top (nothing calls it).
  void onMessage(const QString &message);
  void onTrayiconActivated();
  void fullScreen();

 private slots:
  void onNeedMenu();
  void goback();
  void gobackToWindow();
  void onNeedAdd(const QString &deviceId);
  void onSessionStateFinished();
  void partFourScreen();
  void onLocalMode();
  void onFindKey();
  void onLoginExit(bool ok);
  void onUserEdit();
  void onNeedPublicDevice();

 protected:
  void timerEvent(QTimerEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void paintEvent(QPaintEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

 private:
  QRect centredRect(int w, int h) const;
  void setManualModeForTop();

  QSystemTrayIcon *m_trayIcon = nullptr;
  int m_timerId = 0;
  QStackedWidget *m_stack = nullptr;
  QWidget *m_dialog = nullptr;
  orvaHeadWidget *m_head = nullptr;
  bool m_isMax = false;
  QList<QWidget *> m_pages;
  camsData *m_data;
  QPixmap m_snapshot;
  workwindow *m_work = nullptr;
  bool m_oneView = true;
  bool m_fullScreen = false;
  bool m_sessionCheckArmed = true;
};
