/*
 * Fills the Wi-Fi dialog's tree from two device reads and joins a network on double click.
 * loadData, posted once by the first show, runs the network-list worker behind the busy box and
 * adds one row per named network, keeping the device's encryption code in the row's data. It then
 * runs the current-network read and marks the row whose name matches. The double-click handler
 * asks for a key and hands the name, the key and the stored code to a join worker. m_current
 * tracks the marked row; loadData resets it whenever the tree is rebuilt.
 */
#include "settings/setwificfg.h"

#include <QHeaderView>
#include <QPointer>
#include <QTimer>
#include <QTreeWidgetItem>
#include <cstring>
#include <memory>

#include "core/hub/orvadevice.h"
#include "core/kit/mymessagebox.h"
#include "settings/paramthreads.h"
#include "ui_setwificfg.h"

namespace {

// Reads a fixed char array as UTF-8 up to its first NUL, or all N bytes when there is none, so a
// device field without a terminator is never read past its end.
template <size_t N>
QString textOf(const char (&src)[N]) {
  return QString::fromUtf8(src, int(strnlen(src, N)));
}

// Overwrites a text's characters before it is let go (the caller's copy only).
void wipe(QString &text) {
  text.fill(QChar(0));
  text.clear();
}

// The byte-array twin, used on the UTF-8 key once the join worker has been built from it.
void wipe(QByteArray &bytes) {
  bytes.fill('\0');
  bytes.clear();
}

// The fourth column, after name, encryption and signal, holds the tick of the joined network.
constexpr int kMarkColumn = 3;

}  // namespace

setWifiCFG::setWifiCFG(orvaDevice *device, QWidget *parent)
    : myBaseDialog(parent), ui(new Ui::setWifiCFG), m_device(device) {
  ui->setupUi(this);
  ui->treeWidget->setColumnWidth(0, 200);
  ui->treeWidget->setColumnWidth(1, 150);
  ui->treeWidget->setColumnWidth(2, 30);
  ui->treeWidget->setColumnWidth(3, 30);
  ui->treeWidget->header()->hide();
  setTitle(tr("Wifi Setting"));
  setMoveAble(true);
  resize(506, 465);
}

setWifiCFG::~setWifiCFG() { delete ui; }

// Codes 1 to 6 have names; for example 4 gives "WPA-AES", while 0 or 7 give "Invalid".
QString setWifiCFG::encryptionName(unsigned int encType) {
  switch (encType) {
    case 1: return QStringLiteral("None");
    case 2: return QStringLiteral("Wep");
    case 3: return QStringLiteral("WPA-TKIP");
    case 4: return QStringLiteral("WPA-AES");
    case 5: return QStringLiteral("WPA2-TKIP");
    case 6: return QStringLiteral("WPA2-AES");
    default: return QStringLiteral("Invalid");
  }
}

// The first threshold the quality falls under picks the picture: 45 gives wifi_d3 and 5 gives
// wifi_d1, while 90 and anything above, 150 included, give wifi_d6.
QString setWifiCFG::qualityIcon(unsigned int quality) {
  if (quality < 10) return QStringLiteral(":/images/wifi_d1.png");
  if (quality < 30) return QStringLiteral(":/images/wifi_d2.png");
  if (quality < 50) return QStringLiteral(":/images/wifi_d3.png");
  if (quality < 70) return QStringLiteral(":/images/wifi_d4.png");
  if (quality < 90) return QStringLiteral(":/images/wifi_d5.png");
  return QStringLiteral(":/images/wifi_d6.png");
}

void setWifiCFG::showEvent(QShowEvent *event) {
  myBaseDialog::showEvent(event);
  // m_shown limits loading to the first show; the zero-delay post lets the dialog appear before
  // the modal busy wait starts.
  if (m_shown) return;
  m_shown = true;
  QTimer::singleShot(0, this, &setWifiCFG::loadData);
}

void setWifiCFG::loadData() {
  // The waits below run event loops in which the dialog can be deleted, so every step after one
  // checks self.
  QPointer<setWifiCFG> self(this);
  ui->treeWidget->clear();
  m_current = nullptr;
  orvavideo *handle = m_device ? m_device->m_handle.load() : nullptr;
  std::unique_ptr<getWifiDataThread> list(new getWifiDataThread(handle));
  if (!runSettingsCall(list.get(), this)) {
    list.release();  // deletes itself when done
    if (self) reject();
    return;
  }
  if (!self) return;
  if (!list->ok()) {
    ui->frame->setEnabled(false);
    myMessageBox::warning(this, tr("Error"), tr("Failed to load Wifi config"));
    reject();
    return;
  }
  // At most 20 entries are taken from the count the device reports, and nameless ones are skipped,
  // so the tree can hold fewer rows than that count.
  const uint64_t count = qMin<uint64_t>(list->m_rsp.wifiList_count, 20);
  for (uint64_t i = 0; i < count; ++i) {
    const orva_wifiap_entry &e = list->m_rsp.wifiList[i];
    const QString name = textOf(e.essid);
    if (name.isEmpty()) continue;
    auto *row = new QTreeWidgetItem(ui->treeWidget);
    row->setText(0, name);
    row->setText(1, encryptionName(e.enc_type));
    // The join sends this stored code, not the shown name, so an "Invalid" row still sends the
    // device's own value.
    row->setData(1, Qt::UserRole, uint(e.enc_type));
    row->setIcon(2, QIcon(qualityIcon(e.quality)));
  }
  list.reset();

  std::unique_ptr<COrvaGetWifi_Multi_Thread> current(new COrvaGetWifi_Multi_Thread(handle, 0));
  if (!runSettingsCall(current.get(), this)) {
    current.release();
    return;
  }
  // A failed current-network read leaves every row unmarked and shows no message.
  if (!self || current->m_result != 0) return;
  const QString joined = textOf(current->m_rsp.essid);
  current.reset();  // the record with the device's key is wiped with its worker
  if (joined.isEmpty()) return;
  // With duplicate names only the first matching row is marked.
  for (int i = 0; i < ui->treeWidget->topLevelItemCount(); ++i) {
    QTreeWidgetItem *row = ui->treeWidget->topLevelItem(i);
    if (row->text(0) == joined) {
      m_current = row;
      row->setIcon(kMarkColumn, QIcon(QStringLiteral(":/images/yes.png")));
      break;
    }
  }
}

void setWifiCFG::on_treeWidget_itemDoubleClicked(QTreeWidgetItem *item, int) {
  if (!item) return;
  QPointer<setWifiCFG> self(this);
  bool ok = false;
  // If the user cancels, or the dialog went away during the input, the typed key is wiped and
  // nothing is sent.
  QString key = myInputDialog::getText(this, tr("Wifi key"), tr("key"), QLineEdit::Password, QString(), &ok);
  if (!self || !ok) {
    wipe(key);
    return;
  }
  const QByteArray essid = item->text(0).toUtf8();
  QByteArray keyBytes = key.toUtf8();
  wipe(key);
  const uint32_t enc = item->data(1, Qt::UserRole).toUInt();
  std::unique_ptr<COrvaSetWifi_Multi_Thread> join(
      new COrvaSetWifi_Multi_Thread(m_device ? m_device->m_handle.load() : nullptr, 0, essid, keyBytes, enc));
  wipe(keyBytes);
  const bool finished = runSettingsCall(join.get(), this);
  if (!finished) {
    join.release();  // deletes itself (and wipes its key) when done
    return;
  }
  // The result is copied first because reset deletes the worker along with its copy of the key.
  const int result = join->m_result;
  join.reset();
  // A join refused (or a name or key too long to send) changes nothing, silently.
  if (!self || result != 0) return;
  // The old row loses its tick before the new one gets it, so at most one row is marked.
  if (m_current) m_current->setIcon(kMarkColumn, QIcon());
  m_current = item;
  item->setIcon(kMarkColumn, QIcon(QStringLiteral(":/images/yes.png")));
}
