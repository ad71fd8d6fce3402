/*
 * Builds the sharing tabs, whose shared-device page lists the account's shared-out devices as
 * cards that manage each device's share. The page loads on its first show and on refresh: it pulls
 * every page of list kind 5 through a blocking getDeviceListThread, puts online devices first and
 * builds one card per record with a device taken from camsData, which the card's destructor gives
 * back. Each card fetches its recipients after it is built and changes them through its radio
 * buttons, its share bubble and its rows' cancel buttons, touching the rows only after the
 * change's call succeeded.
 */
#include "usercentre/myshares.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/hub/camsdata.h"
#include "core/hub/cloudcalls.h"
#include "core/hub/orvadevice.h"
#include "core/kit/layoutitems.h"
#include "core/kit/mymessagebox.h"
#include "core/kit/waiting.h"
#include "usercentre/cardkit.h"
#include "usercentre/getdevicelistthread.h"
#include "usercentre/myshareoutdevicelistdlg.h"
#include "usercentre/sharetootherbubble.h"
#include "usercentre/userconfig_sharetome.h"

namespace {
// The answer shareToOtherBubble hands back for the public video square; on_toolButton_clicked
// compares the bubble's answer with it.
const QString kPublicSquare = QStringLiteral("xxxx");
}  // namespace

// ---- userConfig_shareConfig_myShareBox ----

userConfig_shareConfig_myShareBox::userConfig_shareConfig_myShareBox(orvaDevice *device, QWidget *parent)
    : QFrame(parent), m_device(device) {
  setObjectName(QStringLiteral("userConfig_shareConfig_myShareBox"));
  setStyleSheet(
      QStringLiteral("userConfig_shareConfig_myShareBox\n{\n\tborder:0px solid #C2C7CB;\n\tbackground: "
                     "#BBBBBB;\n\tborder-radius: 5px;\n}"));
  auto *outer = new QVBoxLayout(this);
  auto *band = new QHBoxLayout;
  m_picture = new QLabel(this);
  m_picture->setObjectName(QStringLiteral("label"));
  m_picture->setFixedSize(240, 135);
  m_picture->setScaledContents(true);
  m_picture->setPixmap(QPixmap(QStringLiteral(":/images/46_47.png")));
  band->addWidget(m_picture);
  auto *texts = new QVBoxLayout;
  m_name = new QLabel(m_device->m_likeName, this);
  m_name->setObjectName(QStringLiteral("label_4"));
  m_state = new QLabel(m_device->m_online ? tr("OnLine") : tr("OffLine"), this);
  m_state->setObjectName(QStringLiteral("label_5"));
  m_location = new QLabel(m_device->m_locationStr, this);
  m_location->setObjectName(QStringLiteral("label_6"));
  for (QLabel *l : {m_name, m_state, m_location}) {
    // Plain text, so a device name or location holding markup is shown as written.
    l->setTextFormat(Qt::PlainText);
    texts->addWidget(l);
  }
  texts->addStretch();
  band->addLayout(texts, 1);
  outer->addLayout(band);
  cardkit::showDevicePicture(m_picture, m_device);

  auto *typeRow = new QHBoxLayout;
  auto *typeLabel = new QLabel(tr("Share Type"), this);
  typeLabel->setObjectName(QStringLiteral("label_2"));
  m_public = new QRadioButton(tr("Public share"), this);
  m_public->setObjectName(QStringLiteral("radioButton"));
  m_private = new QRadioButton(tr("Private share"), this);
  m_private->setObjectName(QStringLiteral("radioButton_2"));
  typeRow->addWidget(typeLabel);
  typeRow->addWidget(m_public);
  typeRow->addWidget(m_private);
  typeRow->addStretch();
  outer->addLayout(typeRow);
  auto *group = new QButtonGroup(this);
  group->addButton(m_public);
  group->addButton(m_private);
  (m_device->m_shareType == 1 ? m_public : m_private)->setChecked(true);
  // clicked, unlike toggled, is not emitted by setChecked, so the handlers' own setChecked calls
  // that undo a failed change do not run the handlers again.
  connect(m_public, &QRadioButton::clicked, this, &userConfig_shareConfig_myShareBox::on_radioButton_clicked);
  connect(m_private, &QRadioButton::clicked, this, &userConfig_shareConfig_myShareBox::on_radioButton_2_clicked);

  auto *bar = new QFrame(this);
  bar->setObjectName(QStringLiteral("frame_3"));
  bar->setStyleSheet(QStringLiteral("QFrame#frame_3{background:#E8E8E8}"));
  auto *barRow = new QHBoxLayout(bar);
  auto *listLabel = new QLabel(tr("ShareList"), bar);
  listLabel->setObjectName(QStringLiteral("label_3"));
  m_share = new QToolButton(bar);
  m_share->setObjectName(QStringLiteral("toolButton"));
  m_share->setIcon(QIcon(QStringLiteral(":/images/shareon.png")));
  m_share->setAutoRaise(true);
  barRow->addWidget(listLabel);
  barRow->addStretch();
  barRow->addWidget(m_share);
  outer->addWidget(bar);
  connect(m_share, &QToolButton::clicked, this, &userConfig_shareConfig_myShareBox::on_toolButton_clicked);

  auto *rowsFrame = new QFrame(this);
  rowsFrame->setObjectName(QStringLiteral("frame_2"));
  m_rows = new QVBoxLayout(rowsFrame);
  m_rows->setContentsMargins(0, 0, 0, 0);
  m_rows->setSpacing(0);
  outer->addWidget(rowsFrame);
  outer->addStretch();
  setMinimumSize(796, 304);
  // Deferred, so the card is built and placed before the recipients' fetch runs.
  QTimer::singleShot(0, this, &userConfig_shareConfig_myShareBox::loadRecipients);
}

userConfig_shareConfig_myShareBox::~userConfig_shareConfig_myShareBox() {
  // Gives back the card's use of its device, only while a current hub exists.
  if (camsData *hub = camsData::m_currentData) hub->freeDevice(m_device);
}

QList<userConfig_shareConfig_myShareBox_listBox *> userConfig_shareConfig_myShareBox::rows() const {
  QList<userConfig_shareConfig_myShareBox_listBox *> out;
  for (int i = 0; i < m_rows->count(); ++i)
    if (auto *r = qobject_cast<userConfig_shareConfig_myShareBox_listBox *>(m_rows->itemAt(i)->widget())) out << r;
  return out;
}

void userConfig_shareConfig_myShareBox::addRow(const QString &name, const QString &user, bool cut) {
  auto *row = new userConfig_shareConfig_myShareBox_listBox(name, user, this, cut);
  connect(row, &userConfig_shareConfig_myShareBox_listBox::needDelete, this,
          &userConfig_shareConfig_myShareBox::onBoxNeedDelete);
  m_rows->addWidget(row);
}

// The rows layout holds no spacer, so nothing is kept.
void userConfig_shareConfig_myShareBox::removeRows() { removeLayoutItems(m_rows); }

void userConfig_shareConfig_myShareBox::loadRecipients() {
  // Old rows go before the fetch, so a failed fetch leaves the card with no rows.
  removeRows();
  QList<sharelist::entry> users;
  if (!sharelist::fetch(m_device->m_devID, this, &users)) return;
  for (const sharelist::entry &e : users)
    addRow(e.user == QLatin1String("0") ? tr("All users") : e.user, e.user, e.cut);
}

void userConfig_shareConfig_myShareBox::on_radioButton_clicked(bool checked) {
  // Acts only when the public button became checked on a device of share type 2; clicks in any
  // other state do nothing.
  if (!checked || m_device->m_shareType != 2) return;
  // On success the rows become the single "All users" row with user "0"; on failure the private
  // button is checked again and a warning shows.
  if (m_device->setPublicShare(true, this)) {
    removeRows();
    addRow(tr("All users"), QStringLiteral("0"));
    return;
  }
  m_private->setChecked(true);
  myMessageBox::warning(this, tr("Error"), tr("Failed to set public share"), QMessageBox::Ok);
}

void userConfig_shareConfig_myShareBox::on_radioButton_2_clicked(bool checked) {
  // Acts only from share type 1; success leaves no rows, since the "All users" row went with the
  // public share.
  if (!checked || m_device->m_shareType != 1) return;
  if (m_device->setPublicShare(false, this)) {
    removeRows();
    return;
  }
  m_public->setChecked(true);
  myMessageBox::warning(this, tr("Error"), tr("Failed to set parivate share"), QMessageBox::Ok);
}

void userConfig_shareConfig_myShareBox::on_toolButton_clicked() {
  QString answer;
  shareToOtherBubble bubble(answer, this);
  bubble.setWindowOpacity(0.9);
  // The bubble's arrow is placed by the top centre of the share button; any result but 1
  // (dismissed, or the square's question refused) does nothing.
  if (bubble.exec(m_share->mapToGlobal(QPoint(m_share->width() / 2, 0))) != 1) return;
  if (answer == kPublicSquare) {
    // Already public: nothing to do.
    if (m_device->m_shareType == 1) return;
    if (!m_device->setPublicShare(true, this)) {
      myMessageBox::warning(this, tr("Error"), tr("Failed to set public share"), QMessageBox::Ok);
      return;
    }
    removeRows();
    addRow(tr("All users"), QStringLiteral("0"));
    m_public->setChecked(true);
    return;
  }
  // Sharing to an account while public first makes the device private, which clears the "All
  // users" row; if that fails, the account is not shared. Example: a public device and "bob" typed
  // give setPublicShare(false), rows cleared, private checked, then shareDevice("bob") and the row
  // "bob".
  if (m_device->m_shareType == 1) {
    if (!m_device->setPublicShare(false, this)) {
      myMessageBox::warning(this, tr("Error"), tr("Failed to set parivate share"), QMessageBox::Ok);
      return;
    }
    removeRows();
    m_private->setChecked(true);
  }
  QString error;
  // The row is added only when shareDevice reports success.
  if (m_device->shareDevice(answer, error, this)) addRow(answer, answer);
}

void userConfig_shareConfig_myShareBox::onBoxNeedDelete() {
  auto *row = qobject_cast<userConfig_shareConfig_myShareBox_listBox *>(sender());
  if (!row || row->isCut()) return;
  // An account row cancels its own share; the "0" row instead ends the public share.
  if (row->user() != QLatin1String("0")) {
    auto *t = new COrvaUserDevShare_Multi_Thread(this);
    t->m_id = m_device->m_devID.toUtf8();
    t->m_user = row->user().toUtf8();
    t->m_action = 2;
    if (runCloudCallAndDelete(t, this) != 0) {
      myMessageBox::warning(this, tr("Error"), cardkit::boxText(tr("Failed to cancel share to %1").arg(row->user())),
                            QMessageBox::Ok);
      return;
    }
    m_rows->removeWidget(row);
    row->hide();
    // The row is the sender of the signal still running, so it is deleted later; it leaves the
    // layout and the view at once.
    row->deleteLater();
    return;
  }
  // The "0" row acts only while the device is public; going private then clears all rows.
  if (m_device->m_shareType != 1) return;
  if (!m_device->setPublicShare(false, this)) {
    myMessageBox::warning(this, tr("Error"), tr("Failed to set parivate share"), QMessageBox::Ok);
    return;
  }
  removeRows();
  m_private->setChecked(true);
}

// ---- userConfig_shareConfig_myShare ----

userConfig_shareConfig_myShare::userConfig_shareConfig_myShare(QWidget *parent)
    : QWidget(parent), m_data(camsData::m_currentData) {
  setObjectName(QStringLiteral("userConfig_shareConfig_myShare"));
  auto *layout = new QVBoxLayout(this);
  m_refresh = new QToolButton(this);
  m_refresh->setObjectName(QStringLiteral("toolButton"));
  m_refresh->setIcon(QIcon(QStringLiteral(":/images/refresh.png")));
  m_refresh->setAutoRaise(true);
  layout->addWidget(m_refresh, 0, Qt::AlignLeft);
  auto *area = new QScrollArea(this);
  area->setObjectName(QStringLiteral("scrollArea"));
  area->setWidgetResizable(true);
  m_contents = new QWidget(area);
  m_contents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
  m_list = new QVBoxLayout(m_contents);
  // The stretch stays last; loadData inserts cards above it.
  m_list->addStretch();
  area->setWidget(m_contents);
  layout->addWidget(area, 1);
  connect(m_refresh, &QToolButton::clicked, this, &userConfig_shareConfig_myShare::on_toolButton_clicked);
}

void userConfig_shareConfig_myShare::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  // Loads only at the first show; later loads come from the refresh button.
  if (m_shown) return;
  m_shown = true;
  QTimer::singleShot(0, this, &userConfig_shareConfig_myShare::loadData);
}

void userConfig_shareConfig_myShare::on_toolButton_clicked() {
  // Deferred like the first load, so the click's handler returns before the blocking fetch.
  QTimer::singleShot(0, this, &userConfig_shareConfig_myShare::loadData);
}

void userConfig_shareConfig_myShare::loadData() {
  if (!m_data) return;
  m_boxes.clear();
  // Old cards leave the list and the layout; the stretch is kept.
  removeLayoutItems(m_list, 1);
  // Every page of the shared-out list (not only the first ten devices).
  QList<DevInf> records;
  getDeviceListThread pages(5, this);
  // Each pass runs one page on the blocking helper; a failed run or a page with a cloud error ends
  // the loop, keeping the records of the pages before it. Example: a total of 23 takes pages of
  // 10, 10 and 3, after which loadedCount 23 reaches the total and hasMore() is false.
  while (runBlocking(&pages, this) && pages.lastError == 0) {
    records += pages.devList;
    // devList gathers everything since the last clearList(), so without this the next page would
    // bring the earlier records again.
    pages.clearList();
    if (!pages.hasMore()) break;
  }
  QList<DevInf> ordered;
  // Online records first, then offline, each group in the cloud's order: off A, on B, off C, on D
  // give B, D, A, C.
  for (const DevInf &r : records)
    if (r.online) ordered << r;
  for (const DevInf &r : records)
    if (!r.online) ordered << r;
  for (const DevInf &r : ordered) {
    // getDevice gives the card one use of the device, returned in the card's destructor.
    auto *card = new userConfig_shareConfig_myShareBox(m_data->getDevice(r), m_contents);
    m_list->insertWidget(m_list->count() - 1, card);
    m_boxes << card;
  }
}

// ---- userConfig_shareConfig ----

userConfig_shareConfig::userConfig_shareConfig(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("userConfig_shareConfig"));
  auto *layout = new QVBoxLayout(this);
  m_tabs = new QTabWidget(this);
  m_tabs->setObjectName(QStringLiteral("tabWidget"));
  m_tabs->addTab(new userConfig_shareConfig_myShare(m_tabs), tr("Shared device"));
  m_tabs->addTab(new userConfig_shareconfig_shareTome(m_tabs), tr("Share to me"));
  layout->addWidget(m_tabs);
}
