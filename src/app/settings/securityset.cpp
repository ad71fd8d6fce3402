/*
 * Shows and saves the motion and sound levels from the device's alarm record. Each level has a
 * four-button group whose ids 0 to 3 are the level codes. The record is read once after the first
 * show into m_alarm, which keeps all the other fields. Save writes the whole record back with the
 * two checked ids put in. The page disables itself when the device has no session or the read
 * fails.
 */
#include "settings/securityset.h"

#include <QButtonGroup>
#include <QTimer>

#include "core/hub/orvadevice.h"
#include "core/kit/mymessagebox.h"
#include "settings/settingsthreads.h"
#include "ui_securityset.h"

securitySet::securitySet(orvaDevice *device, QWidget *parent)
    : QWidget(parent), ui(new Ui::securitySet), m_device(device), m_alarm(new orva_getalarm_rsp{}) {
  ui->setupUi(this);
  setAttribute(Qt::WA_StyledBackground);
  m_motionGroup = new QButtonGroup(this);
  m_soundGroup = new QButtonGroup(this);
  const QList<QRadioButton *> motion{ui->radioButton, ui->radioButton_2, ui->radioButton_3, ui->radioButton_4};
  const QList<QRadioButton *> sound{ui->radioButton_5, ui->radioButton_6, ui->radioButton_7, ui->radioButton_8};
  // Button ids are the codes sent: the first button of each row is 0 and the fourth is 3.
  for (int code = 0; code < 4; ++code) {
    m_motionGroup->addButton(motion[code], code);
    m_soundGroup->addButton(sound[code], code);
  }
}

securitySet::~securitySet() {
  delete ui;
  delete m_alarm;
}

void securitySet::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  if (m_loaded) return;
  m_loaded = true;
  // Queued so the page is shown before the blocking read; m_loaded stops a later show from reading
  // again.
  QTimer::singleShot(0, this, &securitySet::loadData);
}

// Low, Medium and High by their codes; any other level shows (and saves as) Close.
void securitySet::showLevel(QButtonGroup *group, uint32_t level) {
  group->button(level >= 1 && level <= 3 ? int(level) : 0)->setChecked(true);
}

void securitySet::loadData() {
  if (!m_device || !m_device->m_connected || !m_device->m_handle) {
    setEnabled(false);
    return;
  }
  auto *t = new COrvaGetAlarm_Multi_Thread(m_device->m_handle, 0, this);
  // When the wait ends early, the worker has been handed to releaseWhenDone and must not be
  // touched or deleted here.
  if (!runSettingsCall(t, this)) return;  // the dialog is closing
  const int result = t->m_result;
  // The record is copied before delete, since it lives in the worker.
  const orva_getalarm_rsp read = t->m_alarm;
  delete t;
  if (result != 0) {
    setEnabled(false);
    return;
  }
  *m_alarm = read;
  showLevel(m_motionGroup, m_alarm->motion_level);
  showLevel(m_soundGroup, m_alarm->sound_level);
}

void securitySet::on_pushButton_clicked() {
  // Both rows have a button checked once the page loaded; before that nothing is changed.
  if (m_motionGroup->checkedId() >= 0) m_alarm->motion_level = uint32_t(m_motionGroup->checkedId());
  if (m_soundGroup->checkedId() >= 0) m_alarm->sound_level = uint32_t(m_soundGroup->checkedId());
  int result = 3000;  // no session to send it on
  if (m_device && m_device->m_connected && m_device->m_handle) {
    auto *t = new COrvaSetAlarm_Multi_Thread(m_device->m_handle, 0, *m_alarm, this);
    // A wait cut short returns without any message; the worker then belongs to releaseWhenDone.
    if (!runSettingsCall(t, this)) return;
    result = t->m_result;
    delete t;
  }
  if (result == 0)
    myMessageBox::information(this, tr("Tip"), tr("Save Success"));
  else
    myMessageBox::warning(this, tr("Error"), tr("Save Failed"));
}
