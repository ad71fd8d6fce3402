/*
 * Edits a camera's on-screen display as plain numbers. loadData reads the record once, on the
 * first show, through a get worker, fills the controls and keeps the record in m_loaded.
 * recordToSave lays the controls over a copy of m_loaded and checks both custom strings. The save
 * button sends that record through a set worker and closes the dialog only when the call returned
 * 0. Both device calls go through runSettingsCallAndDelete, whose non-zero result is treated as
 * failure.
 */
#include "settings/osd/setosddialog.h"

#include <QTimer>
#include <QToolTip>
#include <cstring>

#include "core/hub/orvadevice.h"
#include "core/kit/mymessagebox.h"
#include "settings/osd/osdthreads.h"
#include "settings/settingsthreads.h"
#include "ui_setosddialog.h"

namespace {
// Every read and write of this form uses channel 0.
constexpr int kOsdChannel = 0;

// A custom string of the record: UTF-8 up to its first NUL, never past the longest text.
QString customText(const char *field, size_t size) {
  // At most kMaxTextBytes (45) bytes are read even from a longer field, so a field with no NUL in
  // its first 45 bytes gives exactly those 45 bytes.
  const size_t limit = qMin<size_t>(size, size_t(setOsdDialog::kMaxTextBytes));
  size_t n = 0;
  while (n < limit && field[n]) ++n;
  return QString::fromUtf8(field, int(n));
}

// Copies a text into its 48-byte field, the rest NUL; false when it is too long.
bool putText(char *field, size_t size, const QString &text) {
  // Length is counted in UTF-8 bytes, not characters: 15 three-byte characters make 45 bytes and
  // pass, while 16 make 48 and fail.
  const QByteArray bytes = text.toUtf8();
  // The second test keeps the text shorter than the field, so at least one terminating NUL always
  // follows it.
  if (bytes.size() > setOsdDialog::kMaxTextBytes || size_t(bytes.size()) >= size) return false;
  // Clearing the whole field first removes the tail of a longer text the device gave, so a shorter
  // text is not followed by old bytes.
  std::memset(field, 0, size);
  std::memcpy(field, bytes.constData(), size_t(bytes.size()));
  return true;
}
}  // namespace

setOsdDialog::setOsdDialog(orvaDevice *device, QWidget *parent)
    : myBaseDialog(parent), m_device(device), ui(new Ui::setOsdDialog) {
  setObjectName(QStringLiteral("setOsdDialog"));
  ui->setupUi(this);
  setTitle(tr("Osd Settings"));
  setMoveAble(true);
  const QStringList formats = {tr("XXXX-XX-XX Year Month Day"), tr("XX-XX-XXXX Month Day Year"),
                               tr("XXXX Year XX Month XX Day"), tr("XX Month XX Day XXXX Year"),
                               tr("XX-XX-XXXX Day Month Year"), tr("XX Day XX Month XXXX Year")};
  // Each row's data is its index, and row i stands for format code i; loadData and recordToSave
  // rely on this when they map show_format to and from currentIndex.
  for (int i = 0; i < formats.size(); ++i) ui->comboBox->addItem(formats.at(i), i);
}

setOsdDialog::~setOsdDialog() { delete ui; }

void setOsdDialog::showEvent(QShowEvent *e) {
  myBaseDialog::showEvent(e);
  // The record is read only on the first show; showing the dialog again keeps whatever the
  // controls hold.
  if (loaded) return;
  loaded = true;
  // A zero-time single shot runs loadData from the event loop after this show event returns, so
  // the dialog is on screen before the device call starts.
  QTimer::singleShot(0, this, &setOsdDialog::loadData);
}

void setOsdDialog::loadData() {
  auto *worker = new COrvaGetOsd_Multi_Thread(this);
  worker->m_handle = m_device ? m_device->m_handle.load() : nullptr;
  worker->m_channel = kOsdChannel;
  orva_getosd_rsp o{};
  // o is filled only through the callback; when r is non-zero, o stays zeroed and the method
  // returns before showing it.
  const int r = runSettingsCallAndDelete(worker, this, [&] { o = worker->m_osd; });
  // Set whatever the outcome, so isLoaded() reports that the load ended, not that it succeeded.
  m_loadDone = true;
  if (r != 0) {
    myMessageBox::warning(this, tr("Error"), tr("Failed to load osd settings"), QMessageBox::Ok, QMessageBox::NoButton);
    // On failure the dialog is rejected, so an exec() caller sees it closed without a save.
    reject();
    return;
  }
  // The whole record is kept so that a save sends back every field without a control here as the
  // device gave it.
  m_loaded = o;
  ui->groupBox->setChecked(o.chan_name_show != 0);
  // Positions above 100 are shown as 100: a loaded 250 shows as 100, and a save then sends 100 for
  // it.
  ui->spinBox->setValue(int(qMin<uint32_t>(o.show_name_x, 100)));
  ui->spinBox_2->setValue(int(qMin<uint32_t>(o.show_name_y, 100)));
  ui->groupBox_2->setChecked(o.datetime_show != 0);
  ui->spinBox_3->setValue(int(qMin<uint32_t>(o.show_datetime_x, 100)));
  ui->spinBox_4->setValue(int(qMin<uint32_t>(o.show_datetime_y, 100)));
  // Codes 0 to 5 select the row of the same index; any other code leaves the box with no current
  // row.
  ui->comboBox->setCurrentIndex(o.show_format <= 5 ? int(o.show_format) : -1);
  (o.hour_format ? ui->radioButton_2 : ui->radioButton)->setChecked(true);
  (o.show_week ? ui->radioButton_3 : ui->radioButton_4)->setChecked(true);
  (o.datetime_attr ? ui->radioButton_6 : ui->radioButton_5)->setChecked(true);
  ui->groupBox_3->setChecked(o.custom1_show != 0);
  ui->spinBox_5->setValue(int(qMin<uint32_t>(o.show_custom1_x, 100)));
  ui->spinBox_6->setValue(int(qMin<uint32_t>(o.show_custom1_y, 100)));
  ui->lineEdit->setText(customText(o.show_custom1_str, sizeof o.show_custom1_str));
  ui->groupBox_4->setChecked(o.custom2_show != 0);
  ui->spinBox_7->setValue(int(qMin<uint32_t>(o.show_custom2_x, 100)));
  ui->spinBox_8->setValue(int(qMin<uint32_t>(o.show_custom2_y, 100)));
  ui->lineEdit_2->setText(customText(o.show_custom2_str, sizeof o.show_custom2_str));
}

bool setOsdDialog::recordToSave(orva_getosd_rsp *out, QWidget **tooLong) const {
  // Starting from m_loaded keeps every field this form has no control for as the device sent it.
  orva_getosd_rsp o = m_loaded;
  o.chan_name_show = ui->groupBox->isChecked() ? 1 : 0;
  o.show_name_x = uint32_t(ui->spinBox->value());
  o.show_name_y = uint32_t(ui->spinBox_2->value());
  o.datetime_show = ui->groupBox_2->isChecked() ? 1 : 0;
  o.show_datetime_x = uint32_t(ui->spinBox_3->value());
  o.show_datetime_y = uint32_t(ui->spinBox_4->value());
  o.show_format = uint32_t(ui->comboBox->currentIndex());
  // Each radio pair maps to one flag, and the pair's second-named checked button gives 1, so a
  // loaded nonzero value such as 2 goes back as 1.
  o.hour_format = ui->radioButton_2->isChecked() ? 1 : 0;
  o.show_week = ui->radioButton_3->isChecked() ? 1 : 0;
  o.datetime_attr = ui->radioButton_6->isChecked() ? 1 : 0;
  o.custom1_show = ui->groupBox_3->isChecked() ? 1 : 0;
  o.show_custom1_x = uint32_t(ui->spinBox_5->value());
  o.show_custom1_y = uint32_t(ui->spinBox_6->value());
  o.custom2_show = ui->groupBox_4->isChecked() ? 1 : 0;
  o.show_custom2_x = uint32_t(ui->spinBox_7->value());
  o.show_custom2_y = uint32_t(ui->spinBox_8->value());
  // The first custom string is checked first, so when both are too long only lineEdit is reported.
  if (!putText(o.show_custom1_str, sizeof o.show_custom1_str, ui->lineEdit->text())) {
    if (tooLong) *tooLong = ui->lineEdit;
    return false;
  }
  if (!putText(o.show_custom2_str, sizeof o.show_custom2_str, ui->lineEdit_2->text())) {
    if (tooLong) *tooLong = ui->lineEdit_2;
    return false;
  }
  *out = o;
  return true;
}

void setOsdDialog::on_pushButton_2_clicked() {
  orva_getosd_rsp o{};
  QWidget *tooLong = nullptr;
  if (!recordToSave(&o, &tooLong)) {
    // tooLong is always set when recordToSave fails, since this call passes a non-null pointer;
    // the tip appears at the line edit's top-left corner.
    QToolTip::showText(tooLong->mapToGlobal(QPoint(0, 0)), tr("String is too long"), tooLong);
    return;
  }
  auto *worker = new COrvaSetOsd_Multi_Thread(this);
  worker->m_handle = m_device ? m_device->m_handle.load() : nullptr;
  worker->m_channel = kOsdChannel;
  // The worker gets its own copy of the record to send.
  worker->m_osd = o;
  // A failure leaves the dialog open with the typed values, so the user can press save again.
  if (runSettingsCallAndDelete(worker, this) != 0) {
    myMessageBox::warning(this, tr("Error"), tr("Failed to save osd settings"), QMessageBox::Ok, QMessageBox::NoButton);
    return;
  }
  accept();
}
