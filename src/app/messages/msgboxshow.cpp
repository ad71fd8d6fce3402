/*
 * Builds the message centre window and keeps its pictures in step with the pointer. The
 * constructor sets up the form, puts the alarm and system lists behind the two tabs through
 * buildMessageTabs, shapes the window, watches the close button and draws the captions for the
 * alarm tab. Clicking a tab only swaps the caption pictures; the page itself is switched by the
 * button group that buildMessageTabs connects. A press on the title strip starts a drag, and later
 * moves follow it.
 */
#include "messages/msgboxshow.h"

#include <QMouseEvent>

#include "core/kit/windowchrome.h"
#include "core/startup/appsettings.h"
#include "messages/msglist.h"
#include "messages/msglistalarm.h"
#include "messages/msglistsystem.h"
#include "ui_msgboxshow.h"

msgboxshow::msgboxshow(QWidget *parent) : QDialog(parent, Qt::FramelessWindowHint), ui(new Ui::msgboxshow) {
  ui->setupUi(this);
  buildMessageTabs(ui->stackedWidget, ui->toolButton, ui->toolButton_2, &m_alarm, &m_system);
  DrawRoundWin();
  // The filter lets eventFilter see the pointer entering and leaving the close button, so its
  // picture can change.
  ui->toolButton_4->installEventFilter(this);
  // The first captions match the alarm tab, which buildMessageTabs has already chosen.
  alarmMessagesCtrl();
}

msgboxshow::~msgboxshow() { delete ui; }

// The mask is built from the size the window has at this call.
void msgboxshow::DrawRoundWin() { setMask(roundedMask(size(), 15, 15, 20)); }

void msgboxshow::alarmMessagesCtrl() {
  const bool chinese = appSettings().languageIsChinese();
  ui->toolButton->setIcon(
      QIcon(chinese ? QStringLiteral(":/images/45_50.png") : QStringLiteral(":/images/45_50_01.png")));
  ui->toolButton_2->setIcon(
      QIcon(chinese ? QStringLiteral(":/images/45_51.png") : QStringLiteral(":/images/45_51_01.png")));
}

void msgboxshow::on_toolButton_clicked() { alarmMessagesCtrl(); }

void msgboxshow::on_toolButton_2_clicked() {
  const bool chinese = appSettings().languageIsChinese();
  ui->toolButton_2->setIcon(
      QIcon(chinese ? QStringLiteral(":/images/45_49.png") : QStringLiteral(":/images/45_49_01.png")));
  ui->toolButton->setIcon(
      QIcon(chinese ? QStringLiteral(":/images/45_48.png") : QStringLiteral(":/images/45_48_01.png")));
}

void msgboxshow::on_toolButton_4_clicked() { close(); }

void msgboxshow::ctrlShowSet(bool hover) { ui->toolButton_4->setIcon(closeButtonPicture(hover)); }

bool msgboxshow::eventFilter(QObject *target, QEvent *e) {
  bool entered;
  // Only the close button's crossings change its picture; entered tells whether the pointer came
  // in or went out.
  if (target == ui->toolButton_4 && pointerCrossing(e, &entered)) ctrlShowSet(entered);
  // Every event still goes on to the dialog's own handling, so the button keeps working.
  return QDialog::eventFilter(target, e);
}

void msgboxshow::mousePressEvent(QMouseEvent *event) {
  // Whether this press began on the title strip is kept, with the offset that later moves use.
  m_dragging = titleDrag::start(this, ui->horizontalFrame_2, event, &m_dragOffset);
}

void msgboxshow::mouseMoveEvent(QMouseEvent *event) { titleDrag::follow(this, event, m_dragOffset, m_dragging); }
