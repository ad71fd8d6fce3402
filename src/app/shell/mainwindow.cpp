/*
 * Builds and runs the frameless main window. A title bar's signals drive moving, maximising, full
 * screen, minimising and closing, and a stack holds the work area. Over the stack lies a page area
 * where login, search, add and menu pages are pushed onto m_pages and popped again; while it
 * shows, the hidden stack is painted from a snapshot. A coarse timer starts a session-state thread
 * on each tick while logged in, and a result of 1005 warns once and asks for a restart. Closing
 * asks for confirmation before the program ends.
 */
#include "shell/mainwindow.h"

#include <QBitmap>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTimerEvent>

#include "core/hub/apptimeouts.h"
#include "core/hub/camsdata.h"
#include "core/hub/cloudcalls.h"
#include "core/kit/applog.h"
#include "core/kit/loadingwidget.h"
#include "core/kit/mymessagebox.h"
#include "core/kit/windowchrome.h"
#include "core/startup/apprestart.h"
#include "core/startup/appsettings.h"
#include "core/startup/programend.h"
#include "core/startup/quitsignals.h"
#include "discovery/localsearchwondow.h"
#include "discovery/manualaddwindow.h"
#include "login/findkeywindow.h"
#include "login/loginwindow.h"
#include "shell/orvaheadwidget.h"
#include "shell/topmenu.h"
#include "shell/welecomframe.h"
#include "shell/workwindow.h"

namespace {
// With no primary screen, both helpers give a fixed 1280x768 rectangle at the origin, so sizing
// code still gets a usable size.
QRect screenGeometry() {
  QScreen *s = QGuiApplication::primaryScreen();
  return s ? s->geometry() : QRect(0, 0, 1280, 768);
}
QRect availableGeometry() {
  QScreen *s = QGuiApplication::primaryScreen();
  return s ? s->availableGeometry() : QRect(0, 0, 1280, 768);
}
}  // namespace

mainWindow::mainWindow(camsData *data, QWidget *parent) : QDialog(parent, Qt::FramelessWindowHint), m_data(data) {
  setObjectName(QStringLiteral("mainWindow"));
  programEndReset();
  const QRect desk = screenGeometry();
  move((desk.width() - width()) / 2, (desk.height() - height()) / 2);
  setWindowIcon(QIcon(QStringLiteral(":/images/mobile_me.png")));
  setWindowTitle(tr("Orvane CMS"));
  setWindowTitle(QCoreApplication::applicationName());

  m_head = new orvaHeadWidget(m_data, this);
  // A direct connection moves the window inside the emitting call, so the window follows the drag
  // without waiting for the event queue.
  connect(m_head, &orvaHeadWidget::NeedMove, this, &mainWindow::onHeadMove, Qt::DirectConnection);
  connect(m_head, &orvaHeadWidget::DoubleClicked, this, &mainWindow::onHeadDoubleCliecked);
  connect(m_head, &orvaHeadWidget::NeedClose, this, &mainWindow::onClose);
  connect(m_head, &orvaHeadWidget::NeedMin, this, &mainWindow::onMin);
  connect(m_head, &orvaHeadWidget::UserEdit, this, &mainWindow::onUserEdit);
  connect(m_head, &orvaHeadWidget::NeedAdd, this, qOverload<>(&mainWindow::onNeedAdd));
  connect(m_head, &orvaHeadWidget::NeedMenu, this, &mainWindow::onNeedMenu);
  connect(m_head, &orvaHeadWidget::NeedAddManual, this, &mainWindow::onNeedAddManual);
  connect(m_head, &orvaHeadWidget::PartScreen, this, &mainWindow::partFourScreen);
  connect(m_head, &orvaHeadWidget::FullScreen, this, &mainWindow::fullScreen);

  // These margins define contentsRect, which the stack, the page area and every pushed page are
  // sized to, both here and in resizeEvent.
  setContentsMargins(1, 35, 1, 1);
  m_stack = new QStackedWidget(this);
  m_stack->setGeometry(contentsRect());
  m_dialog = new QWidget(this);
  m_dialog->setObjectName(QStringLiteral("pageArea"));
  m_dialog->setGeometry(contentsRect());
  // The page area stays hidden until setCurrentWidget pushes the first page.
  m_dialog->hide();

  appSettings().setValue(settingsKey::SDL_Init_Loading, QString::fromLatin1(settingsKey::SdlInitValue));

  // Takes the centre of the position set above and puts a 1280x768 window around it, clamped at 0;
  // for example, a centre of (700, 400) gives (60, 16, 1280, 768).
  const QPoint c(width() / 2 + x(), height() / 2 + y());
  setGeometry(qMax(0, c.x() - 640), qMax(0, c.y() - 384), 1280, 768);

  // The id is kept so timerEvent can tell this timer from any other timer the dialog receives.
  m_timerId = startTimer(orva::app::sessionPollMs(), Qt::CoarseTimer);

  m_trayIcon = new QSystemTrayIcon(this);
  connect(m_trayIcon, &QSystemTrayIcon::activated, this, &mainWindow::onTrayiconActivated);
  m_trayIcon->setIcon(windowIcon());
  m_trayIcon->show();

  DrawRoundWin();

  // The work area starts as the stack's only widget, at index 0.
  m_work = new workwindow(m_data, m_stack);
  m_stack->addWidget(m_work);
  m_stack->setCurrentIndex(0);

  m_fullScreen = false;
  m_oneView = true;
  m_sessionCheckArmed = true;
}

mainWindow::~mainWindow() {
  // Pages are deleted at once; a page already given to deleteLater has been taken out of m_pages
  // by goback or gobackToWindow, so it is not deleted twice.
  qDeleteAll(m_pages);
  m_pages.clear();
  // The work area is a child of the stack and dies with it, which is why m_work is cleared next.
  delete m_stack;
  m_stack = nullptr;
  m_work = nullptr;
  if (m_trayIcon) {
    m_trayIcon->hide();
    delete m_trayIcon;
    m_trayIcon = nullptr;
  }
  // The geometry is saved to the settings as the last step of the destructor.
  appSettings().setValue(settingsKey::geometry, saveGeometry());
}

QRect mainWindow::centredRect(int w, int h) const {
  const QPoint c = geometry().center();
  // Keeps the current centre. For example, a centre of (900, 500) with 1280x768 gives (260, 116,
  // 1280, 768); a negative corner clamps to 0, which moves the centre.
  return QRect(qMax(0, c.x() - w / 2), qMax(0, c.y() - h / 2), w, h);
}

// The mask is built from the current size, so it has to be redone after every change of size or
// window state.
void mainWindow::DrawRoundWin() { setMask(roundedMask(size(), 5, 10, 20)); }

void mainWindow::resizeEvent(QResizeEvent *event) {
  // The window counts as maximised only when its geometry equals the primary screen's available
  // area exactly; the head then drops its 1-pixel inset so it meets the screen edges.
  m_isMax = availableGeometry() == geometry();
  const int m = m_isMax ? 0 : 1;
  QDialog::resizeEvent(event);
  m_head->setGeometry(m, m, width() - 2 * m, 51);
  m_stack->setGeometry(contentsRect());
  m_dialog->setGeometry(contentsRect());
  // While pages cover the stack, the snapshot is grabbed again at the new size so paintEvent does
  // not stretch an old one.
  if (m_stack->isHidden()) m_snapshot = m_stack->grab();
  // Pushed pages follow the page area's contents rect.
  for (QWidget *page : qAsConst(m_pages)) page->setGeometry(m_dialog->contentsRect());
  // The mask follows every size the window takes, not only the ones the title bar makes.
  DrawRoundWin();
}

void mainWindow::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setPen(QColor(200, 200, 200));
  p.setBrush(QColor(234, 232, 233));
  // The outline is drawn one pixel inside the window so the right and bottom edges stay visible.
  p.drawRect(0, 0, width() - 1, height() - 1);
  // Where the hidden stack sits, the window paints the last image grabbed from it.
  if (m_stack->isHidden() && !m_snapshot.isNull()) p.drawPixmap(m_stack->geometry(), m_snapshot);
}

// ---- title bar ----

void mainWindow::onHeadMove(int dx, int dy) {
  // A maximised window stays in place; otherwise the head's deltas are added to the position
  // directly.
  if (m_isMax) return;
  move(x() + dx, y() + dy);
}

void mainWindow::onHeadDoubleCliecked() {
  // Toggles between the available area and a 1280x768 rectangle around the current centre;
  // resizeEvent recomputes m_isMax from the new geometry.
  if (m_isMax)
    setGeometry(centredRect(1280, 768));
  else
    setGeometry(availableGeometry());
  DrawRoundWin();
}

void mainWindow::fullScreen() {
  // m_fullScreen alone records the state, so showNormal undoes a showFullScreen made here but not
  // a size set through setView.
  if (m_fullScreen) {
    m_fullScreen = false;
    showNormal();
  } else {
    m_fullScreen = true;
    showFullScreen();
  }
  DrawRoundWin();
}

void mainWindow::onMin() {
  m_head->mainWinMinSetCtrl();
  // Without a system tray the window is minimised normally, so it can always come back.
  minimizeWindow(this, m_trayIcon);
}

void mainWindow::onClose() { close(); }

void mainWindow::onTrayiconActivated() {
  if (isHidden()) {
    qCDebug(lcShell).noquote()
        << "mainWindow::onTrayiconActivated()++++++++++++++++++++++++++++++++++++++++++++ show  win  norml win ";
    // Until the next activation hides it again.
    exec();
  } else {
    // Hiding a dialog also ends a running exec, so the nested loop started by the previous
    // activation returns.
    hide();
    qCDebug(lcShell).noquote()
        << "mainWindow::onTrayiconActivated()++++++++++++++++++++++++++++++++++++++++++++ next ____________hide win";
  }
}

void mainWindow::onMessage(const QString &) {
  if (isHidden()) showNormal();
  // Clears only the minimised bit and keeps a maximised or full-screen state.
  setWindowState(windowState() & ~Qt::WindowMinimized);
  activateWindow();
  raise();
}

void mainWindow::closeEvent(QCloseEvent *event) {
  // Cancel is the default button; any answer other than Ok ignores the event and the window stays
  // open.
  const auto answer = myMessageBox::information(this, tr("Tip"), tr("Sure to close the program?"),
                                                QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
  if (answer == QMessageBox::Ok) {
    event->accept();
    endProgram(0);
  } else {
    event->ignore();
  }
}

void mainWindow::keyPressEvent(QKeyEvent *event) {
  // Esc hides the window as a dialog's Esc does; without a system tray nothing could bring
  // it back, so there it does nothing.
  if (event->key() == Qt::Key_Escape && !QSystemTrayIcon::isSystemTrayAvailable()) return;
  // Other keys, and Esc when a tray exists, get QDialog's usual handling.
  QDialog::keyPressEvent(event);
}

// ---- session check ----

void mainWindow::timerEvent(QTimerEvent *event) {
  // Timers other than the session timer go to the base class.
  if (event->timerId() != m_timerId) {
    QDialog::timerEvent(event);
    return;
  }
  // No check is made without a hub or a login, so these ticks cost nothing.
  if (!m_data || !m_data->isLogined()) return;
  // A new check each tick: the code is only read, so none of them waits.
  auto *t = new COrvaSessionState_Multi_Thread(this);
  // A queued connection makes the slot run on the GUI thread after the thread has ended, so its
  // result can be read and the thread deleted there.
  connect(t, &QThread::finished, this, &mainWindow::onSessionStateFinished, Qt::QueuedConnection);
  t->start(QThread::LowPriority);
}

void mainWindow::onSessionStateFinished() {
  // The finished thread is the sender; anything else is ignored.
  auto *t = qobject_cast<COrvaSessionState_Multi_Thread *>(sender());
  if (!t) return;
  const int code = t->result;
  // Deleting it is possible because the thread has already finished; result was read first.
  delete t;
  qCDebug(lcShell) << code;
  // Only code 1005 acts, and only once: the flag is cleared before the modal box opens, so other
  // threads that finish with 1005 while the box is up return here.
  if (code != 1005 || !m_sessionCheckArmed) return;
  m_sessionCheckArmed = false;
  if (ignoreUserInputFilter::m_obj) ignoreUserInputFilter::m_obj->m_disabled = true;
  myMessageBox::information(nullptr, tr("Tip"), tr("Your account has been logged on the other device"), QMessageBox::Ok,
                            QMessageBox::NoButton);
  // The restart is requested only after the user has closed the box.
  requestRestart();
}

// ---- pages ----

void mainWindow::setCurrentWidget(QWidget *page) {
  if (!page) return;
  // The first push grabs the stack and hides it; later pushes keep the snapshot taken then.
  if (m_stack->isVisible()) {
    m_snapshot = m_stack->grab();
    m_stack->hide();
  }
  // Removing before appending moves a page that is already pushed to the top without listing it
  // twice.
  m_pages.removeAll(page);
  page->setGeometry(m_dialog->contentsRect());
  page->show();
  page->raise();
  m_pages.append(page);
  m_dialog->show();
  m_dialog->raise();
  // The head is in manual mode only while a localSearchWondow is on top.
  m_head->setManualMode(qobject_cast<localSearchWondow *>(page) != nullptr);
}

void mainWindow::setManualModeForTop() {
  m_head->setManualMode(!m_pages.isEmpty() && qobject_cast<localSearchWondow *>(m_pages.last()) != nullptr);
}

void mainWindow::goback() {
  // With no page area showing there is nothing to pop.
  if (m_dialog->isHidden()) return;
  if (!m_pages.isEmpty()) {
    // deleteLater, because the page is often the sender of the signal that called this slot, such
    // as findkeyWindow::finished.
    m_pages.takeLast()->deleteLater();
    // With another page underneath, that page becomes the top and the stack stays hidden.
    if (!m_pages.isEmpty()) {
      setManualModeForTop();
      return;
    }
  }
  // When the last page is popped, the page area hides and the stack shows again.
  m_dialog->hide();
  m_stack->show();
  m_head->setManualMode(false);
}

void mainWindow::gobackToWindow() {
  while (!m_pages.isEmpty()) m_pages.takeLast()->deleteLater();
  // Visibility changes only when the page area was showing; the stack is raised in either case.
  if (m_dialog->isVisible()) {
    m_dialog->hide();
    m_stack->show();
  }
  m_stack->raise();
  m_head->setManualMode(false);
}

void mainWindow::onUserEdit() {
  // A logged-in user gets nothing from the user button.
  if (m_data && m_data->isLogined()) return;
  onNeedLogin();
}

void mainWindow::onNeedLogin() {
  if (m_data && m_data->isLogined()) return;
  // Keeps a second login page from being pushed over the first.
  if (!m_pages.isEmpty() && qobject_cast<loginWindow *>(m_pages.last())) return;
  qCDebug(lcShell).noquote()
      << "loginWindow *m_login = new loginWindow(m_data, m_dialog); ++++++++++++++++++++++++++++++++++++";
  // The stack goes to index 0 and every page is cleared, so the login page is the only one.
  m_stack->setCurrentIndex(0);
  gobackToWindow();
  auto *login = new loginWindow(m_data, m_dialog);
  connect(login, &loginWindow::logined, this, &mainWindow::onLoginExit);
  connect(login, &loginWindow::findkey, this, &mainWindow::onFindKey);
  setCurrentWidget(login);
}

void mainWindow::onLoginExit(bool ok) {
  gobackToWindow();
  if (!ok || !m_work) return;
  // The work area was made for local login; it would go on showing "unlogin".
  m_work->followAccount();
  m_work->setMode(3);
}

void mainWindow::onFindKey() {
  auto *page = new findkeyWindow(m_dialog);
  connect(page, &findkeyWindow::finished, this, &mainWindow::goback);
  setCurrentWidget(page);
}

void mainWindow::onNeedAdd() {
  // Without a login, the login page is shown instead of the search page.
  if (!m_data || !m_data->isLogined()) {
    onNeedLogin();
    return;
  }
  // The search page replaces any pages that are already pushed.
  gobackToWindow();
  auto *page = new localSearchWondow(m_data, m_dialog);
  connect(page, &localSearchWondow::back, this, &mainWindow::gobackToWindow);
  // A device picked in the search page pushes the manual add page over it.
  connect(page, &localSearchWondow::needAdd, this, qOverload<const QString &>(&mainWindow::onNeedAdd));
  setCurrentWidget(page);
}

void mainWindow::onNeedAdd(const QString &deviceId) {
  if (!m_data || !m_data->isLogined()) {
    myMessageBox::information(this, tr("Tip"), tr("Please login account before add equipment."), QMessageBox::Ok,
                              QMessageBox::NoButton);
    onNeedLogin();
    return;
  }
  auto *page = new manualAddWindow(m_data, m_dialog);
  // A null string, as sent by onNeedAddManual, means no id; an empty but non-null id is still
  // passed on.
  if (!deviceId.isNull()) page->setID(deviceId);
  // Back pops only this page, returning to the search page if there is one; success clears all
  // pages.
  connect(page, &manualAddWindow::back, this, &mainWindow::goback);
  connect(page, &manualAddWindow::successful, this, &mainWindow::gobackToWindow);
  setCurrentWidget(page);
}

void mainWindow::onNeedAddManual() { onNeedAdd(QString()); }

void mainWindow::onNeedMenu() {
  // Pressing the menu button while the menu is on top closes it along with every other page.
  if (m_dialog->isVisible() && !m_pages.isEmpty() && qobject_cast<topMenu *>(m_pages.last())) {
    gobackToWindow();
    return;
  }
  gobackToWindow();
  setCurrentWidget(new topMenu(false, m_dialog));
}

void mainWindow::partFourScreen() {
  // The flag flips even when there is no work area.
  m_oneView = !m_oneView;
  if (!m_work) return;
  if (m_oneView)
    m_work->PartOne();
  else
    m_work->PartFour();
}

void mainWindow::onLogined() {
  if (m_data) m_data->loadData();
}

void mainWindow::setView(viewType type) {
  switch (type) {
    // Fixed sizes keep the current centre through centredRect; the last two cases use the screen
    // rectangles directly.
    case View1024x768: setGeometry(centredRect(1024, 768)); break;
    case View1280x768: setGeometry(centredRect(1280, 768)); break;
    case View1440x900: setGeometry(centredRect(1440, 900)); break;
    case View1680x1050: setGeometry(centredRect(1680, 1050)); break;
    case ViewAvailable: setGeometry(availableGeometry()); break;
    // Only sizes the window to the whole screen; unlike fullScreen(), it does not change the
    // window state.
    case ViewFullScreen: setGeometry(screenGeometry()); break;
  }
}

void mainWindow::loadData() {
  // A welcome page before a second work area; the first stays where it is.
  auto *welcome = new welecomFrame(m_stack);
  auto *work = new workwindow(m_data, m_stack);
  // After these inserts the welcome page is index 0, the new work area index 1 and the
  // constructor's work area index 2; m_work still points to the constructor's one.
  m_stack->insertWidget(0, welcome);
  m_stack->insertWidget(1, work);
  m_stack->setCurrentIndex(0);
  connect(welcome, &welecomFrame::needLogin, this, &mainWindow::onNeedLogin);
  connect(welcome, &welecomFrame::needAddDevice, this, qOverload<>(&mainWindow::onNeedAdd));
  connect(welcome, &welecomFrame::needPublicDevice, this, &mainWindow::onNeedPublicDevice);
  connect(welcome, &welecomFrame::needLocalMode, this, &mainWindow::onLocalMode);
  // Ends on the login page, pushed over the welcome page.
  onNeedLogin();
}

void mainWindow::onLocalMode() {
  if (m_work) m_work->setMode(2);
}

void mainWindow::onNeedPublicDevice() {
  if (m_work) m_work->setMode(1);
}
