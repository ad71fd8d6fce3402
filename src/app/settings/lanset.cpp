/*
 * Holds the LAN settings dialog of one device: it loads the device's network record after the
 * first show into the form, and on OK turns the form into a new record and sends it. buildRecord
 * works on a plain form struct without widgets and reports the first bad field and a reason, which
 * the OK handler shows as a tooltip at that field's edit. Login changes reload the data or disable
 * the dialog.
 */
#include "settings/lanset.h"

#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QToolTip>
#include <cstring>
#include <memory>

#include "core/hub/orvadevice.h"
#include "core/kit/mymessagebox.h"
#include "settings/paramthreads.h"
#include "settings/settingsactions.h"
#include "ui_lanset.h"

namespace {

template <size_t N>
QString textOf(const char (&src)[N]) {
  // Reads up to the first NUL, or the whole buffer when there is none.
  return QString::fromUtf8(src, int(strnlen(src, N)));
}

template <size_t N>
void setText(char (&dst)[N], const QString &text) {
  const QByteArray b = text.toUtf8();
  // The buffer is zeroed first, then at most N-1 bytes are copied, so it always ends in NUL.
  const size_t n = qMin(size_t(b.size()), N - 1);
  std::memset(dst, 0, N);
  std::memcpy(dst, b.constData(), n);
}

QString withoutSpaces(QString text) {
  text.remove(QRegularExpression(QStringLiteral("\\s")));
  return text;
}

}  // namespace

lanSet::lanSet(orvaDevice *device, QWidget *parent) : myBaseDialog(parent), ui(new Ui::lanSet), m_device(device) {
  ui->setupUi(this);
  setTitle(tr("Lan Setting"));
  setMoveAble(true);
  // The reload button is hidden, though its slot still calls loadData.
  ui->pushButton_3->hide();
  resize(525, 478);
}

lanSet::~lanSet() { delete ui; }

bool lanSet::isAddress(const QString &text) {
  static const QRegularExpression re(
      QStringLiteral("^((2[0-4]\\d|25[0-5]|[01]?\\d\\d?)\\.){3}(2[0-4]\\d|25[0-5]|[01]?\\d\\d?)$"));
  return re.match(text).hasMatch();
}

bool lanSet::buildRecord(const form &f, orva_getnetinfo_rsp *out, field *bad, QString *why) {
  // Starts zeroed, so with DHCP on, the address, mask and gateway are sent empty. The checks run
  // address, mask, gateway, then DNS, and the first failure is the one reported.
  orva_getnetinfo_rsp r{};
  auto refuse = [&](field which, const QString &text) {
    if (bad) *bad = which;
    if (why) *why = text;
    return false;
  };
  r.ip_type = f.dhcp ? 1 : 0;
  if (!f.dhcp) {
    const QString address = withoutSpaces(f.address), mask = withoutSpaces(f.mask), gateway = withoutSpaces(f.gateway);
    if (address.isEmpty()) return refuse(field::Address, tr("IP address can not be empty"));
    if (!isAddress(address)) return refuse(field::Address, tr("IP address is not in the correct format"));
    // An empty mask or gateway is allowed and sent empty.
    if (!mask.isEmpty() && !isAddress(mask)) return refuse(field::Mask, tr("Net mask is not in the correct format"));
    if (!gateway.isEmpty() && !isAddress(gateway))
      return refuse(field::Gateway, tr("Gateway is not in the correct format"));
    setText(r.ipaddr, address);
    setText(r.netmask, mask);
    setText(r.gateway, gateway);
  }
  r.dns_type = f.autoDns ? 1 : 0;
  if (!f.autoDns) {
    // Sent as typed (a host name too), only short enough for the record.
    const QString dns1 = withoutSpaces(f.dns1), dns2 = withoutSpaces(f.dns2);
    // A 16-byte text is refused, while 15 bytes pass.
    if (dns1.toUtf8().size() >= 16) return refuse(field::Dns1, tr("DNS is too long"));
    setText(r.dns_name1, dns1);
    if (dns2.toUtf8().size() >= 16) return refuse(field::Dns2, tr("DNS is too long"));
    setText(r.dns_name2, dns2);
  }
  // The port is clamped into 0 to 65535.
  r.port = uint32_t(qBound(0, f.port, 65535));
  if (bad) *bad = field::None;
  if (out) *out = r;
  return true;
}

void lanSet::showEvent(QShowEvent *event) {
  myBaseDialog::showEvent(event);
  // m_loaded is shared with onLogined, which sets and clears it.
  if (m_loaded) return;
  m_loaded = true;
  QTimer::singleShot(0, this, &lanSet::loadData);
}

void lanSet::on_checkBox_toggled(bool checked) {
  // Checked means DHCP, and the fields become read-only.
  ui->lineEdit->setReadOnly(checked);
  ui->lineEdit_2->setReadOnly(checked);
  ui->lineEdit_3->setReadOnly(checked);
}

void lanSet::on_checkBox_2_toggled(bool checked) {
  ui->lineEdit_4->setReadOnly(checked);
  ui->lineEdit_5->setReadOnly(checked);
}

void lanSet::on_pushButton_3_clicked() { loadData(); }

// A new login reloads right away while the dialog is shown and sets m_loaded so showEvent does not
// reload again. A drop disables the dialog and clears m_loaded, so the next show reloads.
void lanSet::onLogined(bool login) {
  if (login) {
    if (!isVisible()) return;
    m_loaded = true;
    loadData();
  } else {
    setEnabled(false);
    m_loaded = false;
  }
}

void lanSet::loadData() {
  auto record = std::make_unique<orva_getnetinfo_rsp>();
  auto *worker = new getLanSetThread(*record, m_device ? m_device->m_handle.load() : nullptr, this);
  if (!settingsActions::loadForDialog(this, ui->frame, worker, record, tr("Error"), tr("Failed to load lan config")))
    return;
  const orva_getnetinfo_rsp &r = *record;
  ui->checkBox->setChecked(r.ip_type != 0);
  // Called directly because setChecked emits nothing when the state is already the same.
  on_checkBox_toggled(r.ip_type != 0);
  ui->lineEdit->setText(textOf(r.ipaddr));
  ui->lineEdit_2->setText(textOf(r.netmask));
  ui->lineEdit_3->setText(textOf(r.gateway));
  ui->checkBox_2->setChecked(r.dns_type != 0);
  on_checkBox_2_toggled(r.dns_type != 0);
  ui->lineEdit_4->setText(textOf(r.dns_name1));
  ui->lineEdit_5->setText(textOf(r.dns_name2));
  // The port is capped at 65535 for the spin box.
  ui->spinBox->setValue(int(qMin<uint32_t>(r.port, 65535)));
}

QLineEdit *lanSet::editFor(field f) const {
  switch (f) {
    case field::Address: return ui->lineEdit;
    case field::Mask: return ui->lineEdit_2;
    case field::Gateway: return ui->lineEdit_3;
    case field::Dns1: return ui->lineEdit_4;
    case field::Dns2: return ui->lineEdit_5;
    default: return nullptr;
  }
}

void lanSet::on_pushButton_clicked() {
  form f;
  f.dhcp = ui->checkBox->isChecked();
  f.address = ui->lineEdit->text();
  f.mask = ui->lineEdit_2->text();
  f.gateway = ui->lineEdit_3->text();
  f.autoDns = ui->checkBox_2->isChecked();
  f.dns1 = ui->lineEdit_4->text();
  f.dns2 = ui->lineEdit_5->text();
  f.port = ui->spinBox->value();
  orva_getnetinfo_rsp record{};
  field bad = field::None;
  if (!buildRecord(f, &record, &bad, &m_lastRefusal)) {
    QWidget *at = editFor(bad);
    // Any refusal without a field of its own is shown at the port box.
    if (!at) at = ui->spinBox;
    QToolTip::showText(at->mapToGlobal(QPoint(0, 0)), m_lastRefusal, this);
    return;
  }
  m_lastRefusal.clear();
  QPointer<lanSet> self(this);
  auto sent = std::make_unique<orva_getnetinfo_rsp>(record);
  // It is not parented; it is deleted here once the call has run.
  auto *worker = new COrvaSetNetinfo_Multi_Thread(nullptr);
  worker->m_handle = m_device ? m_device->m_handle.load() : nullptr;
  worker->m_channel = 0;
  worker->m_net = sent.get();
  // A false return leaves without a message.
  if (!runRecordCall(worker, this, sent)) {
    return;
  }
  const int result = worker->result;
  delete worker;
  // The result was read first, since the dialog may have been destroyed during the wait.
  if (!self) return;
  if (result == 0) {
    myMessageBox::warning(this, tr("Tip"), tr("Success"));
    accept();
  } else {
    myMessageBox::warning(this, tr("Error"), tr("Failed"));
  }
}
