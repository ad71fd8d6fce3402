/*
 * Implements the shared list machinery. The first show queues loadData, which clears the column
 * and calls updateData to run the page thread behind the busy overlay. The thread's finished
 * signal reaches onthreadFinidhed, which builds the page through buildFetchedPage and reruns
 * onValueChange. That slot moves the sticky title and calls updateData again near the end of the
 * view while hasMore holds.
 */
#include "messages/messagelistbase.h"
#include "core/kit/applog.h"

#include <QDateTime>
#include <QDebug>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <cmath>

#include "core/hub/apptimeouts.h"
#include "core/kit/waiting.h"
#include "messages/messagetitlewidget.h"

// ---- messagePageThread ----

messagePageThread::messagePageThread(int pageSize, QObject *parent) : QThread(parent), m_pageSize(pageSize) {}

// Blocks until run() has returned, so the thread object is never destroyed while it still runs.
messagePageThread::~messagePageThread() { wait(); }

// ---- messageEntryBase ----

messageEntryBase::messageEntryBase(QWidget *parent) : QFrame(parent) {}

void messageEntryBase::setMessage(qint64 id, bool read) {
  m_msgID = id;
  m_read = read;
  // A timer id of 0 means no timer runs, so repeated calls start at most one timer, and a message
  // already read starts none.
  if (!m_read && checkVisableTimer == 0) checkVisableTimer = startTimer(orva::app::messageReadMs(), Qt::CoarseTimer);
}

void messageEntryBase::timerEvent(QTimerEvent *event) {
  if (checkVisableTimer == 0 || event->timerId() != checkVisableTimer) return;
  ++m_readCalls;
  // Parentless and low priority; it deletes itself, and its result is not read.
  messageReadThread *t = makeReadThread(m_msgID);
  connect(t, &QThread::finished, t, &QObject::deleteLater);
  t->start(QThread::LowPriority);
  // The entry shows itself read at once, before the cloud answers; the timer is killed and its id
  // cleared, so it causes only one read call.
  m_read = true;
  m_repaint = true;
  update();
  killTimer(checkVisableTimer);
  checkVisableTimer = 0;
}

void messageEntryBase::paintEvent(QPaintEvent *event) {
  QFrame::paintEvent(event);
  QPainter p(this);
  // While unread, the blue bar is drawn on every paint; the first paint after the read covers it
  // in light grey and clears m_repaint.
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
                             messagePageThread *thread) {
  // Until this has run, loadData, updateData and the scroll slot do nothing. The title's parent is
  // the scroll area, not the scrolled contents, so it stays in place while they move.
  m_stack = stack;
  m_area = area;
  m_contents = contents;
  m_column = column;
  m_thread = thread;
  m_title = new messageTitleWidget(column->spacing(), area);
  m_title->setGeometry(0, 0, 139, msgtimeline::kMarkHeight);
  m_title->raise();
  connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &messageListBase::onValueChange);
  connect(m_thread, &QThread::finished, this, &messageListBase::onthreadFinidhed);
}

QScrollBar *messageListBase::scrollBar() const { return m_area ? m_area->verticalScrollBar() : nullptr; }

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
  // Example: NaN, -1 or any value past the bound gives 0, the epoch; 1.9 is truncated to 1 ms.
  if (!std::isfinite(ms) || ms < 0 || ms > 253402300799999.0) ms = 0;
  return QDateTime::fromMSecsSinceEpoch(qint64(ms));
}

QString messageListBase::dayOf(double createTimeMs) {
  return messageLocalTime(createTimeMs).toString(QStringLiteral("yyyy-MM-dd"));
}

void messageListBase::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  if (m_loaded) return;
  m_loaded = true;
  // Only the first show loads; the zero-delay timer runs loadData after showEvent has returned.
  QTimer::singleShot(0, this, &messageListBase::loadData);
}

void messageListBase::loadData() {
  if (!m_column) return;
  // Every item but the last one, the spacer, is removed, and its widget is deleted from the event
  // loop. Clearing the total and the last group makes the next page start new groups.
  while (m_column->count() > 1) {
    QLayoutItem *item = m_column->takeAt(0);
    if (QWidget *w = item->widget()) w->deleteLater();
    delete item;
  }
  m_stack->setCurrentIndex(0);
  m_total = 0;
  m_lastGroup = nullptr;
  updateData();
}

void messageListBase::updateData() {
  if (!m_thread || m_thread->isRunning() || m_fetching) return;
  // m_fetching stays true for the whole runBlocking call, so any call that reaches here or the
  // next-page test before it returns does nothing.
  m_fetching = true;
  runBlocking(m_thread, this);
  m_fetching = false;
}

void messageListBase::onthreadFinidhed() {
  if (!m_thread) return;
  logPageBuilt();
  // The page is built and the contents asked to relayout before the position is tested again; the
  // records are cleared last. A total of 0 shows the empty page, index 1.
  const int n = buildFetchedPage();
  m_contents->updateGeometry();
  m_total += n;
  m_stack->setCurrentIndex(m_total == 0 ? 1 : 0);
  onValueChange();
  m_thread->clearRecords();
}

void messageListBase::onValueChange() {
  QScrollBar *bar = scrollBar();
  if (!bar || !m_thread) return;
  const int value = bar->value(), maximum = bar->maximum();
  updateTitle(value);
  logValueChange(value, maximum);
  // Example: value 985 of maximum 1000 passes 985 + 15 >= 1000 and both are stored, so the next
  // fetch needs a value and a maximum past these. A bar at 0 of 0 never fetches.
  if (value + 15 >= maximum && !(value == 0 && maximum == 0) && m_fetchValue < value && m_fetchMax < maximum &&
      !m_thread->isRunning() && !m_fetching && m_thread->hasMore()) {
    m_fetchValue = value;
    m_fetchMax = maximum;
    updateData();
  }
}

void messageListBase::updateTitle(int value) {
  // Takes the first item whose bottom is at or below the view's top. Example: value 500 and a
  // group at 450..520 give t -50 and b 20, so the title gets offset 20, this day above and the
  // next group's day below. A top at 81 or more shows no title.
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
