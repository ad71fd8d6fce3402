/*
 * Shows and edits one device's clock, time zone and two NTP servers. A single orva_gettime_rsp is
 * the model: loadData fills it after the first show, a one-second timer advances its time and the
 * shown clock together, and each change sends a whole SetTime built from the record with one field
 * replaced. The record takes the new value only after the device accepts. m_loaded and
 * m_settingZone keep the zone box's own changes from writing back to the device.
 */
#include "settings/devicetimecfg.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <cstdlib>
#include <cstring>

#include "core/hub/orvadevice.h"
#include "core/kit/applog.h"
#include "core/kit/mymessagebox.h"
#include "settings/getimputstringdialog.h"
#include "settings/paramthreads.h"
#include "settings/settingsactions.h"
#include "ui_devicetimecfg.h"

namespace {

// 26 items, so an offset's index is hours + 12: GMT+08:00 is index 20.
constexpr int kFirstHour = -12, kLastHour = 13;
constexpr int kFallbackHour = 8;

template <size_t N>
void setText(char (&dst)[N], const QByteArray &text) {
  // Copies at most N-1 bytes and zero-fills the rest, so the field always ends in NUL. With N of
  // 8, a 10-byte text keeps 7 bytes.
  const size_t n = qMin(size_t(text.size()), N - 1);
  std::memcpy(dst, text.constData(), n);
  std::memset(dst + n, 0, N - n);
}

template <size_t N>
QByteArray bytesOf(const char (&src)[N]) {
  // Stops at the first NUL, or after N bytes when there is none.
  return QByteArray(src, int(strnlen(src, N)));
}

}  // namespace

QString deviceTimeCFG::zoneText(int hours) {
  // Two-digit hours with the sign before them: -5 gives "GMT-05:00", 0 gives "GMT+00:00".
  return (hours < 0 ? QStringLiteral("GMT-%1:00") : QStringLiteral("GMT+%1:00"))
      .arg(std::abs(hours), 2, 10, QLatin1Char('0'));
}

deviceTimeCFG::deviceTimeCFG(orvaDevice *device, QWidget *parent)
    : myBaseDialog(parent), ui(new Ui::deviceTimeCFG), m_record(new orva_gettime_rsp{}), m_device(device) {
  ui->setupUi(this);
  setStyleSheet(QStringLiteral(
      "QDialog{background:white;}"
      "QLineEdit{border:none;border-bottom:1px solid #c8c8c8;padding:0 8px;background:white;min-height:30px;"
      "color:#1679D6;}"));
  ui->dateTimeEdit->setTimeSpec(Qt::UTC);  // the device's wall clock, shown as it is
  // Each item's data is its hour offset, which showClock and the fallback in selectZone read.
  for (int h = kFirstHour; h <= kLastHour; ++h) ui->comboBox->addItem(zoneText(h), h);
  setTitle(tr("Device Time"));
  setMoveAble(true);
  resize(qMax(426, sizeHint().width()), qMax(302, sizeHint().height()));
}

deviceTimeCFG::~deviceTimeCFG() { delete ui; }

void deviceTimeCFG::showEvent(QShowEvent *event) {
  myBaseDialog::showEvent(event);
  if (m_shown) return;
  m_shown = true;
  // Deferred, so the dialog is drawn before the busy load starts.
  QTimer::singleShot(0, this, &deviceTimeCFG::loadData);
}

void deviceTimeCFG::closeEvent(QCloseEvent *event) {
  qCDebug(lcDevice).noquote() << "void deviceTimeCFG::closeEvent(QCloseEvent *event)";
  myBaseDialog::closeEvent(event);
}

void deviceTimeCFG::timerEvent(QTimerEvent *event) {
  if (event->timerId() != m_timerId) return myBaseDialog::timerEvent(event);
  // The record ticks too, so later writes send the advanced time.
  m_record->time += 1;
  ui->dateTimeEdit->setDateTime(ui->dateTimeEdit->dateTime().addSecs(1));
}

void deviceTimeCFG::loadData() {
  m_loaded = false;
  const auto worker = settingsActions::loadForDialog(
      this, ui->frame, new getDeviceTimeCFGThread(m_device ? m_device->m_handle.load() : nullptr), tr("Error"),
      tr("Failed to load time config"));
  // A failed load still sets m_loaded, so the zone box can send writes.
  if (!worker) {
    m_loaded = true;
    return;
  }
  *m_record = worker->m_rsp;
  // The received fields are cut to a NUL at their last byte before they are read as text.
  m_record->time_zone[sizeof m_record->time_zone - 1] = 0;
  m_record->ntpServer1[sizeof m_record->ntpServer1 - 1] = 0;
  m_record->ntpServer2[sizeof m_record->ntpServer2 - 1] = 0;
  // Started once; a second load does not add a second timer.
  if (!m_timerId) m_timerId = startTimer(1000);
  selectZone(QString::fromLocal8Bit(bytesOf(m_record->time_zone)));
  showClock();
  // Without its flag, a server's line edit keeps the text it had.
  if (m_record->has_ntpServer1) ui->lineEdit->setText(QString::fromUtf8(bytesOf(m_record->ntpServer1)));
  if (m_record->has_ntpServer2) ui->lineEdit_2->setText(QString::fromUtf8(bytesOf(m_record->ntpServer2)));
  m_loaded = true;
}

void deviceTimeCFG::selectZone(const QString &zone) {
  int index = ui->comboBox->findText(zone, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (index < 0) index = ui->comboBox->findData(kFallbackHour);
  // Saved and restored rather than cleared, so a nested call does not end the guard early.
  const bool was = m_settingZone;
  m_settingZone = true;
  ui->comboBox->setCurrentIndex(index);
  m_settingZone = was;
}

void deviceTimeCFG::showClock() {
  const int hours = ui->comboBox->currentData().toInt();
  // The time is read as unsigned 32-bit seconds, and the zone's offset is added before it is shown
  // as UTC, giving the device's wall time: time 0 at GMT+08:00 shows 1970-01-01 08:00.
  const QDateTime at = QDateTime::fromSecsSinceEpoch(qint64(quint32(m_record->time)), Qt::UTC).addSecs(hours * 3600);
  ui->dateTimeEdit->setDateTime(at);
}

int deviceTimeCFG::writeTime(uint32_t first, qint64 time, const QByteArray &zone, bool has1, const QByteArray &s1,
                             bool has2, const QByteArray &s2) {
  std::unique_ptr<COrvaSetTime_Multi_Thread> worker =
      runSettingsCallOwned(new COrvaSetTime_Multi_Thread(m_device ? m_device->m_handle.load() : nullptr, first, time,
                                                         zone, has1, s1, has2, s2),
                           this);
  return worker ? worker->m_result : -1;
}

void deviceTimeCFG::on_comboBox_currentIndexChanged(int index) {
  // Ignores changes made before or during loading, the dialog's own selectZone calls, and a
  // cleared box.
  if (!m_loaded || m_settingZone || index < 0) return;
  QPointer<deviceTimeCFG> self(this);
  const QByteArray previous = bytesOf(m_record->time_zone);
  // The record takes the new zone before the write, because writeTime is built from it; it is put
  // back below on refusal.
  setText(m_record->time_zone, ui->comboBox->itemText(index).toUtf8());
  const int r = writeTime(0, m_record->time, bytesOf(m_record->time_zone), m_record->has_ntpServer1,
                          bytesOf(m_record->ntpServer1), m_record->has_ntpServer2, bytesOf(m_record->ntpServer2));
  // The write waits in an event loop in which the dialog may be destroyed.
  if (!self) return;
  if (r == 0) {
    showClock();
    return;
  }
  // Back to the zone the device kept, without a word.
  setText(m_record->time_zone, previous);
  selectZone(QString::fromLocal8Bit(previous));
}

void deviceTimeCFG::on_pushButton_clicked() {
  const QDateTime now = QDateTime::currentDateTime();
  // Whole hours east of UTC; a half or three-quarter hour counts toward zero.
  const int hours = now.offsetFromUtc() / 3600;
  // For example, UTC+05:30 gives 19800 / 3600 = 5 and index 17; UTC-03:30 gives -3.
  const int index = hours - kFirstHour;
  if (hours < kFirstHour || hours > kLastHour) {
    myMessageBox::warning(this, tr("Error"), tr("The computer's time zone cannot be set on the device."));
    return;
  }
  setText(m_record->time_zone, ui->comboBox->itemText(index).toUtf8());
  // Cut to 32 bits, as the record's time is read back in showClock.
  const qint64 t = qint64(quint32(now.toSecsSinceEpoch()));
  QPointer<deviceTimeCFG> self(this);
  // First field 1 marks the synchronisation write; the zone and change writes send 0.
  const int r = writeTime(1, t, bytesOf(m_record->time_zone), m_record->has_ntpServer1, bytesOf(m_record->ntpServer1),
                          m_record->has_ntpServer2, bytesOf(m_record->ntpServer2));
  if (!self || r != 0) return;
  m_record->time = t;
  ui->dateTimeEdit->setDateTime(QDateTime::fromSecsSinceEpoch(t, Qt::UTC).addSecs(hours * 3600));
  // A new item sends its own write (first field 0, the same zone).
  ui->comboBox->setCurrentIndex(index);
}

void deviceTimeCFG::on_toolButton_clicked() { editServer(1); }

void deviceTimeCFG::on_toolButton_2_clicked() { editServer(2); }

void deviceTimeCFG::editServer(int which) {
  // 1 picks the first server; any other value picks the second.
  QLineEdit *edit = which == 1 ? ui->lineEdit : ui->lineEdit_2;
  QPointer<deviceTimeCFG> self(this);
  QString text = edit->text();
  {
    getImputStringDialog dialog(which == 1 ? tr("ntp 1") : tr("ntp 2"), tr("Address"), text, this);
    if (dialog.exec() != QDialog::Accepted || !self) return;
  }
  const QByteArray bytes = text.toUtf8();
  // The record itself changes only after the device accepts the write.
  bool has1 = m_record->has_ntpServer1, has2 = m_record->has_ntpServer2;
  QByteArray s1 = bytesOf(m_record->ntpServer1), s2 = bytesOf(m_record->ntpServer2);
  // The edited server is given, also when empty: the device clears it.
  if (which == 1) {
    has1 = true;
    s1 = bytes;
  } else {
    has2 = true;
    s2 = bytes;
  }
  // A text too long for the device is refused by the library before anything is sent.
  const int r = writeTime(0, m_record->time, bytesOf(m_record->time_zone), has1, s1, has2, s2);
  if (!self || r != 0) return;
  if (which == 1) {
    setText(m_record->ntpServer1, bytes);
    // An empty text clears the server's flag, matching the device clearing it.
    m_record->has_ntpServer1 = !bytes.isEmpty();
  } else {
    setText(m_record->ntpServer2, bytes);
    m_record->has_ntpServer2 = !bytes.isEmpty();
  }
  edit->setText(text);
}
