#include "settings/osd/setosddlg.h"

#include <QTimer>
#include <climits>

#include "core/hub/orvadevice.h"
#include "core/kit/mymessagebox.h"
#include "settings/osd/osdthreads.h"
#include "settings/osd/setosdtimeandname_xy.h"
#include "settings/settingsthreads.h"
#include "ui_setosddlg.h"

namespace {
// The display is read and written on channel 0 (the session's own picture).
constexpr int kOsdChannel = 0;

// A device value as the preview's int; one past int's range is far outside the picture.
int asInt(uint32_t v) { return int(qMin<uint32_t>(v, uint32_t(INT_MAX))); }
}  // namespace

setosddlg::setosddlg(orvaDevice *device, QWidget *parent)
    : myBaseDialog(parent), m_device(device), ui(new Ui::setosddlg) {
  setObjectName(QStringLiteral("setosddlg"));
  ui->setupUi(this);
  setMoveAble(true);
  setTitle(tr("Osd Settings"));
  preview = new setosdtimeandname_xy(device ? device->m_likeName : QString(), tr("yyyy-mm-dd"), this);
  preview->show();
  preview->move(30, 285);
  const QStringList formats = {tr("xxxx-xx-xx YMD"), tr("xx-xx-xxxx MDY"), tr("xxxxYxxMxxD"),
                               tr("xxMxxDxxxxY"),    tr("xx-xx-xxxx DMY"), tr("xxDxxMxxxxY")};
  for (int i = 0; i < formats.size(); ++i) ui->comboBox->addItem(formats.at(i), i);
  connect(ui->checkBox, &QCheckBox::clicked, this, &setosddlg::NameCtrlShowOrHide);
  connect(ui->checkBox_2, &QCheckBox::clicked, this, &setosddlg::TimeCtrlShowOrHide);
}

setosddlg::~setosddlg() { delete ui; }

void setosddlg::showEvent(QShowEvent *e) {
  myBaseDialog::showEvent(e);
  QTimer::singleShot(0, this, &setosddlg::loadData);
}

void setosddlg::NameCtrlShowOrHide() { preview->NameCtrlShowOrHide_xy(ui->checkBox->isChecked()); }
void setosddlg::TimeCtrlShowOrHide() { preview->TimeCtrlShowOrHide_xy(ui->checkBox_2->isChecked()); }

void setosddlg::loadData() {
  auto *worker = new COrvaGetOsd_Multi_Thread(m_device ? m_device->m_handle.load() : nullptr, kOsdChannel, this);
  orva_getosd_rsp osd{};
  const int r = runSettingsCallAndDelete(worker, this, [&] { osd = worker->m_osd; });
  ++m_loads;
  if (r != 0) {
    myMessageBox::warning(this, tr("Error"), tr("Failed to load osd settings"), QMessageBox::Ok, QMessageBox::NoButton);
    close();
    return;
  }
  m_loaded = osd;
  ui->checkBox->setChecked(osd.chan_name_show != 0);
  if (osd.chan_name_show) preview->NameCtrlShowOrHide_xy(true);
  preview->SetNameCtrlPos_xy(asInt(osd.show_name_x), asInt(osd.show_name_y));
  ui->checkBox_2->setChecked(osd.datetime_show != 0);
  if (osd.datetime_show) preview->TimeCtrlShowOrHide_xy(true);
  preview->SetTimeCtrlPos_xy(asInt(osd.show_datetime_x), asInt(osd.show_datetime_y));
  // A format without a row here leaves the box without a current row.
  ui->comboBox->setCurrentIndex(osd.show_format <= 5 ? int(osd.show_format) : -1);
  (osd.hour_format ? ui->radioButton_2 : ui->radioButton)->setChecked(true);
  (osd.show_week ? ui->radioButton_3 : ui->radioButton_4)->setChecked(true);
  (osd.datetime_attr ? ui->radioButton_6 : ui->radioButton_5)->setChecked(true);
}

orva_getosd_rsp setosddlg::recordToSave() const {
  // The loaded record, so the custom strings go back as the device gave them.
  orva_getosd_rsp o = m_loaded;
  o.show_format = uint32_t(ui->comboBox->currentIndex());
  o.chan_name_show = ui->checkBox->isChecked() ? 1 : 0;
  // A box that was not dragged keeps its position: a trip through pixels would move it.
  if (preview->nameMoved()) {
    o.show_name_x = uint32_t(preview->namePercent().x());
    o.show_name_y = uint32_t(preview->namePercent().y());
  }
  o.datetime_show = ui->checkBox_2->isChecked() ? 1 : 0;
  if (preview->timeMoved()) {
    o.show_datetime_x = uint32_t(preview->timePercent().x());
    o.show_datetime_y = uint32_t(preview->timePercent().y());
  }
  o.hour_format = ui->radioButton_2->isChecked() ? 1 : 0;
  o.show_week = ui->radioButton_3->isChecked() ? 1 : 0;
  o.datetime_attr = ui->radioButton_6->isChecked() ? 1 : 0;
  return o;
}

void setosddlg::on_pushButton_clicked() {
  const orva_getosd_rsp osd = recordToSave();
  auto *worker = new COrvaSetOsd_Multi_Thread(m_device ? m_device->m_handle.load() : nullptr, kOsdChannel, osd, this);
  if (runSettingsCallAndDelete(worker, this) != 0) {
    myMessageBox::warning(this, tr("Error"), tr("Settings OSD Info failed!"), QMessageBox::Ok, QMessageBox::NoButton);
    return;
  }
  // The next save starts from what the device now holds.
  m_loaded = osd;
  myMessageBox::information(this, tr("Tip"), tr("Settings OSD Info successful!"), QMessageBox::Ok,
                            QMessageBox::NoButton);
}
