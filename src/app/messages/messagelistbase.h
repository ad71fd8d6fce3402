// What the alarm and the system message lists share: the page thread that fetches one page
// per run, the entry that marks its message read a second after it was built, the day
// group with its timeline, and the list that groups pages by local day under a sticky day
// title and asks for the next page when the view reaches the end.
//
// Threads: everything runs on the GUI thread but a page thread's run() and a read thread's
// call. The list reads a page thread's members only after its finished() came (queued)
// and never starts it while it runs. A read thread is parentless and deletes itself when
// it ended; nobody reads its result.
#pragma once

#include <QFrame>
#include <QList>
#include <QString>
#include <QThread>
#include <QVBoxLayout>
#include <QWidget>

#include "core/hub/cloudcalls.h"

class QLabel;
class QScrollArea;
class QScrollBar;
class QStackedWidget;
class messageTitleWidget;
class QDateTime;

// A creation time of the cloud (milliseconds since the epoch) as local date and time; a
// time the calendar cannot hold is taken as the epoch.
QDateTime messageLocalTime(double createTimeMs);

// The paging state of a list: the page counter moves on before each call (a page that
// failed is not asked for again), the total is the first good page's, and no total takes
// the list past kMaxMessages messages.
class messagePageThread : public QThread {
  Q_OBJECT
 public:
  // The most messages one list shows; pages beyond them are never asked for.
  static constexpr int kMaxMessages = 2000;

  ~messagePageThread() override;

  int pageSize() const { return m_pageSize; }
  // The total the first good page reported; -1 until then.
  int m_totalNum = -1;
  // The number of the page asked for last.
  int m_page = 0;
  // Records the good pages brought.
  int m_getCount = 0;
  // Runs started (for tests).
  int m_runs = 0;

  // More pages to ask for.
  bool hasMore() const {
    return m_getCount < m_totalNum && m_getCount < kMaxMessages && m_page * m_pageSize < kMaxMessages;
  }
  // Empties the records of the last page (the list has built them).
  virtual void clearRecords() = 0;

 protected:
  messagePageThread(int pageSize, QObject *parent);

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

// One message of a list: a frame with a blue bar at its left edge while it is unread. An
// unread entry marks its message read one second after it was loaded and shows itself
// read from then on; the cloud's answer is not waited for.
class messageEntryBase : public QFrame {
  Q_OBJECT
 public:
  bool isRead() const { return m_read; }
  qint64 messageId() const { return m_msgID; }
  bool readTimerRunning() const { return checkVisableTimer != 0; }
  // Read calls this entry started.
  int readCalls() const { return m_readCalls; }

 protected:
  explicit messageEntryBase(QWidget *parent);
  // The message's id and read state (from the record); an unread one starts its read timer.
  void setMessage(qint64 id, bool read);
  virtual messageReadThread *makeReadThread(qint64 id) const = 0;
  void timerEvent(QTimerEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

  // The read timer's id, 0 when none runs.
  int checkVisableTimer = 0;
  bool m_read = false;
  bool m_repaint = false;
  qint64 m_msgID = 0;

 private:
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

// The list: a scroll area of day groups, the empty page, the sticky title and the page
// thread.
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
  bool isLoaded() const { return m_loaded; }
  // A page is being fetched (the overlay is up).
  bool isFetching() const { return m_fetching; }

 public slots:
  // Empties the list and fetches a page.
  void loadData();
  // Fetches one page behind the busy overlay.
  void updateData();

 protected:
  explicit messageListBase(QWidget *parent);
  // After setupUi: the form's parts and the page thread.
  void attach(QStackedWidget *stack, QScrollArea *area, QWidget *contents, QVBoxLayout *column,
              messagePageThread *thread);
  // Builds the page the thread fetched into groups (the derived list knows its records)
  // and returns how many records the page held.
  virtual int buildFetchedPage() = 0;
  // Logs the scroll bar before the next-page test (the alarm list does).
  virtual void logValueChange(int, int) {}
  // Logs the page about to be built (the system list does).
  virtual void logPageBuilt() {}

  // Puts records (in the page's order) into day groups: a run of one local day goes into
  // the last group when that group has the day, else into a new group above the spacer.
  template <class Info, class Group>
  void groupRecords(const QList<Info> &records);

  void showEvent(QShowEvent *event) override;

  // The local day of a creation time (milliseconds since the epoch), "yyyy-MM-dd".
  static QString dayOf(double createTimeMs);

  bool m_loaded = false;
  int m_total = 0;
  messageDayGroup *m_lastGroup = nullptr;
  int m_fetchValue = 0;
  int m_fetchMax = 0;

 protected slots:
  // The sticky title and the next-page test.
  void onValueChange();

 private slots:
  void onthreadFinidhed();

 private:
  void updateTitle(int value);

  messageTitleWidget *m_title = nullptr;
  messagePageThread *m_thread = nullptr;
  QStackedWidget *m_stack = nullptr;
  QScrollArea *m_area = nullptr;
  QWidget *m_contents = nullptr;
  QVBoxLayout *m_column = nullptr;
  bool m_fetching = false;
};

template <class Info, class Group>
void messageListBase::groupRecords(const QList<Info> &records) {
  QList<Info> pending;
  for (int i = 0; i < records.size(); ++i) {
    const QString day = dayOf(records[i].create_time);
    pending.append(records[i]);
    if (i + 1 < records.size() && dayOf(records[i + 1].create_time) == day) continue;
    if (m_lastGroup && m_lastGroup->dayText() == day) {
      static_cast<Group *>(m_lastGroup)->appendList(pending);
    } else {
      auto *group = new Group(day, pending, m_contents);
      m_column->insertWidget(m_column->count() - 1, group);
      m_lastGroup = group;
    }
    pending.clear();
  }
}
