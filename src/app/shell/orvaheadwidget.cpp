/*
 * Builds the main window's title bar from its form and wires each form button to a signal of the
 * bar. It follows the hub's sign-in, avatar and nickname signals to fill the user button, and it
 * reads the hub once more at the end of construction. An event filter swaps the window buttons'
 * icons on hover. Press, move and release events turn a drag longer than the platform's drag
 * distance into NeedMove offsets. A "more" button pops up a menu whose one action opens the system
 * setup dialog.
 */
#include "shell/orvaheadwidget.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "core/hub/camsdata.h"
#include "core/startup/setsystemcfg.h"
#include "ui_orvaheadwidget.h"

// The form is owned here and deleted in the destructor; m_data may be null, and every use below
// checks it before touching the hub.
orvaHeadWidget::orvaHeadWidget(camsData *data, QWidget *parent)
    : QFrame(parent), ui(new Ui::orvaHeadWidget), m_data(data), m_menu(nullptr) {
  ui->setupUi(this);
  connect(ui->toolButton_close, &QToolButton::clicked, this, &orvaHeadWidget::NeedClose);
  connect(ui->toolButton_min, &QToolButton::clicked, this, &orvaHeadWidget::NeedMin);
  // The maximise button emits the same signal as a double click on the bar, so the main window
  // handles both in one place.
  connect(ui->toolButton_max, &QToolButton::clicked, this, &orvaHeadWidget::DoubleClicked);
  connect(ui->toolButton_5, &QToolButton::clicked, this, &orvaHeadWidget::FullScreen);
  connect(ui->toolButton_2, &QToolButton::clicked, this, &orvaHeadWidget::NeedMenu);
  connect(ui->toolButton_3, &QToolButton::clicked, this, &orvaHeadWidget::NeedAdd);
  connect(ui->toolButton, &QToolButton::clicked, this, &orvaHeadWidget::NeedAddManual);
  connect(ui->toolButton_user, &QToolButton::clicked, this, &orvaHeadWidget::onClickUser);
  if (m_data) {
    connect(m_data, &camsData::logined, this, &orvaHeadWidget::onLogin);
    connect(m_data, &camsData::userImageUpdate, this, &orvaHeadWidget::onUserImageUpdate);
    connect(m_data, &camsData::likenameChange, this, &orvaHeadWidget::updateLikeName);
  }
  // The add-by-hand and add buttons start hidden; setManualMode later shows exactly one of them.
  ui->toolButton->hide();
  // The user centre's button stays: it is the only way into the user centre (which opens
  // on "About" in local login).
  ui->toolButton_3->hide();
  // The user button appears only once onLogin gets a successful sign-in.
  ui->toolButton_user->hide();
  // The filter lets eventFilter see Enter and Leave on these three buttons.
  for (QToolButton *b : {ui->toolButton_close, ui->toolButton_min, ui->toolButton_max}) b->installEventFilter(this);
  ui->toolButton_4->setIcon(QIcon(QStringLiteral(":/images/45_09.png")));
  m_picToggle = true;

  auto *setup = new QAction(tr("System Setup"), this);
  connect(setup, &QAction::triggered, this, &orvaHeadWidget::System_Setup);
  // The menu has no parent, so the destructor deletes it.
  m_menu = new QMenu;
  m_menu->setStyleSheet(
      QStringLiteral("QMenu::item{padding:6px;padding-left:30px;padding-right:60px;color:rgb(60,60,60);"
                     "font-weight:100;font-size:15pt;font-family:\"微软雅黑\";}"
                     "QMenu::item:selected{background-color:rgb(135,135,135);border-radius:7px;color:white;}"));
  m_menu->addAction(setup);
  m_menu->addSeparator();
  connect(ui->toolButton_4, &QToolButton::clicked, this, &orvaHeadWidget::moreClicked);
  ui->toolButton_4->hide();

  // The hub may have signed in before this bar was made (the login window runs first).
  if (m_data && m_data->isLogined()) onLogin(true);
}

orvaHeadWidget::~orvaHeadWidget() {
  delete m_menu;
  delete ui;
}

void orvaHeadWidget::mainWinMinSetCtrl() { ctrlShowHideSet(false); }

void orvaHeadWidget::ctrlShowHideSet(bool hover) {
  ui->toolButton_close->setIcon(
      QIcon(hover ? QStringLiteral(":/images/45_16.png") : QStringLiteral(":/images/45_10.png")));
  ui->toolButton_min->setIcon(
      QIcon(hover ? QStringLiteral(":/images/45_17.png") : QStringLiteral(":/images/45_11.png")));
  ui->toolButton_max->setIcon(
      QIcon(hover ? QStringLiteral(":/images/45_18.png") : QStringLiteral(":/images/45_12.png")));
}

void orvaHeadWidget::setManualMode(bool manual) {
  ui->toolButton->setVisible(manual);
  ui->toolButton_3->setVisible(!manual);
}

// A failed sign-in only changes the button's text and leaves its visibility as it was, so a button
// never shown stays hidden.
void orvaHeadWidget::onLogin(bool ok) {
  if (ok && m_data) {
    ui->toolButton_user->setText(m_data->getLikeName());
    ui->toolButton_user->setIcon(QIcon(m_data->getUserImage()));
    ui->toolButton_user->show();
  } else {
    ui->toolButton_user->setText(tr("unlogined"));
  }
}

void orvaHeadWidget::onClickUser() { emit UserEdit(); }

void orvaHeadWidget::onUserImageUpdate() {
  if (m_data) ui->toolButton_user->setIcon(QIcon(m_data->getUserImage()));
}

void orvaHeadWidget::updateLikeName() {
  if (m_data) ui->toolButton_user->setText(m_data->getLikeName());
}

// Entering any of the three buttons lights all three icons together. The event is always passed
// on, so the buttons keep their own handling.
bool orvaHeadWidget::eventFilter(QObject *watched, QEvent *event) {
  const bool windowButton =
      watched == ui->toolButton_close || watched == ui->toolButton_min || watched == ui->toolButton_max;
  if (windowButton && event->type() == QEvent::Enter) ctrlShowHideSet(true);
  if (windowButton && event->type() == QEvent::Leave) ctrlShowHideSet(false);
  return QFrame::eventFilter(watched, event);
}

void orvaHeadWidget::ChangButPic() { m_picToggle = !m_picToggle; }

// The offset (-10, 20) is taken from the button's top-left corner and mapped to screen coordinates
// for the popup.
void orvaHeadWidget::moreClicked() { m_menu->popup(ui->toolButton_4->mapToGlobal(QPoint(-10, 20))); }

void orvaHeadWidget::System_Setup() {
  setSystemCfg dialog(this);
  dialog.exec();
}

// Only the press point, in bar coordinates, is recorded; a drag starts later in mouseMoveEvent.
void orvaHeadWidget::mousePressEvent(QMouseEvent *event) {
  m_pressed = true;
  m_pressPos = event->localPos().toPoint();
}

// Each NeedMove carries the pointer's offset from the press point, not from the previous move. For
// example, with a drag distance of 10, a press at (100,10) and the pointer at (106,18) give
// d=(6,8), a distance of exactly 10, so the drag starts and NeedMove(6,8) is emitted.
void orvaHeadWidget::mouseMoveEvent(QMouseEvent *event) {
  if (!m_pressed || !(event->buttons() & Qt::LeftButton)) return;
  const QPoint p = event->localPos().toPoint();
  if (!m_dragging) {
    const QPoint d = p - m_pressPos;
    const double distance = std::sqrt(double(d.x()) * d.x() + double(d.y()) * d.y());
    if (distance < QApplication::startDragDistance()) return;
    m_dragging = true;
  }
  emit NeedMove(p.x() - m_pressPos.x(), p.y() - m_pressPos.y());
  event->accept();
}

// A final offset is emitted only when a drag had started, so a plain click sends no NeedMove.
void orvaHeadWidget::mouseReleaseEvent(QMouseEvent *event) {
  m_pressed = false;
  if (!m_dragging) return;
  m_dragging = false;
  const QPoint p = event->localPos().toPoint();
  emit NeedMove(p.x() - m_pressPos.x(), p.y() - m_pressPos.y());
  event->accept();
}

void orvaHeadWidget::mouseDoubleClickEvent(QMouseEvent *) { emit DoubleClicked(); }

void orvaHeadWidget::paintEvent(QPaintEvent *) { QPainter p(this); }
