#include "messages/messagelistbase.h"
#include "core/kit/applog.h"

#include <QDateTime>
#include <QDebug>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <cmath>

#include "core/hub/apptimeouts.h"
#include "core/hub/camsdata.h"
#include "core/kit/waiting.h"
#include "messages/messagetitlewidget.h"

// ---- messagePageThread ----

messagePageThread::messagePageThread(int pageSize, QObject *parent) : QThread(parent), m_pageSize(pageSize) {}

messagePageThread::~messagePageThread() { wait(); }

void messagePageThread::run() {
  clearRecords();
  ++m_runs;
  if (camsData *hub = camsData::m_currentData) {
    if (!hub->waitAddressReady(orva::app::addressWaitMs())) {
      m_lastResult = -1;
      return;
    }
  }
  const int page = m_page + 1;
  int total = 0, count = 0;
  const int r = fetch(page, &total, &count);
  m_lastResult = r;
  if (r != 0) {
    qCDebug(lcMessages) << "message page" << page << "failed:" << r;
    clearRecords();
    return;
  }
  // The total of the first good page stands; later pages never change it.
  if (m_totalNum == -1) m_totalNum = qMax(0, total);
  m_page = page;
  m_getCount += count;
  if (count == 0) m_exhausted = true;
}

// ---- messageEntryBase ----

messageEntryBase::messageEntryBase(QWidget *parent) : QFrame(parent) {}

void messageEntryBase::setMessage(qint64 id, bool read) {
  m_id = id;
  m_read = read;
}

void messageEntryBase::setSeen(bool seen) {
  if (!seen) {
    m_seen = false;
    m_waitUnseen = false;
    if (m_readTimer) {
      killTimer(m_readTimer);
      m_readTimer = 0;
    }
    return;
  }
  m_seen = true;
  if (!m_everSeen) {
    m_everSeen = true;
    firstSeen();
  }
  if (m_read || m_inFlight || m_readTimer || m_waitUnseen) return;
  m_readTimer = startTimer(orva::app::messageReadMs(), Qt::CoarseTimer);
}

void messageEntryBase::timerEvent(QTimerEvent *event) {
  if (event->timerId() != m_readTimer || m_readTimer == 0) {
    QFrame::timerEvent(event);
    return;
  }
  killTimer(m_readTimer);
  m_readTimer = 0;
  m_inFlight = true;
  ++m_readCalls;
  // Parentless and low priority; it deletes itself. Its result reaches this entry only
  // while the entry lives (the connection goes with it).
  messageReadThread *t = makeReadThread(m_id);
  connect(t, &QThread::finished, this, [this, t] { readDone(t->result == 0); });
  t->start(QThread::LowPriority);
  releaseWhenDone(t);
}

void messageEntryBase::readDone(bool ok) {
  m_inFlight = false;
  if (ok) {
    m_read = true;
    m_repaint = true;
    update();
  } else {
    qCDebug(lcMessages) << "message" << m_id << "could not be marked read";
    if (m_seen) m_waitUnseen = true;
  }
  emit readFinished(ok);
}

void messageEntryBase::showEvent(QShowEvent *event) {
  QFrame::showEvent(event);
  emit laidOut();
}

void messageEntryBase::moveEvent(QMoveEvent *event) {
  QFrame::moveEvent(event);
  emit laidOut();
}

void messageEntryBase::resizeEvent(QResizeEvent *event) {
  QFrame::resizeEvent(event);
  emit laidOut();
}

void messageEntryBase::paintEvent(QPaintEvent *event) {
  QFrame::paintEvent(event);
  QPainter p(this);
  if (!m_read) {
    p.fillRect(0, 0, 5, height(), QColor(55, 158, 253));
  } else if (m_repaint) {
    m_repaint = false;
    p.fillRect(0, 0, 5, height(), QColor(240, 240, 240));
  }
}

// ---- messageDayGroup ----

messageDayGroup::messageDayGroup(const QString &day, QWidget *parent) : QWidget(parent), m_day(day) {}

void messageDayGroup::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  msgtimeline::paintLine(p, 0, height());
  msgtimeline::paintMark(p, 0, m_day);
}

void messageDayGroup::addEntry(messageEntryBase *entry, QVBoxLayout *column) {
  m_entryWidgets.append(entry);
  column->addWidget(entry);
}

// ---- messageListBase ----

messageListBase::messageListBase(QWidget *parent) : QWidget(parent) {}

messageListBase::~messageListBase() {
  // A page still on its way is not waited for: the thread goes on alone and deletes itself
  // when its call returned.
  if (m_thread && m_thread->isRunning()) {
    releaseWhenDone(m_thread, this);
    m_thread = nullptr;
  }
}

void messageListBase::attach(QStackedWidget *stack, QScrollArea *area, QWidget *contents, QVBoxLayout *column,
                             QLabel *emptyText, const QString &emptyCaption, const QString &failedCaption,
                             messagePageThread *thread) {
  m_stack = stack;
  m_area = area;
  m_contents = contents;
  m_column = column;
  m_emptyText = emptyText;
  m_emptyCaption = emptyCaption;
  m_failedCaption = failedCaption;
  m_thread = thread;

  m_title = new messageTitleWidget(column->spacing(), area);
  m_title->setGeometry(0, 0, 139, msgtimeline::kMarkHeight);
  m_title->raise();

  // "Retry" under the empty page's text, for a first page that failed.
  m_retry = new QPushButton(tr("Retry"), emptyText->parentWidget());
  m_retry->setObjectName(QStringLiteral("pushButton_retry"));
  m_retry->hide();
  if (auto *box = qobject_cast<QVBoxLayout *>(emptyText->parentWidget()->layout())) {
    const int at = box->indexOf(emptyText);
    box->insertWidget(at + 1, m_retry, 0, Qt::AlignHCenter);
  }
  connect(m_retry, &QPushButton::clicked, this, &messageListBase::updateData);

  // The notice under the list for a later page that failed.
  m_moreNotice = new QLabel(area->parentWidget());
  m_moreNotice->setObjectName(QStringLiteral("label_more"));
  m_moreNotice->setTextFormat(Qt::RichText);
  m_moreNotice->setAlignment(Qt::AlignCenter);
  m_moreNotice->setStyleSheet(QStringLiteral("QLabel{background:#FFF4E0;color:#8A6D3B;padding:4px}"));
  m_moreNotice->setText(
      QStringLiteral("%1 <a href=\"retry\">%2</a>")
          .arg(tr("More messages could not be loaded.").toHtmlEscaped(), tr("Retry").toHtmlEscaped()));
  m_moreNotice->hide();
  if (QLayout *l = area->parentWidget()->layout()) l->addWidget(m_moreNotice);
  connect(m_moreNotice, &QLabel::linkActivated, this, [this](const QString &link) {
    if (link == QLatin1String("retry")) updateData();
  });

  m_check = new QTimer(this);
  m_check->setSingleShot(true);
  m_check->setInterval(0);
  connect(m_check, &QTimer::timeout, this, &messageListBase::onContentsChanged);
  connect(m_thread, &QThread::finished, this, &messageListBase::onthreadFinidhed);
  connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &messageListBase::onValueChange);
  connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, this, &messageListBase::scheduleCheck);
}

QScrollBar *messageListBase::scrollBar() const { return m_area ? m_area->verticalScrollBar() : nullptr; }

bool messageListBase::morePageFailed() const { return m_moreNotice && !m_moreNotice->isHidden(); }

QList<messageDayGroup *> messageListBase::dayGroups() const {
  QList<messageDayGroup *> out;
  if (!m_column) return out;
  for (int i = 0; i < m_column->count(); ++i)
    if (auto *g = qobject_cast<messageDayGroup *>(m_column->itemAt(i)->widget())) out << g;
  return out;
}

QList<messageEntryBase *> messageListBase::entries() const {
  QList<messageEntryBase *> out;
  for (messageDayGroup *g : dayGroups()) out += g->entryWidgets();
  return out;
}

QDateTime messageLocalTime(double createTimeMs) {
  double ms = createTimeMs;
  if (!std::isfinite(ms) || ms < 0 || ms > 253402300799999.0) ms = 0;
  return QDateTime::fromMSecsSinceEpoch(qint64(ms));
}

QString messageListBase::dayOf(double createTimeMs) {
  return messageLocalTime(createTimeMs).toString(QStringLiteral("yyyy-MM-dd"));
}

void messageListBase::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  if (!m_loaded) {
    m_loaded = true;
    QTimer::singleShot(0, this, &messageListBase::loadData);
    return;
  }
  scheduleCheck();
}

void messageListBase::hideEvent(QHideEvent *event) {
  QWidget::hideEvent(event);
  // Nobody sees the entries of a hidden list.
  for (messageEntryBase *e : entries()) e->setSeen(false);
}

void messageListBase::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  scheduleCheck();
}

void messageListBase::scheduleCheck() {
  if (m_check && !m_check->isActive()) m_check->start();
}

void messageListBase::loadData() {
  if (!m_column || (m_thread && m_thread->isRunning())) return;
  while (m_column->count() > 1) {
    QLayoutItem *item = m_column->takeAt(0);
    if (QWidget *w = item->widget()) w->deleteLater();
    delete item;
  }
  m_stack->setCurrentIndex(0);
  m_total = 0;
  m_lastGroup = nullptr;
  m_fetchValue = m_fetchMax = m_prevFetchValue = m_prevFetchMax = 0;
  m_shown.clear();
  m_firstFailed = false;
  m_moreNotice->hide();
  m_retry->hide();
  m_thread->m_totalNum = -1;
  m_thread->m_page = 0;
  m_thread->m_getCount = 0;
  m_thread->m_exhausted = false;
  updateData();
}

void messageListBase::updateData() {
  if (!m_thread || m_thread->isRunning() || m_fetching) return;
  m_fetching = true;
  runBlocking(m_thread, this);
  m_fetching = false;
  // What the page changed (the range, the view's end) is looked at once the overlay went.
  scheduleCheck();
}

void messageListBase::onthreadFinidhed() {
  if (!m_thread) return;
  if (m_thread->m_lastResult != 0) {
    // Nothing was added. The page is asked for again by "Retry" or by reaching the end again.
    if (m_total == 0) {
      m_firstFailed = true;
      showEmptyPage(true);
    } else {
      m_fetchValue = m_prevFetchValue;
      m_fetchMax = m_prevFetchMax;
      m_moreNotice->show();
    }
    return;
  }
  m_firstFailed = false;
  m_moreNotice->hide();
  m_retry->hide();
  const int n = buildFetchedPage();
  // A page that shows nothing new (empty, or messages shown already) ends the paging: a
  // cloud that repeats itself under a large total would otherwise be asked for ever.
  if (n == 0) m_thread->m_exhausted = true;
  m_contents->updateGeometry();
  m_total += n;
  if (m_total == 0)
    showEmptyPage(false);
  else
    m_stack->setCurrentIndex(0);
  // The new entries are laid out later; each tells when it was, and the view is looked at
  // again then.
  for (messageEntryBase *e : entries())
    connect(e, &messageEntryBase::laidOut, this, &messageListBase::scheduleCheck, Qt::UniqueConnection);
  scheduleCheck();
}

void messageListBase::showEmptyPage(bool failed) {
  m_stack->setCurrentIndex(1);
  m_emptyText->setText(failed ? m_failedCaption.arg(camsData::getErrorCode(m_thread->m_lastResult)) : m_emptyCaption);
  m_retry->setVisible(failed);
}

void messageListBase::onValueChange() {
  QScrollBar *bar = scrollBar();
  if (!bar || !m_thread) return;
  const int value = bar->value(), maximum = bar->maximum();
  updateTitle(value);
  checkSeen();
  if (m_fetching) return;
  if (value + 15 >= maximum && !(value == 0 && maximum == 0) && m_fetchValue < value && m_fetchMax < maximum &&
      !m_thread->isRunning() && m_thread->hasMore() && isVisible()) {
    m_prevFetchValue = m_fetchValue;
    m_prevFetchMax = m_fetchMax;
    m_fetchValue = value;
    m_fetchMax = maximum;
    updateData();
  }
}

void messageListBase::onContentsChanged() {
  QScrollBar *bar = scrollBar();
  if (!bar || !m_thread) return;
  onValueChange();
  // A list whose messages do not fill the view cannot be scrolled to ask for more: the
  // next page comes by itself then. (The groups' wanted heights are known before layout.)
  int wanted = 0;
  for (messageDayGroup *g : dayGroups()) wanted += g->sizeHint().height();
  if (wanted <= m_area->viewport()->height() && m_total > 0 && m_thread->m_lastResult == 0 && m_thread->hasMore() &&
      !m_thread->isRunning() && !m_fetching && isVisible())
    updateData();
}

void messageListBase::updateTitle(int value) {
  if (!m_column || !m_title) return;
  const int n = m_column->count();
  for (int i = 0; i < n; ++i) {
    QLayoutItem *item = m_column->itemAt(i);
    const QRect g = item->geometry();
    const int t = g.top() - value, b = g.bottom() - value;
    if (b < 0) continue;
    if (t >= msgtimeline::kTitleReach) {
      m_title->updateData(0, QString(), QString());
      return;
    }
    auto *group = qobject_cast<messageDayGroup *>(item->widget());
    if (!group) continue;
    if (t >= 0) {
      m_title->updateData(t, QString(), group->dayText());
      return;
    }
    if (b >= msgtimeline::kTitleReach) {
      m_title->updateData(0, QString(), group->dayText());
      return;
    }
    auto *next = i + 1 < n ? qobject_cast<messageDayGroup *>(m_column->itemAt(i + 1)->widget()) : nullptr;
    m_title->updateData(b, group->dayText(), next ? next->dayText() : QString());
    return;
  }
}

void messageListBase::checkSeen() {
  if (!m_area || !m_contents) return;
  const bool shown = isVisible() && m_stack->currentIndex() == 0 && window() && !window()->isMinimized();
  const QRect view(0, scrollBar()->value(), m_area->viewport()->width(), m_area->viewport()->height());
  for (messageEntryBase *e : entries()) {
    bool seen = false;
    if (shown && e->isVisible() && e->parentWidget()->isVisible()) {
      const QRect r(e->mapTo(m_contents, QPoint(0, 0)), e->size());
      const QRect in = r.intersected(view);
      // Seen: at least half of it is in view (or it fills half the view).
      seen = !in.isEmpty() && (in.height() * 2 >= r.height() || in.height() * 2 >= view.height());
    }
    e->setSeen(seen);
  }
}
