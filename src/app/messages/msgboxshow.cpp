#include "messages/msgboxshow.h"

#include <QBitmap>
#include <QButtonGroup>
#include <QMouseEvent>

#include "core/kit/windowchrome.h"
#include "core/startup/appsettings.h"
#include "messages/msglistalarm.h"
#include "messages/msglistsystem.h"
#include "ui_msgboxshow.h"

msgboxshow::msgboxshow(QWidget *parent) : QDialog(parent, Qt::FramelessWindowHint), ui(new Ui::msgboxshow) {
  ui->setupUi(this);
  m_group = new QButtonGroup(this);
  m_group->setExclusive(true);
  m_alarm = new MsgList_alarm(nullptr, ui->stackedWidget);
  m_group->addButton(ui->toolButton, ui->stackedWidget->addWidget(m_alarm));
  m_system = new msgList_sysytem(ui->stackedWidget);
  m_group->addButton(ui->toolButton_2, ui->stackedWidget->addWidget(m_system));
  connect(m_group, &QButtonGroup::idClicked, ui->stackedWidget, &QStackedWidget::setCurrentIndex);
  ui->toolButton->setChecked(true);
  ui->stackedWidget->setCurrentIndex(0);
  DrawRoundWin();
  ui->toolButton_4->installEventFilter(this);
  alarmMessagesCtrl();
}

msgboxshow::~msgboxshow() { delete ui; }

// The rounded outline follows the window when its texts make it grow.
void msgboxshow::resizeEvent(QResizeEvent *event) {
  QDialog::resizeEvent(event);
  DrawRoundWin();
}

void msgboxshow::DrawRoundWin() { setMask(roundWindowMask(size(), 15, 15)); }

void msgboxshow::alarmMessagesCtrl() {
  const bool chinese = appSettings().languageIsChinese();
  ui->toolButton->setIcon(QIcon(chinese ? QStringLiteral(":/images/45_50.png") : QStringLiteral(":/images/45_50_01.png")));
  ui->toolButton_2->setIcon(QIcon(chinese ? QStringLiteral(":/images/45_51.png") : QStringLiteral(":/images/45_51_01.png")));
}

void msgboxshow::on_toolButton_clicked() { alarmMessagesCtrl(); }

void msgboxshow::on_toolButton_2_clicked() {
  const bool chinese = appSettings().languageIsChinese();
  ui->toolButton_2->setIcon(QIcon(chinese ? QStringLiteral(":/images/45_49.png") : QStringLiteral(":/images/45_49_01.png")));
  ui->toolButton->setIcon(QIcon(chinese ? QStringLiteral(":/images/45_48.png") : QStringLiteral(":/images/45_48_01.png")));
}

void msgboxshow::on_toolButton_4_clicked() { close(); }

void msgboxshow::ctrlShowSet(bool hover) {
  ui->toolButton_4->setIcon(QIcon(hover ? QStringLiteral(":/images/45_16.png") : QStringLiteral(":/images/45_10.png")));
}

bool msgboxshow::eventFilter(QObject *target, QEvent *e) {
  if (target == ui->toolButton_4) {
    if (e->type() == QEvent::Enter)
      ctrlShowSet(true);
    else if (e->type() == QEvent::Leave)
      ctrlShowSet(false);
  }
  return QDialog::eventFilter(target, e);
}

void msgboxshow::mousePressEvent(QMouseEvent *event) {
  if (ui->horizontalFrame_2->geometry().contains(event->pos()) && event->button() == Qt::LeftButton) {
    m_dragOffset = event->globalPos() - frameGeometry().topLeft();
    event->accept();
    m_dragging = true;
  } else {
    m_dragging = false;
  }
}

void msgboxshow::mouseMoveEvent(QMouseEvent *event) {
  if (m_dragging && event->buttons() == Qt::LeftButton) {
    move(event->globalPos() - m_dragOffset);
    event->accept();
  }
}
