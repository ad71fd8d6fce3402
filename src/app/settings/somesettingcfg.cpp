/*
 * Builds the parameter page: two button groups whose ids are the values written, a first-show read
 * of flip and then frequency, and buttons that open the editors or run device actions. Clicks go
 * through settingsActions::writeChoice with the value each group showed last, so a refused write
 * can be put back. m_busy is held over both reads and handed to each write. readFlip and
 * flipButtonFor are static and shared with flipScreenSetting.
 */
#include "settings/somesettingcfg.h"

#include <QButtonGroup>
#include <QPointer>
#include <QTimer>
#include <memory>

#include "core/hub/orvadevice.h"
#include "settings/devicetimecfg.h"
#include "settings/lanset.h"
#include "settings/osd/setosddlg.h"
#include "settings/paramthreads.h"
#include "settings/plans/setrecordplandialog.h"
#include "settings/settingsactions.h"
#include "settings/setwificfg.h"
#include "ui_somesettingcfg.h"

someSettingCFG::someSettingCFG(orvaDevice *device, QWidget *parent)
    : QWidget(parent), ui(new Ui::someSettingCFG), m_device(device) {
  ui->setupUi(this);
  // Lets a style-sheet background paint on this plain QWidget.
  setAttribute(Qt::WA_StyledBackground, true);
  // At least 120 wide, and as wide as their text in the language shown.
  for (QPushButton *b : {ui->pushButton, ui->pushButton_2, ui->pushButton_3, ui->pushButton_4, ui->pushButton_5,
                         ui->pushButton_6, ui->pushButton_7, ui->pushButton_8})
    b->setMinimumWidth(qMax(120, b->sizeHint().width()));
  m_flipGroup = new QButtonGroup(this);
  m_flipGroup->addButton(ui->radioButton, 0);
  m_flipGroup->addButton(ui->radioButton_2, 1);
  m_flipGroup->addButton(ui->radioButton_3, 2);
  m_flipGroup->addButton(ui->radioButton_4, 3);
  connect(m_flipGroup, &QButtonGroup::idClicked, this, &someSettingCFG::onButton1);
  // Ids 0 and 1 are the frequency codes: 0 is 50 Hz and 1 is 60 Hz.
  m_freqGroup = new QButtonGroup(this);
  m_freqGroup->addButton(ui->radioButton_5, 0);
  m_freqGroup->addButton(ui->radioButton_6, 1);
  connect(m_freqGroup, &QButtonGroup::idClicked, this, &someSettingCFG::onButton2);
}

someSettingCFG::~someSettingCFG() { delete ui; }

// For example 2 gives 2, while 0, 4 or 7 give 0.
int someSettingCFG::flipButtonFor(unsigned int value) { return value >= 1 && value <= 3 ? int(value) : 0; }

bool someSettingCFG::readFlip(orvaDevice *device, QWidget *page, int *shown, int *code) {
  QPointer<QWidget> alive(page);
  *code = 3000;  // no device: what the library answers for a missing session
  // With no device the value stays 0 and the code stays 3000, so shown becomes -1.
  const int value = device ? device->getFlip(page, code) : 0;
  if (!alive || *code == orvaDevice::kWaitCutShort) return false;
  // A failed read shows no choice rather than a made-up "Upright".
  *shown = *code == 0 ? flipButtonFor(unsigned(value)) : -1;
  return true;
}

void someSettingCFG::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  if (m_loaded) return;
  m_loaded = true;
  QTimer::singleShot(0, this, &someSettingCFG::loadData);
}

void someSettingCFG::loadData() {
  QPointer<someSettingCFG> self(this);
  m_busy = true;
  int code = 0;
  // If the flip read was cut short or the page went, the frequency read is skipped; busy is
  // cleared only while the page still exists.
  if (!readFlip(m_device, this, &m_flipShown, &code)) {
    if (self) m_busy = false;
    return;
  }
  // The flip choice appears before the frequency wait begins.
  settingsActions::check(m_flipGroup, m_flipShown);

  orvavideo *handle = m_device ? m_device->m_handle.load() : nullptr;
  auto record = std::make_unique<orva_getpowerfreq_rsp>();
  auto *worker = new getPowerCFGThread(*record, handle, this);
  // A false return means the record left with the worker; only the busy flag is touched, and only
  // if the page is alive.
  if (!runRecordCall(worker, this, record)) {
    if (self) m_busy = false;
    return;
  }
  const bool ok = worker->ok;
  delete worker;
  // A failed frequency read leaves the group and m_freqShown as they were, with no message.
  if (ok) {
    // 0 is 50 Hz; every other value reads as 60 Hz.
    m_freqShown = record->freq != 0 ? 1 : 0;
    settingsActions::check(m_freqGroup, m_freqShown);
  }
  // Busy is cleared only after both reads have ended.
  m_busy = false;
}

void someSettingCFG::onButton1(int value) {
  settingsActions::writeChoice(
      m_device, this, settingsActions::choice::Flip, value, [this](int id) { settingsActions::check(m_flipGroup, id); },
      m_flipShown, &m_busy, tr("Error"), tr("The device did not take the new flip setting."));
}

void someSettingCFG::onButton2(int value) {
  settingsActions::writeChoice(
      m_device, this, settingsActions::choice::PowerFrequency, value,
      [this](int id) { settingsActions::check(m_freqGroup, id); }, m_freqShown, &m_busy, tr("Error"),
      tr("The device did not take the new power frequency."));
}

void someSettingCFG::on_pushButton_7_clicked() {
  // Each editor runs modally on the stack and is destroyed when exec returns.
  setosddlg dialog(m_device, this);
  dialog.exec();
}

void someSettingCFG::on_pushButton_clicked() {
  deviceTimeCFG dialog(m_device, this);
  dialog.exec();
}

void someSettingCFG::on_pushButton_2_clicked() {
  setWifiCFG dialog(m_device, this);
  dialog.exec();
}

void someSettingCFG::on_pushButton_3_clicked() {
  lanSet dialog(m_device, this);
  dialog.exec();
}

void someSettingCFG::on_pushButton_8_clicked() {
  setRecordPlanDialog dialog(m_device, this);
  dialog.exec();
}

void someSettingCFG::on_pushButton_4_clicked() {
  // These are the same texts and actions InitializationCFG uses, in the same order.
  settingsActions::run(
      m_device, this, settingsActions::action::Restart,
      {tr("Tip"), tr("Error"), tr("Sure to restart equipment?"), tr("Restart success!"), tr("Restart failed!")});
}

void someSettingCFG::on_pushButton_5_clicked() {
  settingsActions::run(
      m_device, this, settingsActions::action::Format,
      {tr("Tip"), tr("Error"), tr("Sure to format SD card?"), tr("Format success!"), tr("Format failed!")});
}

void someSettingCFG::on_pushButton_6_clicked() {
  settingsActions::run(m_device, this, settingsActions::action::Reset,
                       {tr("Tip"), tr("Error"), tr("Sure to restore factory settings?"),
                        tr("Restore factory settings success!"), tr("Restore factory settings failed!")});
}
