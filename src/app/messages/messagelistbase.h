// What the alarm and the system message lists share: the page thread that fetches one page
// per run, the entry that is marked read once the user has seen it, the day group with its
// timeline, and the list that groups pages by local day under a sticky day title and asks
// for the next page when the view reaches the end.
//
// Threads: everything runs on the GUI thread but a page thread's run() and a read thread's
// call. The list reads a page thread's members only after its finished() came (queued)
// and never starts it while it runs. A read thread is parentless; it deletes itself when
// it ended, and its result reaches the entry only while the entry still exists.
#pragma once

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QThread>
#include <QVBoxLayout>
#include <QWidget>

#include "core/hub/cloudcalls.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QScrollBar;
class QStackedWidget;
class QTimer;
class messageTitleWidget;
class QDateTime;

// A creation time of the cloud (milliseconds since the epoch) as local date and time; a
// time the calendar cannot hold is taken as the epoch.
QDateTime messageLocalTime(double createTimeMs);

// One run fetches the page after the last good one; the counters move only when a page
// came, so a failed page is asked for again by the next run. The cloud's total does not
// keep the paging going alone: a good page that shows nothing new ends it (the list says
// so after building it), and no total takes it past kMaxMessages messages.
class messagePageThread : public QThread {
  Q_OBJECT
 public:
  // The most messages one list shows; pages beyond them are never asked for.
  static constexpr int kMaxMessages = 2000;

  ~messagePageThread() override;

  int pageSize() const { return m_pageSize; }
  // The total the first good page reported; -1 until then.
  int m_totalNum = -1;
  // Pages fetched with success (the next run asks for m_page + 1).
  int m_page = 0;
  // Records the good pages brought.
  int m_getCount = 0;
  // The code of the last run: 0 when its page came.
  int m_lastResult = 0;
  // A good page without records (or, as the list found, without a message not shown
  // already): the cloud has nothing more, whatever its total said.
  bool m_exhausted = false;
  // Runs started (for tests: a page is never fetched twice).
  int m_runs = 0;

  // More pages to ask for.
  bool hasMore() const {
    return !m_exhausted && m_totalNum >= 0 && m_getCount < qMin(m_totalNum, kMaxMessages) &&
           m_page * m_pageSize < kMaxMessages;
  }

 protected:
  messagePageThread(int pageSize, QObject *parent);
  void run() final;
  // Fetches page `page` into the derived records (kept empty on failure) and returns the
  // cloud's code; *total and *count receive the block's header on success.
  virtual int fetch(int page, int *total, int *count) = 0;
  virtual void clearRecords() = 0;

 private:
  int m_pageSize;
};

// The one-call thread that marks one message read (see the derived read threads): the
// creator fills the message id (64-bit, as the records and the call have it).
class messageReadThread : public cloudCommandThread {
 public:
  using cloudCommandThread::cloudCommandThread;
  qint64 messageId() const { return m_id; }
  qint64 m_id = 0;
  int result = -1;
};

// One message of a list: a frame with a blue bar at its left edge while it is unread. Once
// it has stayed in view (of a shown list) for a second, it asks the cloud to mark it read,
// and shows itself read only when the cloud accepted.
class messageEntryBase : public QFrame {
  Q_OBJECT
 public:
  bool isRead() const { return m_read; }
  qint64 messageId() const { return m_id; }
  bool readTimerRunning() const { return m_readTimer != 0; }
  bool readInFlight() const { return m_inFlight; }
  // Read calls this entry started.
  int readCalls() const { return m_readCalls; }
  // The list says whether the entry is in view now.
  void setSeen(bool seen);
  bool isSeen() const { return m_seen; }

 signals:
  // The entry became read (the cloud accepted) or a read call failed.
  void readFinished(bool ok);
  // The entry was shown, moved or resized: what is in view may have changed.
  void laidOut();

 protected:
  explicit messageEntryBase(QWidget *parent);
  // The message's id and read state (from the record).
  void setMessage(qint64 id, bool read);
  virtual messageReadThread *makeReadThread(qint64 id) const = 0;
  void timerEvent(QTimerEvent *event) override;
  void paintEvent(QPaintEvent *event) override;
  void showEvent(QShowEvent *event) override;
  void moveEvent(QMoveEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  // When the entry was seen the first time (pictures load then).
  virtual void firstSeen() {}

  int m_readTimer = 0;
  bool m_read = false;
  bool m_repaint = false;
  qint64 m_id = 0;

 private:
  void readDone(bool ok);

  bool m_seen = false;
  bool m_everSeen = false;
  bool m_inFlight = false;
  // A failed call is tried again only after the entry left the view and came back.
  bool m_waitUnseen = false;
  int m_readCalls = 0;
};

// One local day: the timeline gutter and a column of entries.
class messageDayGroup : public QWidget {
  Q_OBJECT
 public:
  const QString &dayText() const { return m_day; }
  const QList<messageEntryBase *> &entryWidgets() const { return m_entryWidgets; }

 protected:
  messageDayGroup(const QString &day, QWidget *parent);
  void paintEvent(QPaintEvent *event) override;
  // Adds an entry at the end of the column (the form's layout given by the derived group).
  void addEntry(messageEntryBase *entry, QVBoxLayout *column);

  QString m_day;

 private:
  QList<messageEntryBase *> m_entryWidgets;
};

// The list: a scroll area of day groups, the empty (or failed) page, the sticky title, a
// notice with "Retry" when a later page failed, and the page thread.
class messageListBase : public QWidget {
  Q_OBJECT
 public:
  ~messageListBase() override;

  messageTitleWidget *title() const { return m_title; }
  messagePageThread *pageThread() const { return m_thread; }
  // Entries shown.
  int total() const { return m_total; }
  QList<messageDayGroup *> dayGroups() const;
  QList<messageEntryBase *> entries() const;
  QScrollBar *scrollBar() const;
  // The first page failed: the empty page says so and offers "Retry".
  bool firstPageFailed() const { return m_firstFailed; }
  // A later page failed: the notice under the list offers "Retry".
  bool morePageFailed() const;
  QPushButton *retryButton() const { return m_retry; }
  QLabel *moreNotice() const { return m_moreNotice; }
  bool isLoaded() const { return m_loaded; }
  // A page is being fetched (the overlay is up).
  bool isFetching() const { return m_fetching; }

 public slots:
  // Empties the list and fetches the first page.
  void loadData();
  // Fetches one page behind the busy overlay.
  void updateData();
  // The sticky title, the next-page test and which entries are in view.
  void onValueChange();

 protected:
  explicit messageListBase(QWidget *parent);
  // After setupUi: the form's parts, the texts of the empty page and the page thread.
  void attach(QStackedWidget *stack, QScrollArea *area, QWidget *contents, QVBoxLayout *column, QLabel *emptyText,
              const QString &emptyCaption, const QString &failedCaption, messagePageThread *thread);
  // Builds the fetched page into groups (the derived list knows its records) and returns
  // how many entries it added.
  virtual int buildFetchedPage() = 0;

  // Puts records (in the page's order) into day groups: a run of one local day goes into
  // the last group when that group has the day, else into a new group above the spacer.
  // Records whose id is shown already are skipped. Returns the records added.
  template <class Info, class Group>
  int groupRecords(const QList<Info> &records);

  void showEvent(QShowEvent *event) override;
  void hideEvent(QHideEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

  // The local day of a creation time (milliseconds since the epoch), "yyyy-MM-dd".
  static QString dayOf(double createTimeMs);

  bool m_loaded = false;
  int m_total = 0;
  messageDayGroup *m_lastGroup = nullptr;
  int m_fetchValue = 0;
  int m_fetchMax = 0;

 private slots:
  void onthreadFinidhed();
  // Soon (once the layouts settled): the title, what is in view, and the next page.
  void scheduleCheck();
  void onContentsChanged();

 private:
  void updateTitle(int value);
  void checkSeen();
  void showEmptyPage(bool failed);

  messageTitleWidget *m_title = nullptr;
  messagePageThread *m_thread = nullptr;
  QStackedWidget *m_stack = nullptr;
  QScrollArea *m_area = nullptr;
  QWidget *m_contents = nullptr;
  QVBoxLayout *m_column = nullptr;
  QLabel *m_emptyText = nullptr;
  QPushButton *m_retry = nullptr;
  QLabel *m_moreNotice = nullptr;
  QString m_emptyCaption, m_failedCaption;
  bool m_firstFailed = false;
  bool m_fetching = false;
  // Where the fetch marks stood before the last scroll-triggered fetch (put back when it failed).
  int m_prevFetchValue = 0, m_prevFetchMax = 0;
  QSet<qint64> m_shown;
  QTimer *m_check = nullptr;
};

template <class Info, class Group>
int messageListBase::groupRecords(const QList<Info> &records) {
  int added = 0;
  QList<Info> pending;
  QString day;
  auto flush = [&] {
    if (pending.isEmpty()) return;
    if (m_lastGroup && m_lastGroup->dayText() == day) {
      static_cast<Group *>(m_lastGroup)->appendList(pending);
    } else {
      auto *group = new Group(day, pending, m_contents);
      m_column->insertWidget(m_column->count() - 1, group);
      m_lastGroup = group;
    }
    added += pending.size();
    pending.clear();
  };
  for (const Info &info : records) {
    if (m_shown.contains(info.messageId())) continue;
    m_shown.insert(info.messageId());
    const QString d = dayOf(info.create_time);
    if (!pending.isEmpty() && d != day) flush();
    day = d;
    pending.append(info);
  }
  flush();
  return added;
}
