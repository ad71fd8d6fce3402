/*
 * storageCfG only opens two modal dialogs. AlarmStorageServiceCFG reads the period code by device
 * id on its first show and checks the matching button. m_code keeps the code as read. OK writes
 * through COrvaRecordSet_Multi_Thread only when the checked button differs from m_code, so an
 * unchanged choice closes without a cloud call.
 */
#include "settings/storagecfg.h"

#include <QButtonGroup>
#include <QToolTip>
#include <QTimer>

#include "core/hub/camsdata.h"
#include "core/hub/orvadevice.h"
#include "core/kit/mymessagebox.h"
#include "settings/plans/setrecordplandialog.h"
#include "settings/settingsthreads.h"
#include "ui_alarmstorageservicecfg.h"
#include "ui_storagecfg.h"

namespace {
constexpr int kCodes = 8;           // 0 off, 1-7 the periods
constexpr int kNotAvailable = 209;  // the cloud has no storage service for the device
}  // namespace

storageCfG::storageCfG(orvaDevice *device, QWidget *parent)
    : QWidget(parent), ui(new Ui::storageCfG), m_device(device) {
  ui->setupUi(this);
  setAttribute(Qt::WA_StyledBackground);
}

storageCfG::~storageCfG() { delete ui; }

void storageCfG::on_pushButton_clicked() {
  AlarmStorageServiceCFG dialog(m_device, this);
  dialog.exec();
}

void storageCfG::on_pushButton_2_clicked() {
  setRecordPlanDialog dialog(m_device, this);
  dialog.exec();
}

AlarmStorageServiceCFG::AlarmStorageServiceCFG(orvaDevice *device, QWidget *parent)
    : myBaseDialog(parent), ui(new Ui::AlarmStorageServiceCFG), m_device(device) {
  ui->setupUi(this);
  m_group = new QButtonGroup(this);
  const QList<QRadioButton *> buttons{ui->radioButton,   ui->radioButton_2, ui->radioButton_3, ui->radioButton_4,
                                      ui->radioButton_5, ui->radioButton_6, ui->radioButton_7, ui->radioButton_8};
  // The button ids equal the period codes, so checkedId is the code to send.
  for (int code = 0; code < kCodes; ++code) m_group->addButton(buttons[code], code);
  setMoveAble(true);
  setTitle(tr("Cloud storage"));
  // Room for the Chinese texts and the wrapped explanation.
  setMinimumSize(518, 259);
  resize(sizeHint().expandedTo(QSize(518, 259)));
}

AlarmStorageServiceCFG::~AlarmStorageServiceCFG() { delete ui; }

void AlarmStorageServiceCFG::showEvent(QShowEvent *event) {
  myBaseDialog::showEvent(event);
  if (m_loaded) return;
  m_loaded = true;
  QTimer::singleShot(0, this, &AlarmStorageServiceCFG::loadData);
}

void AlarmStorageServiceCFG::loadData() {
  auto info = std::make_unique<ServiceInf>();
  // Without a device an empty id is sent.
  auto *t = new getAlarmStorageServiceThread(m_device ? m_device->m_devID : QString(), *info, this);
  if (!runRecordCall(t, this, info)) return;  // closing
  // The result is copied before the worker is deleted; the record stays valid through info.
  const int result = t->result;
  delete t;
  const int code = info->total_days;
  if (result == 0) {
    // The code as read stays the reference for "unchanged"; one outside 1 to 7 shows Close.
    m_code = code;
    // For example, a read of 9 keeps m_code at 9 but checks Close; OK then sends 0, because 0
    // differs from 9.
    m_group->button(code >= 1 && code < kCodes ? code : 0)->setChecked(true);
    return;
  }
  // After a failed read Close is checked and the frame disabled. Code 209 leaves the dialog open
  // silently; any other code warns and closes it.
  m_code = 0;
  ui->radioButton->setChecked(true);
  ui->frame->setEnabled(false);
  if (result == kNotAvailable) return;
  myMessageBox::warning(this, tr("Error"),
                        tr("%1(%2)").arg(tr("Failed to load cloud storage setting"), camsData::getErrorCode(result)));
  reject();
}

void AlarmStorageServiceCFG::on_pushButton_clicked() {
  const int chosen = m_group->checkedId();
  // checkedId is -1 when no button is checked; a tooltip at the dialog's centre asks for a choice.
  if (chosen < 0) {
    QToolTip::showText(mapToGlobal(contentsRect().center()), tr("Please select a type"), this);
    return;
  }
  if (chosen == m_code) {
    accept();
    return;
  }
  auto *t = new COrvaRecordSet_Multi_Thread(this);
  t->m_id = m_device ? m_device->m_devID.toUtf8() : QByteArray();
  t->m_code = chosen;
  // If the wait ended first the worker was let go, and the dialog is left as it is.
  if (!runSettingsCall(t, this)) return;
  const int result = t->result;
  delete t;
  if (result == 0) {
    accept();
    return;
  }
  // After a refused write the dialog stays open for another choice.
  myMessageBox::warning(this, tr("Error"), tr("Failed to set alarm storage sarvice"));
}
