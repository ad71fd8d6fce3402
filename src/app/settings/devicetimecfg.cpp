#include "settings/devicetimecfg.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <cstring>

#include "core/hub/orvadevice.h"
#include "core/kit/applog.h"
#include "core/kit/mymessagebox.h"
#include "settings/devicezones.h"
#include "settings/getimputstringdialog.h"
#include "settings/paramthreads.h"
#include "settings/settingsactions.h"
#include "ui_devicetimecfg.h"

namespace {

template <size_t N>
void setText(char (&dst)[N], const QByteArray &text) {
  const size_t n = qMin(size_t(text.size()), N - 1);
  std::memcpy(dst, text.constData(), n);
  std::memset(dst + n, 0, N - n);
}

template <size_t N>
QByteArray bytesOf(const char (&src)[N]) {
  return QByteArray(src, int(strnlen(src, N)));
}

// Seconds a QDateTime can show; a device clock outside them is shown by its low 32 bits.
qint64 shownSeconds(qint64 t) {
  constexpr qint64 kLast = 253402300799;  // 9999-12-31 23:59:59
  return t >= 0 && t <= kLast ? t : qint64(quint32(t));
}

}  // namespace

deviceTimeCFG::deviceTimeCFG(orvaDevice *device, QWidget *parent)
    : myBaseDialog(parent), ui(new Ui::deviceTimeCFG), m_record(new orva_gettime_rsp{}), m_device(device) {
  ui->setupUi(this);
  setStyleSheet(QStringLiteral(
      "QDialog{background:white;}"
      "QLineEdit{border:none;border-bottom:1px solid #c8c8c8;padding:0 8px;background:white;min-height:30px;"
      "color:#1679D6;}"));
  ui->dateTimeEdit->setTimeSpec(Qt::UTC);  // the device's wall clock, shown as it is
  for (int h = -12; h <= 13; ++h) ui->comboBox->addItem(deviceZones::text(h * 60), h * 60);
  ui->comboBox->setCurrentIndex(-1);
  setTitle(tr("Device Time"));
  setMoveAble(true);
  resize(qMax(426, sizeHint().width()), qMax(302, sizeHint().height()));
}

deviceTimeCFG::~deviceTimeCFG() { delete ui; }

void deviceTimeCFG::showEvent(QShowEvent *event) {
  myBaseDialog::showEvent(event);
  if (m_shown) return;
  m_shown = true;
  QTimer::singleShot(0, this, &deviceTimeCFG::loadData);
}

void deviceTimeCFG::closeEvent(QCloseEvent *event) { myBaseDialog::closeEvent(event); }

void deviceTimeCFG::timerEvent(QTimerEvent *event) {
  if (event->timerId() != m_timerId) return myBaseDialog::timerEvent(event);
  m_record->time += 1;
  showClock();
}

void deviceTimeCFG::loadData() {
  m_loaded = false;
  const auto worker = settingsActions::loadForDialog(
      this, ui->frame, new getDeviceTimeCFGThread(m_device ? m_device->m_handle.load() : nullptr), tr("Error"),
      tr("Failed to load time config"));
  if (!worker) return;
  *m_record = worker->m_rsp;
  m_record->time_zone[sizeof m_record->time_zone - 1] = 0;
  m_record->ntpServer1[sizeof m_record->ntpServer1 - 1] = 0;
  m_record->ntpServer2[sizeof m_record->ntpServer2 - 1] = 0;
  if (!m_timerId) m_timerId = startTimer(1000);
  selectZone(QString::fromUtf8(bytesOf(m_record->time_zone)));
  showClock();
  ui->lineEdit->setText(m_record->has_ntpServer1 ? QString::fromUtf8(bytesOf(m_record->ntpServer1)) : QString());
  ui->lineEdit_2->setText(m_record->has_ntpServer2 ? QString::fromUtf8(bytesOf(m_record->ntpServer2)) : QString());
  m_loaded = true;
}

int deviceTimeCFG::itemFor(int minutes, const QString &text) {
  QComboBox *box = ui->comboBox;
  for (int i = 0; i < box->count(); ++i)
    if (box->itemText(i) == text) return i;
  int at = 0;
  while (at < box->count() && box->itemData(at).toInt() <= minutes) ++at;
  // An item put in before the current one moves the current index: that is no choice.
  const bool wasSetting = m_settingZone;
  m_settingZone = true;
  box->insertItem(at, text, minutes);
  m_settingZone = wasSetting;
  return at;
}

void deviceTimeCFG::selectZone(const QString &zone) {
  int minutes = 0;
  int index;
  if (deviceZones::parse(zone, &minutes))
    index = itemFor(minutes, zone.trimmed());
  else
    index = ui->comboBox->findData(deviceZones::kFallback);
  m_settingZone = true;
  ui->comboBox->setCurrentIndex(index);
  m_settingZone = false;
}

void deviceTimeCFG::showClock() {
  const int minutes = ui->comboBox->currentData().toInt();
  const QDateTime at =
      QDateTime::fromSecsSinceEpoch(shownSeconds(m_record->time), Qt::UTC).addSecs(qint64(minutes) * 60);
  ui->dateTimeEdit->setDateTime(at);
}

int deviceTimeCFG::writeTime(uint32_t first, qint64 time, const QByteArray &zone, bool has1, const QByteArray &s1,
                             bool has2, const QByteArray &s2, bool *interrupted) {
  *interrupted = false;
  std::unique_ptr<COrvaSetTime_Multi_Thread> worker =
      runSettingsCallOwned(new COrvaSetTime_Multi_Thread(m_device ? m_device->m_handle.load() : nullptr, first, time,
                                                         zone, has1, s1, has2, s2),
                           this);
  if (!worker) {
    *interrupted = true;
    return -1;
  }
  if (worker->m_result != 0) qCWarning(lcDevice) << "the device refused its clock settings:" << worker->m_result;
  return worker->m_result;
}

void deviceTimeCFG::on_comboBox_currentIndexChanged(int index) {
  if (!m_loaded || m_settingZone || index < 0) return;
  const QString chosen = ui->comboBox->itemText(index);
  if (chosen.isEmpty()) return;  // never send an empty zone
  QPointer<deviceTimeCFG> self(this);
  const QByteArray previous = bytesOf(m_record->time_zone);
  const QByteArray zone = chosen.toUtf8();
  bool interrupted = false;
  const int r = writeTime(0, m_record->time, zone, m_record->has_ntpServer1, bytesOf(m_record->ntpServer1),
                          m_record->has_ntpServer2, bytesOf(m_record->ntpServer2), &interrupted);
  if (!self) return;
  if (r == 0) {
    setText(m_record->time_zone, zone);
    showClock();
    return;
  }
  // Back to the zone the device kept.
  selectZone(QString::fromUtf8(previous));
  showClock();
  if (!interrupted) myMessageBox::warning(this, tr("Error"), tr("The device did not take the new time zone."));
}

void deviceTimeCFG::on_pushButton_clicked() {
  const QDateTime now = QDateTime::currentDateTime();
  const int minutes = now.offsetFromUtc() / 60;
  if (qAbs(minutes) > deviceZones::kMaxMinutes) {
    myMessageBox::warning(this, tr("Error"), tr("The computer's time zone cannot be set on the device."));
    return;
  }
  const QString zone = deviceZones::text(minutes);
  const qint64 t = now.toSecsSinceEpoch();
  QPointer<deviceTimeCFG> self(this);
  bool interrupted = false;
  const int r = writeTime(1, t, zone.toUtf8(), m_record->has_ntpServer1, bytesOf(m_record->ntpServer1),
                          m_record->has_ntpServer2, bytesOf(m_record->ntpServer2), &interrupted);
  if (!self || interrupted) return;
  if (r != 0) {
    myMessageBox::warning(this, tr("Error"), tr("The device's clock could not be synchronized with the computer."));
    return;
  }
  m_record->time = t;
  setText(m_record->time_zone, zone.toUtf8());
  // The zone went with the clock: selecting it sends nothing more.
  const int index = itemFor(minutes, zone);
  m_settingZone = true;
  ui->comboBox->setCurrentIndex(index);
  m_settingZone = false;
  showClock();
}

void deviceTimeCFG::on_toolButton_clicked() { editServer(1); }

void deviceTimeCFG::on_toolButton_2_clicked() { editServer(2); }

void deviceTimeCFG::editServer(int which) {
  QLineEdit *edit = which == 1 ? ui->lineEdit : ui->lineEdit_2;
  QPointer<deviceTimeCFG> self(this);
  QString text = edit->text();
  getImputStringDialog dialog(which == 1 ? tr("ntp 1") : tr("ntp 2"), tr("Address"), text, this);
  const int answer = dialog.exec();
  if (!self || answer != QDialog::Accepted) return;
  const QByteArray bytes = text.toUtf8();
  if (bytes.size() >= int(sizeof m_record->ntpServer1)) {
    myMessageBox::warning(this, tr("Error"), tr("The server name is too long."));
    return;
  }
  bool has1 = m_record->has_ntpServer1, has2 = m_record->has_ntpServer2;
  QByteArray s1 = bytesOf(m_record->ntpServer1), s2 = bytesOf(m_record->ntpServer2);
  if (which == 1) {
    has1 = true;  // given, also when empty: the device clears it
    s1 = bytes;
  } else {
    has2 = true;
    s2 = bytes;
  }
  // A zone the device left empty goes back as the one shown, never as an empty text.
  QByteArray zone = bytesOf(m_record->time_zone);
  if (zone.trimmed().isEmpty()) zone = ui->comboBox->currentText().toUtf8();
  bool interrupted = false;
  const int r = writeTime(0, m_record->time, zone, has1, s1, has2, s2, &interrupted);
  if (!self || interrupted) return;
  if (r != 0) {
    myMessageBox::warning(this, tr("Error"), tr("The device did not take the NTP server."));
    return;
  }
  setText(m_record->time_zone, zone);
  if (which == 1) {
    setText(m_record->ntpServer1, bytes);
    m_record->has_ntpServer1 = !bytes.isEmpty();
  } else {
    setText(m_record->ntpServer2, bytes);
    m_record->has_ntpServer2 = !bytes.isEmpty();
  }
  edit->setText(text);
}
