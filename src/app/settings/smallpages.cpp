/*
 * Three stand-alone pages. flipScreenSetting and powerfrequencySet read their value once, posted
 * from the first show. They write each click through settingsActions::writeChoice, passing the
 * value last shown so a refused write can be put back. followLogin ties their m_loaded flag to the
 * device's login signal, so a logout forces a fresh read at the next show. InitializationCFG only
 * forwards its three buttons to settingsActions::run, with the texts for the question, success and
 * failure.
 */
#include "settings/smallpages.h"

#include <QButtonGroup>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>
#include <memory>

#include "core/hub/orvadevice.h"
#include "settings/paramthreads.h"
#include "settings/settingsactions.h"
#include "settings/somesettingcfg.h"
#include "ui_flipscreensetting.h"
#include "ui_initializationcfg.h"
#include "ui_powerfrequencyset.h"

namespace {

// Logged in while shown: read again; logged out: disabled, and read again at the next show.
// Nothing here enables a disabled page again.
template <class Page>
void followLogin(Page *page, bool logined, bool &loaded) {
  if (logined) {
    // A login while hidden changes nothing; if a logout cleared loaded, the next show posts the
    // read.
    if (!page->isVisible()) return;
    loaded = true;
    page->loadData();
  } else {
    page->setEnabled(false);
    // Clearing loaded is what lets the next showEvent post a new read.
    loaded = false;
  }
}

}  // namespace

// ---- flipScreenSetting ----

flipScreenSetting::flipScreenSetting(orvaDevice *device, QWidget *parent)
    : QWidget(parent), m_device(device), ui(new Ui::flipScreenSetting) {
  ui->setupUi(this);
  // Each button's id is the flip value itself (0 to 3), which idClicked hands to onButtonClicked.
  m_group = new QButtonGroup(this);
  m_group->addButton(ui->radioButton, 0);
  m_group->addButton(ui->radioButton_2, 1);
  m_group->addButton(ui->radioButton_3, 2);
  m_group->addButton(ui->radioButton_4, 3);
  connect(m_group, &QButtonGroup::idClicked, this, &flipScreenSetting::onButtonClicked);
}

flipScreenSetting::~flipScreenSetting() { delete ui; }

void flipScreenSetting::showEvent(QShowEvent *event) {
  if (!m_loaded) {
    // loaded is set before the post, so a second show before the read runs does not post another
    // one.
    m_loaded = true;
    QTimer::singleShot(0, this, &flipScreenSetting::loadData);
  }
  QWidget::showEvent(event);
}

void flipScreenSetting::loadData() {
  QPointer<flipScreenSetting> self(this);
  // m_busy stays true while the read waits; it is passed to writeChoice and cleared only if the
  // page still exists.
  m_busy = true;
  int code = 0;
  // readFlip sets m_shown to -1 after a failed read, and returns false when the page went or the
  // wait was cut short, leaving the group untouched.
  const bool read = someSettingCFG::readFlip(m_device, this, &m_shown, &code);
  if (!self) return;
  m_busy = false;
  if (read) settingsActions::check(m_group, m_shown);
}

void flipScreenSetting::onButtonClicked(int value) {
  // The lambda is how writeChoice shows a button, and m_shown is the value it can put back.
  settingsActions::writeChoice(
      m_device, this, settingsActions::choice::Flip, value, [this](int id) { settingsActions::check(m_group, id); },
      m_shown, &m_busy, tr("Error"), tr("The device did not take the new flip setting."));
}

void flipScreenSetting::onDeviceLogined(bool logined) { followLogin(this, logined, m_loaded); }

// ---- powerfrequencySet ----

powerfrequencySet::powerfrequencySet(orvaDevice *device, QWidget *parent)
    : QWidget(parent), ui(new Ui::powerfrequencySet), m_device(device) {
  ui->setupUi(this);
}

powerfrequencySet::~powerfrequencySet() { delete ui; }

void powerfrequencySet::showEvent(QShowEvent *event) {
  if (!m_loaded) {
    m_loaded = true;
    QTimer::singleShot(0, this, &powerfrequencySet::loadData);
  }
  QWidget::showEvent(event);
}

void powerfrequencySet::loadData() {
  QPointer<powerfrequencySet> self(this);
  // The record is on the heap so that runRecordCall can hand it to a worker that outlives this
  // page.
  auto record = std::make_unique<orva_getpowerfreq_rsp>();
  auto *worker = new getPowerCFGThread(*record, m_device ? m_device->m_handle.load() : nullptr, this);
  // A false return means the worker and record are gone together, and the page must not be
  // touched.
  if (!runRecordCall(worker, this, record)) return;
  // ok is copied before the worker, a child of this page, is deleted.
  const bool ok = worker->ok;
  delete worker;
  if (!self) return;
  if (!ok) {
    setEnabled(false);
    return;
  }
  // Any nonzero freq shows the second button: 0 gives code 0, while 1 or 2 give code 1.
  m_shown = record->freq == 0 ? 0 : 1;
  showCode(m_shown);
}

// The two buttons are exclusive as siblings; -1 leaves both unset.
void powerfrequencySet::showCode(int code) {
  QRadioButton *on = code == 0 ? ui->radioButton : code == 1 ? ui->radioButton_2 : nullptr;
  if (on) {
    on->setChecked(true);
    return;
  }
  // Auto-exclusive radio buttons cannot be unchecked while exclusive, so each one is briefly made
  // non-exclusive to clear it.
  for (QRadioButton *b : {ui->radioButton, ui->radioButton_2}) {
    b->setAutoExclusive(false);
    b->setChecked(false);
    b->setAutoExclusive(true);
  }
}

void powerfrequencySet::on_radioButton_clicked(bool checked) {
  if (checked) change(0);
}

void powerfrequencySet::on_radioButton_2_clicked(bool checked) {
  if (checked) change(1);
}

void powerfrequencySet::change(int code) {
  settingsActions::writeChoice(
      m_device, this, settingsActions::choice::PowerFrequency, code, [this](int id) { showCode(id); }, m_shown, nullptr,
      tr("Error"), tr("Failed"));
}

void powerfrequencySet::onLogined(bool login) { followLogin(this, login, m_loaded); }

// ---- InitializationCFG ----

InitializationCFG::InitializationCFG(orvaDevice *device, QWidget *parent)
    : QWidget(parent), ui(new Ui::InitializationCFG), m_device(device) {
  ui->setupUi(this);
}

InitializationCFG::~InitializationCFG() { delete ui; }

void InitializationCFG::on_pushButton_clicked() {
  // The five texts are, in order, the tip title, the error title, the question, the success text
  // and the failure text.
  settingsActions::run(
      m_device, this, settingsActions::action::Restart,
      {tr("Tip"), tr("Error"), tr("Sure to restart equipment?"), tr("Restart success!"), tr("Restart failed!")});
}

void InitializationCFG::on_pushButton_2_clicked() {
  settingsActions::run(
      m_device, this, settingsActions::action::Format,
      {tr("Tip"), tr("Error"), tr("Sure to format SD card?"), tr("Format success!"), tr("Format failed!")});
}

void InitializationCFG::on_pushButton_3_clicked() {
  settingsActions::run(m_device, this, settingsActions::action::Reset,
                       {tr("Tip"), tr("Error"), tr("Sure to restore factory settings?"),
                        tr("Restore factory settings success!"), tr("Restore factory settings failed!")});
}
