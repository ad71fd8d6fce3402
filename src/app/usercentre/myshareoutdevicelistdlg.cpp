/*
 * Fetches one device's share recipients from the cloud and shows them as rows that can each cancel
 * their share. sharelist::fetch runs the list call, turns the returned ShareUserList into entries
 * and frees it. The dialog's loadData, deferred from every show, empties the layout and inserts
 * one row per entry above the spacer, or switches to the empty page. A row's cancel button emits
 * needDelete, which onDelShareUser turns into a cancel call and, only when that call succeeds, the
 * row's removal.
 */
#include "usercentre/myshareoutdevicelistdlg.h"
#include "core/kit/applog.h"

#include <QBoxLayout>
#include <QDebug>
#include <QTimer>

#include "core/kit/layoutitems.h"
#include "core/kit/mymessagebox.h"
#include "core/kit/waiting.h"
#include "ui_myshareoutdevicelistdlg.h"
#include "ui_sharelistrow.h"
#include "usercentre/cardkit.h"

// ---- entries ----

namespace sharelist {

QList<entry> entries(const ShareUserList &list) {
  QList<entry> out;
  // num is clamped before indexing: a num of -3 reads no slot, and one above ORVA_SHARE_USERS_MAX
  // reads only that many.
  const int n = qBound(0, int(list.num), ORVA_SHARE_USERS_MAX);
  for (int i = 0; i < n; ++i) {
    // qstrnlen stops at the slot's size, so a name that fills its slot with no terminator is read
    // only to the slot's end.
    const char *e = list.user_name[i];
    // Each entry is the account's name as the cloud wrote it ("0" the public square).
    const QString user = QString::fromUtf8(e, int(qstrnlen(e, sizeof list.user_name[i])));
    if (!user.isEmpty()) out.append({user, list.user_cut[i] != 0});
  }
  return out;
}

bool fetch(const QString &deviceId, QWidget *parent, QList<entry> *out, int *count) {
  auto slot = std::make_unique<ShareUserList *>(nullptr);
  auto *t = new COrvaUserDevShareList_Multi_Thread(parent);
  t->m_id = deviceId.toUtf8();
  t->m_list = slot.get();
  const int result = runCloudListCall(t, parent, slot);
  // When the call leaves the slot empty, no list is read or freed here and the fetch counts as
  // failed.
  if (!slot) return false;
  ShareUserList *list = *slot;
  if (result != 0 || !list) {
    if (list) COrvaFreeUserDevShareList(&list);
    return false;
  }
  *out = entries(*list);
  // The count is the list's own num, not clamped like the entries, so loadData's range check sees
  // the cloud's figure.
  if (count) *count = int(list->num);
  COrvaFreeUserDevShareList(&list);
  return true;
}

}  // namespace sharelist

// ---- userConfig_shareConfig_myShareBox_listBox ----

userConfig_shareConfig_myShareBox_listBox::userConfig_shareConfig_myShareBox_listBox(const QString &displayName,
                                                                                     const QString &user,
                                                                                     QWidget *parent, bool cut)
    : QFrame(parent), m_user(user), m_cut(cut), ui(new Ui::userConfig_shareConfig_myShareBox_listBox) {
  ui->setupUi(this);
  // A cut name gets an ellipsis: cut "bob" reads "bob…".
  ui->label->setText(displayName == QLatin1String("0") ? tr("Public Share")
                     : cut                             ? displayName + QChar(0x2026)
                                                       : displayName);
  if (cut) {
    // Sending the cut name would cancel nothing, or the share of another account whose
    // name begins the same.
    ui->toolButton->setEnabled(false);
    ui->toolButton->setToolTip(tr("This account's name is too long: its share cannot be cancelled here"));
  }
  connect(ui->toolButton, &QToolButton::clicked, this, &userConfig_shareConfig_myShareBox_listBox::needDelete);
}

userConfig_shareConfig_myShareBox_listBox::~userConfig_shareConfig_myShareBox_listBox() { delete ui; }

// ---- MyShareOutDeviceListDlg ----

MyShareOutDeviceListDlg::MyShareOutDeviceListDlg(QString deviceId, int shareType, QWidget *parent)
    : myBaseDialog(parent),
      m_deviceId(std::move(deviceId)),
      m_shareType(shareType),
      ui(new Ui::MyShareOutDeviceListDlg) {
  ui->setupUi(this);
  setObjectName(QStringLiteral("MyShareOutDeviceListDlg"));
  setMoveAble(true);
  setTitle(tr("Share List"));
  ui->stackedWidget->setCurrentIndex(0);
}

MyShareOutDeviceListDlg::~MyShareOutDeviceListDlg() { delete ui; }

void MyShareOutDeviceListDlg::showEvent(QShowEvent *event) {
  myBaseDialog::showEvent(event);
  // The load runs through the event loop once the show is done, and again at every show, so the
  // list is fetched fresh each time.
  QTimer::singleShot(0, this, &MyShareOutDeviceListDlg::loadData);
}

QList<userConfig_shareConfig_myShareBox_listBox *> MyShareOutDeviceListDlg::rows() const {
  QList<userConfig_shareConfig_myShareBox_listBox *> out;
  if (!m_list) return out;
  for (int i = 0; i < m_list->count(); ++i)
    if (auto *row = qobject_cast<userConfig_shareConfig_myShareBox_listBox *>(m_list->itemAt(i)->widget())) out << row;
  return out;
}

void MyShareOutDeviceListDlg::loadData() {
  // The layout is taken from the form once and kept; if it is not a box layout, nothing is ever
  // loaded.
  if (!m_list) m_list = qobject_cast<QBoxLayout *>(ui->scrollAreaWidgetContents->layout());
  if (!m_list) return;
  // The rows of an earlier load go; the list starts empty above its spacer.
  removeLayoutItems(m_list, 1);
  // Counted before the fetch, so failed loads count too.
  ++m_loads;
  QList<sharelist::entry> users;
  int count = 0;
  // A count above 50 is taken as no entries.
  if (!sharelist::fetch(m_deviceId, this, &users, &count) || count > 50 || count <= 0) {
    ui->stackedWidget->setCurrentIndex(1);
    return;
  }
  ui->stackedWidget->setCurrentIndex(0);
  for (const sharelist::entry &e : users) {
    auto *row = new userConfig_shareConfig_myShareBox_listBox(e.user, e.user, ui->scrollAreaWidgetContents, e.cut);
    connect(row, &userConfig_shareConfig_myShareBox_listBox::needDelete, this,
            &MyShareOutDeviceListDlg::onDelShareUser);
    // Inserting at count() - 1 keeps the spacer last: with only the spacer, count is 1 and the
    // first row goes to 0, the next to 1.
    m_list->insertWidget(m_list->count() - 1, row);
  }
}

void MyShareOutDeviceListDlg::onDelShareUser() {
  auto *row = qobject_cast<userConfig_shareConfig_myShareBox_listBox *>(sender());
  if (!row || !m_list || row->isCut()) return;
  // A public share is ended as the public square's.
  const QString account = m_shareType == 1 ? QStringLiteral("xxxx") : row->user();
  qCDebug(lcUserCentre) << "_______m_StrDeviceID:" << m_deviceId << "_________name:" << row->user()
                        << "_________sharetype:" << m_shareType;
  auto *t = new COrvaUserDevShare_Multi_Thread(this);
  t->m_id = m_deviceId.toUtf8();
  t->m_user = account.toUtf8();
  t->m_action = 2;
  // On failure the row stays and the message names the row's account.
  if (runCloudCallAndDelete(t, this) != 0) {
    myMessageBox::warning(this, tr("Error"), cardkit::boxText(tr("Failed to cancel share to %1").arg(row->user())),
                          QMessageBox::Ok);
    return;
  }
  m_list->removeWidget(row);
  row->hide();
  // The row is the sender and its signal is still running, so it is deleted later, not at once;
  // hiding it takes it from view now.
  row->deleteLater();
  // Only the spacer left means no recipient, so the empty page shows.
  if (m_list->count() <= 1) ui->stackedWidget->setCurrentIndex(1);
}
