/*
 * Runs the add-device dialog: a LAN search starts on open and on the refresh button, and its
 * results become cards built a slice at a time. Once all cards exist and the account is logged in,
 * one cloud state look-up covers every id. When it ends, one getFactoryThread fetches product
 * details page by page and is restarted for each page. m_ids is the id list these steps share:
 * onSearchFinished refills it, and each worker copies it when made. Picking a card or typing an id
 * switches to page 1, where the confirm button binds the device through a blocking cloud call.
 */
#include "discovery/adddevice.h"

#include <QMouseEvent>
#include <QTimer>

#include "core/hub/camsdata.h"
#include "core/hub/cloudcalls.h"
#include "core/kit/flowlayout.h"
#include "core/kit/layoutitems.h"
#include "core/kit/loadingwidget.h"
#include "core/kit/mymessagebox.h"
#include "core/kit/slicedbuild.h"
#include "core/kit/waiting.h"
#include "core/kit/windowchrome.h"
#include "core/startup/myhintwindlg.h"
#include "discovery/getdevicestatethread.h"
#include "discovery/localsearchresultwidget.h"
#include "discovery/localsearchthread.h"
#include "discovery/searchcards.h"
#include "ui_adddevice.h"

namespace {

// Reads a fixed-size char field that may lack a terminating zero: qstrnlen stops at the first zero
// or at size, so no byte past the field is read.
QString text(const char *field, size_t size) { return QString::fromUtf8(field, int(qstrnlen(field, size))); }

}  // namespace

adddevice::adddevice(camsData *data, QWidget *parent) : QDialog(parent), ui(new Ui::adddevice), m_data(data) {
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  ui->setupUi(this);
  ui->verticalLayout_2->setContentsMargins(0, 0, 0, 0);
  ui->verticalLayout_2->setSpacing(0);
  // Set here, not in the style sheet, whose name selectors would reach the cards' labels too.
  QFont title = ui->label->font();
  title.setPointSize(15);
  ui->label->setFont(title);
  QFont banner = ui->label_4->font();
  banner.setPointSize(17);
  ui->label_4->setFont(banner);
  // Queued, so it runs only after the constructor returns, by which time m_thread (made below)
  // exists for localSearch to use.
  QTimer::singleShot(0, this, &adddevice::localSearch);
  connect(ui->toolButton_2, &QToolButton::clicked, this, &adddevice::localSearch);
  m_thread = new localSearchThread(this);
  // onSearchFinished reads the worker's results, so the same worker object is reused for every
  // search.
  connect(m_thread, &QThread::finished, this, &adddevice::onSearchFinished);
  DrawRoundWin();
  // Lets eventFilter swap the close button's picture on hover.
  ui->toolButton->installEventFilter(this);
  ui->stackedWidget->setCurrentIndex(0);
  ui->toolButton_2->show();
}

adddevice::~adddevice() {
  // A worker still running deletes itself once done; nobody waits for it.
  for (QThread *t : findChildren<QThread *>(QString(), Qt::FindDirectChildrenOnly)) releaseWhenDone(t, this);
  delete ui;
}

void adddevice::localSearch() {
  // A refresh during a running search is ignored rather than restarting the one shared worker.
  if (m_thread->isRunning()) return;
  m_ids.clear();
  discovery::startSearch(m_thread, this, &m_loading);
}

void adddevice::onSearchFinished() {
  // A repeat search drops the old layout and card map, so later state or product results can only
  // reach cards of the new search.
  if (m_layout) {
    removeLayoutItems(m_layout);
    delete m_layout;
    m_layout = nullptr;
    m_cards.clear();
  }
  m_layout = new FlowLayout(ui->scrollAreaWidgetContents, -1, -1, -1);
  m_layout->setContentsMargins(20, 20, 20, 20);
  m_ids.clear();
  // The worker keeps one record per id. A LAN may answer with up to a thousand devices:
  // their cards are made a slice at a time, and their states are asked for once all are up.
  const QList<deviceInfo> results = m_thread->results;
  for (const deviceInfo &d : results) m_ids.append(d.deviceId);
  discovery::buildCards(
      results, &m_cards,
      [this](const QString &id) {
        auto *card = new localSearchResultWidget(id, ui->scrollAreaWidgetContents);
        connect(card, &localSearchResultWidget::needAdd, this, &adddevice::onNeedAdd);
        m_layout->addWidget(card);
        return card;
      },
      [this] {
        // With no login or no ids no state worker is made, and since product pages start from
        // onStateFinished, no product details are fetched either.
        if (m_data && m_data->isLogined() && !m_ids.isEmpty()) {
          auto *state = new getDeviceStateThread(m_ids, this);
          connect(state, &QThread::finished, this, &adddevice::onStateFinished);
          state->start(QThread::InheritPriority);
        }
      },
      &m_build, &m_loading, this);
}

bool adddevice::isBuilding() const { return m_build && !m_build->isDone(); }

void adddevice::onStateFinished() {
  auto *state = qobject_cast<getDeviceStateThread *>(sender());
  if (!state) return;
  // States are shown only when every request succeeded, but the counter and the product chain go
  // on either way.
  if (state->m_ok) discovery::applyStates(state->records(), m_cards);
  ++m_stateResults;
  state->deleteLater();
  // Keeps productsPending true during the 1 ms gap before RunNextThread makes the worker.
  m_productsDue = true;
  QTimer::singleShot(1, this, &adddevice::RunNextThread);
}

void adddevice::RunNextThread() {
  m_productsDue = false;
  // The worker copies m_ids now (at most kMaxIds) and starts before page 1.
  auto *t = new getFactoryThread(m_ids, this);
  // A replaced worker, finished or not, ends and goes by itself; it reaches nothing here.
  releaseWhenDone(m_factory, this);
  m_factory = t;
  connect(t, &QThread::finished, this, &adddevice::onFactoryThreadFinished);
  t->start(QThread::InheritPriority);
}

void adddevice::onFactoryThreadFinished() {
  getFactoryThread *t = m_factory;
  // The held worker's own end only: a replaced one's late finish reads nothing of it.
  if (!t || sender() != t || t->isRunning()) return;
  // Counted whether the page succeeded or not.
  ++m_productPages;
  if (t->m_ok) {
    for (const ProductInf &p : t->records()) {
      if (localSearchResultWidget *card = m_cards.value(text(p.device_id, sizeof p.device_id)))
        card->setCodeAndFactory(text(p.product_code, sizeof p.product_code), text(p.fac_name, sizeof p.fac_name));
    }
  }
  // Example: 45 ids give m_total 45. After page 1, 20 < 45 runs again, and after page 2, 40 < 45
  // does too. After page 3, 60 is not below 45, so the worker is released.
  if (t->m_page * discovery::kProductPageSize < t->m_total) {
    // The page's first block is released before the rerun; run() releases the further blocks
    // itself.
    COrvaFreeDeviceProductInfo(&t->m_productList);
    // The restart goes through RunFactoryThreadAgain, which starts the worker only if it is still
    // held and not running.
    QTimer::singleShot(1, this, &adddevice::RunFactoryThreadAgain);
    return;
  }
  // Clearing the held worker makes productsPending false once no pages are due.
  m_factory.clear();
  t->deleteLater();
}

void adddevice::RunFactoryThreadAgain() {
  if (m_factory && !m_factory->isRunning()) m_factory->start(QThread::InheritPriority);
}

void adddevice::onNeedAdd() {
  auto *card = qobject_cast<localSearchResultWidget *>(sender());
  if (!card) return;
  m_currentCard = card;
  m_chosenId = card->m_deviceId;
  m_currentOnline = card->m_online;
  // false: the id comes from the card, so the id field is made read-only below.
  showAddPage(false);
  ui->lineEdit_2->setText(m_chosenId);
  ui->lineEdit_2->setReadOnly(true);
}

void adddevice::on_toolButton_4_clicked() {
  showAddPage(true);
  ui->lineEdit_2->clear();
  ui->lineEdit_2->setReadOnly(false);
}

void adddevice::showAddPage(bool typed) {
  m_typed = typed;
  ui->stackedWidget->setCurrentIndex(1);
  // The refresh and manual-add buttons stay hidden on the add page until showResults brings them
  // back.
  ui->toolButton_2->hide();
  ui->toolButton_4->hide();
}

void adddevice::showResults() {
  ui->stackedWidget->setCurrentIndex(0);
  ui->toolButton_2->show();
  ui->toolButton_4->show();
}

void adddevice::on_toolButton_3_clicked() { showResults(); }

void adddevice::on_pushButton_clicked() {
  if (m_typed)
    changPageAddWrite();
  else
    changPageAdd(m_chosenId);
}

bool adddevice::bind(const QString &deviceId, const QString &name) {
  auto *t = new COrvaUserDevAdd_Multi_Thread(this);
  t->m_id = deviceId.toUtf8();
  t->m_name = name.toUtf8();
  // The bind counts as done only when the call returns 0.
  return runCloudCallAndDelete(t, this) == 0;
}

void adddevice::changPageAdd(const QString &deviceId) {
  // m_currentOnline is the card's state copied at click time; only an on-line state (1) lets the
  // bind go on.
  if (!m_currentOnline) {
    MyHintWinDlg hint(1, this);
    hint.setImages(QStringLiteral(":/images/45_58.png"));
    hint.setHintWord(tr("Device is offline and failed Add!"));
    hint.SetHelpOrLoin(tr("Help"));
    hint.exec();
    return;
  }
  const QString name = ui->lineEdit->text();
  if (name.isEmpty()) {
    myMessageBox::information(this, tr("Tip"), tr("Please enter the device name!"));
    return;
  }
  if (!bind(deviceId, name)) {
    myMessageBox::warning(this, tr("Error"), tr("Failed Add!"));
    return;
  }
  // Remembered so the close button asks the opener to reload its list.
  m_added = true;
  myMessageBox::information(this, tr("Tip"), tr("Success Add!"));
  showResults();
  // A new search may have replaced the card meanwhile.
  if (m_currentCard) m_currentCard->SetAddButCtrl();
}

// The typed-id path has no online check, and on success it stays on the add page.
void adddevice::changPageAddWrite() {
  const QString name = ui->lineEdit->text();
  const QString id = ui->lineEdit_2->text();
  if (name.isEmpty()) {
    myMessageBox::information(this, tr("Tip"), tr("Please enter the device name!"));
    return;
  }
  if (id.isEmpty()) {
    myMessageBox::information(this, tr("Tip"), tr("Please enter the device ID!"));
    return;
  }
  if (!bind(id, name)) {
    myMessageBox::warning(this, tr("Error"), tr("Failed Add!"));
    return;
  }
  m_added = true;
  myMessageBox::information(this, tr("Tip"), tr("Success Add!"));
}

void adddevice::on_toolButton_clicked() {
  // Only this close path emits; other ways of closing do not.
  if (m_added) emit needUpdataMyDevList();
  m_ids.clear();
  close();
}

void adddevice::ctrlShowSet(bool hover) { ui->toolButton->setIcon(closeButtonPicture(hover)); }

bool adddevice::eventFilter(QObject *target, QEvent *e) {
  bool entered;
  // Only the close button's crossings change its picture; every event still reaches QDialog.
  if (target == ui->toolButton && pointerCrossing(e, &entered)) ctrlShowSet(entered);
  return QDialog::eventFilter(target, e);
}

void adddevice::mousePressEvent(QMouseEvent *event) {
  // A press that starts a title drag is consumed; m_dragging and m_dragOffset carry the drag into
  // mouseMoveEvent.
  m_dragging = titleDrag::start(this, ui->verticalFrame, event, &m_dragOffset);
  if (!m_dragging) QDialog::mousePressEvent(event);
}

void adddevice::mouseMoveEvent(QMouseEvent *event) {
  if (!titleDrag::follow(this, event, m_dragOffset, m_dragging)) QDialog::mouseMoveEvent(event);
}

void adddevice::resizeEvent(QResizeEvent *event) {
  QDialog::resizeEvent(event);
  // The busy overlay, while present, is kept covering the whole contents.
  if (m_loading) m_loading->setGeometry(contentsRect());
  DrawRoundWin();  // the outline follows a window grown to its texts
}

// Rounded top corners of radius 15, square bottom ones.
void adddevice::DrawRoundWin() { setMask(roundedMask(size(), 15, 15, 20)); }
