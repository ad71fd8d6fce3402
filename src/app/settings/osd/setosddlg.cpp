#include "settings/osd/setosddlg.h"

#include <QTimer>

#include "core/hub/orvadevice.h"
#include "core/kit/mymessagebox.h"
#include "settings/osd/osdthreads.h"
#include "settings/osd/setosdtimeandname_xy.h"
#include "settings/settingsthreads.h"
#include "ui_setosddlg.h"

namespace {
// The display is read and written on channel 0 (the session's own picture).
constexpr int kOsdChannel = 0;
}  // namespace

setosddlg::setosddlg(orvaDevice *device, QWidget *parent)
    : myBaseDialog(parent), m_device(device), ui(new Ui::setosddlg) {
  setObjectName(QStringLiteral("setosddlg"));
  ui->setupUi(this);
  setMoveAble(true);
  setTitle(tr("Osd Settings"));
  const QString name = device ? (device->m_likeName.isEmpty() ? device->m_devID : device->m_likeName) : QString();
  preview = new setosdtimeandname_xy(name, tr("yyyy-mm-dd"), this);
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
  preview->SetNameCtrlPos_xy(int(qMin<uint32_t>(osd.show_name_x, 100)), int(qMin<uint32_t>(osd.show_name_y, 100)));
  ui->checkBox_2->setChecked(osd.datetime_show != 0);
  if (osd.datetime_show) preview->TimeCtrlShowOrHide_xy(true);
  preview->SetTimeCtrlPos_xy(int(qMin<uint32_t>(osd.show_datetime_x, 100)),
                             int(qMin<uint32_t>(osd.show_datetime_y, 100)));
  // A format without a name here shows no row (and stays the device's, see recordToSave).
  ui->comboBox->setCurrentIndex(osd.show_format <= 5 ? int(osd.show_format) : -1);
  m_formatShown = ui->comboBox->currentIndex();
  (osd.hour_format ? ui->radioButton_2 : ui->radioButton)->setChecked(true);
  (osd.show_week ? ui->radioButton_3 : ui->radioButton_4)->setChecked(true);
  (osd.datetime_attr ? ui->radioButton_6 : ui->radioButton_5)->setChecked(true);
  m_hour12Shown = ui->radioButton_2->isChecked();
  m_weekShown = ui->radioButton_3->isChecked();
  m_flickerShown = ui->radioButton_6->isChecked();
}

orva_getosd_rsp setosddlg::recordToSave() const {
  orva_getosd_rsp o = m_loaded;
  o.chan_name_show = ui->checkBox->isChecked() ? 1 : 0;
  o.datetime_show = ui->checkBox_2->isChecked() ? 1 : 0;
  // A position goes back as loaded unless its box was dragged; either way within 0..100.
  const QPoint name = preview->nameMoved()
                          ? preview->namePercent()
                          : QPoint(int(qMin<uint32_t>(o.show_name_x, 100)), int(qMin<uint32_t>(o.show_name_y, 100)));
  o.show_name_x = uint32_t(name.x());
  o.show_name_y = uint32_t(name.y());
  const QPoint time = preview->timeMoved() ? preview->timePercent()
                                           : QPoint(int(qMin<uint32_t>(o.show_datetime_x, 100)),
                                                    int(qMin<uint32_t>(o.show_datetime_y, 100)));
  o.show_datetime_x = uint32_t(time.x());
  o.show_datetime_y = uint32_t(time.y());
  if (ui->comboBox->currentIndex() >= 0 && ui->comboBox->currentIndex() != m_formatShown)
    o.show_format = uint32_t(ui->comboBox->currentIndex());
  if (ui->radioButton_2->isChecked() != m_hour12Shown) o.hour_format = ui->radioButton_2->isChecked() ? 1 : 0;
  if (ui->radioButton_3->isChecked() != m_weekShown) o.show_week = ui->radioButton_3->isChecked() ? 1 : 0;
  if (ui->radioButton_6->isChecked() != m_flickerShown) o.datetime_attr = ui->radioButton_6->isChecked() ? 1 : 0;
  return o;
}

void setosddlg::on_pushButton_clicked() {
  const orva_getosd_rsp osd = recordToSave();
  if (osd.datetime_show && osd.show_format > 5) {
    // The library sends only the six formats named here.
    myMessageBox::warning(this, tr("Error"), tr("Please choose a time format"), QMessageBox::Ok, QMessageBox::NoButton);
    return;
  }
  auto *worker = new COrvaSetOsd_Multi_Thread(m_device ? m_device->m_handle.load() : nullptr, kOsdChannel, osd, this);
  if (runSettingsCallAndDelete(worker, this) != 0) {
    myMessageBox::warning(this, tr("Error"), tr("Settings OSD Info failed!"), QMessageBox::Ok, QMessageBox::NoButton);
    return;
  }
  // The next save starts from what the device now holds.
  m_loaded = osd;
  m_formatShown = ui->comboBox->currentIndex();
  m_hour12Shown = ui->radioButton_2->isChecked();
  m_weekShown = ui->radioButton_3->isChecked();
  m_flickerShown = ui->radioButton_6->isChecked();
  preview->SetNameCtrlPos_xy(int(osd.show_name_x), int(osd.show_name_y));
  preview->SetTimeCtrlPos_xy(int(osd.show_datetime_x), int(osd.show_datetime_y));
  myMessageBox::information(this, tr("Tip"), tr("Settings OSD Info successful!"), QMessageBox::Ok,
                            QMessageBox::NoButton);
}
