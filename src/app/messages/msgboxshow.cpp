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
  closeButtonHover(ui->toolButton_4);
  alarmMessagesCtrl();
}

msgboxshow::~msgboxshow() { delete ui; }

// The rounded outline follows the window when its texts make it grow.
void msgboxshow::resizeEvent(QResizeEvent *event) {
  QDialog::resizeEvent(event);
  DrawRoundWin();
}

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

void msgboxshow::mousePressEvent(QMouseEvent *event) { m_drag.press(this, ui->horizontalFrame_2, event); }

void msgboxshow::mouseMoveEvent(QMouseEvent *event) { m_drag.move(this, event); }
