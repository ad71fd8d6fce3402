// The message centre against the simulated cloud (local time pinned to Asia/Shanghai by the
// test's environment): alarm pages grouped by local day across pages and asked for once each
// as the view reaches the end, a failed page skipped for good, unread messages marked read
// a second after their entries were built, bad pages (markup, unknown kinds, pages longer or
// shorter than asked), system messages with their links, the sticky day title and the two
// windows.
#include <QAbstractButton>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>
#include <map>

#include "cloudworld.h"
#include "core/startup/appsettings.h"
#include "discovery/devbasicinfo.h"
#include "login/userinfoshow.h"
#include "messages/messagetitlewidget.h"
#include "messages/msgboxshow.h"
#include "messages/msglist.h"
#include "messages/msglistalarm.h"
#include "messages/msglistalarmdialog.h"
#include "messages/msglistsystem.h"
#include "shell/featureanswers.h"
#include "ui_msgboxbody.h"
#include "ui_msgboxbody2.h"
#include "ui_msgboxshow.h"
#include "ui_msglist.h"
#include "ui_msglistalarm.h"
#include "ui_msglistsystem.h"

namespace {

using cloudtest::jsonQuote;
using cloudtest::SimJson;

const std::string kAnn = "ann@orvane.test";
const std::string kBob = "bob@orvane.test";

double localMs(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0) {
  return double(QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime).toMSecsSinceEpoch());
}

std::string num(double v) { return QString::number(v, 'f', 0).toStdString(); }

class Messages : public cloudtest::CloudWorld {
 protected:
  void SetUp() override {
    CloudWorld::SetUp();
    addAccount(kAnn);
    addAccount(kBob);
    addDevice("CAM-1", kAnn, R"("like_name":"Porch")");
    addDevice("CAM-2", kAnn, R"("like_name":"Yard")");
  }
  // `count` alarms of CAM-1 every two hours back from 2024-03-12 05:00 local time: 3 on the
  // 12th, 12 on the 11th, 5 on the 10th for 20.
  void addDayAlarms(int count = 20, double firstId = 3000000001.0) {
    ok("cloud.add_alarms", "{\"device_id\":\"CAM-1\",\"count\":" + std::to_string(count) +
                               ",\"first_msg_id\":" + num(firstId) +
                               ",\"create_time\":" + num(localMs(2024, 3, 12, 5, 0)) + ",\"step_ms\":7200000}");
  }
  // Lets the posted layout and show events (and the list's checks that follow them) run.
  static void settle() {
    for (int i = 0; i < 4; ++i) {
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents();
    }
  }
  // Waits until the list ran `pages` page fetches and laid out what they brought.
  static bool waitLoaded(messageListBase *list, int pages = 1) {
    const bool done = apptest::waitFor([&] { return list->pageThread()->m_runs >= pages && !list->isFetching(); });
    settle();
    return done;
  }
  // Scrolls through the whole list until no page is left.
  static void scrollThrough(messageListBase *list) {
    QScrollBar *bar = list->scrollBar();
    for (int guard = 0; guard < 200; ++guard) {
      settle();
      if (bar->value() >= bar->maximum() && !list->pageThread()->hasMore()) break;
      bar->setValue(qMin(bar->maximum(), bar->value() + 60));
      ASSERT_TRUE(apptest::waitFor([&] { return !list->isFetching(); }));
      settle();
    }
  }
  std::vector<int> pagesAsked(const std::string &cmd) {
    std::vector<int> out;
    for (const SimJson &r : requests(cmd)) out.push_back(int(r["request.page"].integer()));
    return out;
  }
  std::map<std::string, int> readCalls(const std::string &cmd, const char *field) {
    std::map<std::string, int> out;
    for (const SimJson &r : requests(cmd)) ++out[r[std::string("request.body.") + field].str()];
    return out;
  }
};

TEST_F(Messages, AlarmPagesAreAskedOnceEachAndGroupedByLocalDayAcrossPages) {
  addDayAlarms();
  ASSERT_TRUE(signIn(kAnn));
  clearRequests();
  MsgList_alarm list(nullptr, &window);
  list.setGeometry(0, 0, 700, 420);
  window.show();
  ASSERT_TRUE(waitLoaded(&list));
  EXPECT_EQ(list.total(), 8);
  EXPECT_EQ(list.form()->stackedWidget->currentIndex(), 0);

  scrollThrough(&list);
  EXPECT_EQ(list.total(), 20);
  EXPECT_EQ(pagesAsked("GetPushList"), (std::vector<int>{1, 2, 3}));
  for (const SimJson &r : requests("GetPushList")) {
    EXPECT_EQ(r["request.body.device_id"].str(), "") << "every device of the account";
    EXPECT_EQ(r["request.page_size"].integer(), 8);
  }
  // One group per local day, the runs continued across the page breaks.
  QStringList days;
  QList<int> sizes;
  for (msgBoxBodyGroup2 *g : list.groups()) {
    days << g->dayText();
    sizes << g->entries().size();
  }
  EXPECT_EQ(days, (QStringList{"2024-03-12", "2024-03-11", "2024-03-10"}));
  EXPECT_EQ(sizes, (QList<int>{3, 12, 5}));
  EXPECT_EQ(list.groups().first()->entries().first()->form()->label_2->text(), QStringLiteral("05:00:00"));

  // Up and down again to the same end asks for nothing more.
  QScrollBar *bar = list.scrollBar();
  bar->setValue(0);
  bar->setValue(bar->maximum());
  QCoreApplication::processEvents();
  EXPECT_EQ(requests("GetPushList").size(), 3u);

  // Each message was marked read exactly once, with its full 64-bit id.
  ASSERT_TRUE(apptest::waitFor([&] { return requests("PushSetRead").size() >= 20u; }));
  const auto calls = readCalls("PushSetRead", "msg_id");
  EXPECT_EQ(calls.size(), 20u);
  for (const auto &c : calls) EXPECT_EQ(c.second, 1) << c.first;
  EXPECT_EQ(calls.count("3000000001"), 1u);
  for (messageEntryBase *e : list.entries()) EXPECT_TRUE(e->isRead());
}

// A second after its entry was built an unread message is marked read, in view or not, and
// shows read from then on, whatever the cloud answered; a message read already sends
// nothing.
TEST_F(Messages, UnreadMessagesAreMarkedReadASecondAfterTheirEntriesWereBuilt) {
  addDayAlarms(8);
  ok("cloud.add_alarms", R"({"device_id":"CAM-2","count":1,"first_msg_id":77,"is_read":1})");
  ASSERT_TRUE(signIn(kAnn));
  // The first read call is refused (it still reaches the cloud, so its id is on record).
  fault(R"({"server":"account","mode":"code","code":10,"execute":true,"cmd":"PushSetRead"})");
  clearRequests();
  MsgList_alarm list(nullptr, &window);
  list.setGeometry(0, 0, 700, 300);
  window.show();
  ASSERT_TRUE(waitLoaded(&list));
  ASSERT_EQ(list.total(), 8) << "the eight newest, one of them read already";
  ASSERT_TRUE(apptest::waitFor([&] { return requests("PushSetRead").size() >= 7u; }));
  settle();
  for (messageEntryBase *e : list.entries()) {
    EXPECT_TRUE(e->isRead()) << e->messageId() << ": read from now on, the refused one too";
    EXPECT_FALSE(e->readTimerRunning());
    EXPECT_EQ(e->readCalls(), e->messageId() == 77 ? 0 : 1) << e->messageId();
  }
  // Nothing more is sent later (a wait for something that does not happen).
  EXPECT_FALSE(apptest::waitFor([&] { return requests("PushSetRead").size() > 7u; }, 1500));
  EXPECT_EQ(readCalls("PushSetRead", "msg_id").count("77"), 0u) << "a message read already sends nothing";
}

// A page that fails adds nothing and is never asked for again: a failed first page leaves
// "No alarm message" and no more paging; after a failed second page the third is asked for
// once the view has grown and reached the end again, and pages 1 and 3 are shown.
TEST_F(Messages, AFailedPageIsSkippedForGood) {
  addDayAlarms();
  ASSERT_TRUE(signIn(kAnn));
  const std::string failOnce = R"({"server":"account","mode":"code","code":10,"execute":true,"cmd":"GetPushList"})";
  {
    fault(failOnce);
    clearRequests();
    MsgList_alarm list(nullptr, &window);
    list.setGeometry(0, 0, 700, 420);
    window.show();
    ASSERT_TRUE(waitLoaded(&list));
    EXPECT_EQ(list.form()->stackedWidget->currentIndex(), 1);
    EXPECT_EQ(list.form()->label_2->text(), MsgList_alarm::tr("No alarm message"));
    EXPECT_EQ(list.pageThread()->m_totalNum, -1);
    // Nothing more is asked for (a wait for something that does not happen).
    EXPECT_FALSE(apptest::waitFor([&] { return requests("GetPushList").size() > 1u; }, 1000));
    window.hide();
  }
  sim.call("cloud.clear_faults");
  clearRequests();
  MsgList_alarm list(nullptr, &window);
  list.setGeometry(0, 0, 700, 420);
  window.show();
  ASSERT_TRUE(waitLoaded(&list));
  fault(failOnce);
  QScrollBar *bar = list.scrollBar();
  bar->setValue(bar->maximum());
  ASSERT_TRUE(waitLoaded(&list, 2));
  EXPECT_EQ(list.total(), 8);
  EXPECT_EQ(list.form()->stackedWidget->currentIndex(), 0) << "the entries stay";
  // The same end again asks for nothing: neither the value nor the maximum grew.
  bar->setValue(0);
  bar->setValue(bar->maximum());
  settle();
  EXPECT_EQ(pagesAsked("GetPushList"), (std::vector<int>{1, 2}));
  // A lower view has a larger range: its end asks for the page after the failed one.
  list.setGeometry(0, 0, 700, 300);
  settle();
  bar->setValue(bar->maximum());
  ASSERT_TRUE(waitLoaded(&list, 3));
  EXPECT_EQ(pagesAsked("GetPushList"), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(list.total(), 12);
  QSet<qint64> ids;
  for (messageEntryBase *e : list.entries()) ids << e->messageId();
  for (int i = 0; i < 8; ++i) {
    EXPECT_TRUE(ids.contains(3000000001LL + i)) << "page 1: " << i;
    EXPECT_FALSE(ids.contains(3000000009LL + i)) << "page 2 is missing: " << i;
  }
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(ids.contains(3000000017LL + i)) << "page 3: " << i;
}

TEST_F(Messages, AnEmptyAccountShowsTheEmptyPages) {
  ASSERT_TRUE(signIn(kBob));
  MsgList page(&window);
  page.setGeometry(0, 0, 800, 500);
  window.show();
  ASSERT_TRUE(waitLoaded(page.alarmList()));
  EXPECT_EQ(page.alarmList()->form()->stackedWidget->currentIndex(), 1);
  EXPECT_EQ(page.alarmList()->form()->label_2->text(), MsgList_alarm::tr("No alarm message"));
  EXPECT_EQ(requests("GetSysPushList").size(), 0u) << "the system list loads when its tab is first chosen";
  page.form()->toolButton_2->click();
  ASSERT_TRUE(waitLoaded(page.systemList()));
  EXPECT_TRUE(page.form()->toolButton_2->isChecked());
  EXPECT_FALSE(page.form()->toolButton->isChecked());
  EXPECT_EQ(page.systemList()->form()->stackedWidget->currentIndex(), 1);
  EXPECT_EQ(page.systemList()->form()->label_2->text(), msgList_sysytem::tr("No system message"));
  EXPECT_EQ(requests("GetSysPushList").size(), 1u);
}

TEST_F(Messages, BadPagesGiveNoMarkupAndNoCrash) {
  ASSERT_TRUE(signIn(kAnn));
  auto element = [](const std::string &id, const std::string &title, int type, double t) {
    return "{\"msg_id\":" + id + ",\"device_id\":\"CAM-1\",\"msg_title\":" + jsonQuote(title) +
           ",\"create_time\":" + num(t) + ",\"is_read\":1,\"msg_type\":" + std::to_string(type) + "}";
  };
  const double t = localMs(2024, 3, 11, 12, 0);
  const std::string hostile = "<b>bold</b><img src=\"file:///etc/passwd\">";
  std::string twelve;
  for (int i = 0; i < 12; ++i) twelve += (i ? "," : "") + element(std::to_string(100 + i), "m", 1, t - i * 1000);
  struct Case {
    const char *what;
    std::string reply;
    int shown;
    QStringList titles;  // of the first entries, as shown
    QStringList kinds;
  } cases[] = {
      {"a twice-given id, markup, unknown kinds",
       "{\"code\":0,\"count\":3,\"body\":[" + element("3000000001", hostile, 7, t) + "," +
           element("3000000001", "again", 1, t - 1) + "," + element("4294967296", "sys", 99, t - 2) + "]}",
       3,
       {QString::fromStdString(hostile), QStringLiteral("again"), QStringLiteral("sys")},
       {msgboxBody2::tr("Other message"), msgboxBody2::tr("Motion detection"), msgboxBody2::tr("System message")}},
      {"a page longer than asked", "{\"code\":0,\"count\":12,\"body\":[" + twelve + "]}", 8, {"m"}, {}},
      {"a page shorter than its count says",
       "{\"code\":0,\"count\":20,\"body\":[" + element("9", "x", 2, t) + "]}",
       1,
       {"x"},
       {msgboxBody2::tr("Sound detection")}},
      {"a time the calendar cannot hold",
       "{\"code\":0,\"count\":1,\"body\":[" + element("5", "far", 1, 1e300) + "]}",
       1,
       {"far"},
       {}},
  };
  for (const Case &c : cases) {
    fault("{\"server\":\"account\",\"mode\":\"reply\",\"cmd\":\"GetPushList\",\"reply\":" + jsonQuote(c.reply) + "}");
    MsgList_alarm list(nullptr, &window);
    list.setGeometry(0, 0, 700, 2000);
    window.show();
    ASSERT_TRUE(waitLoaded(&list)) << c.what;
    EXPECT_EQ(list.total(), c.shown) << c.what;
    QList<msgboxBody2 *> entries;
    for (msgBoxBodyGroup2 *g : list.groups()) entries += g->entries();
    ASSERT_EQ(entries.size(), c.shown) << c.what;
    for (int i = 0; i < c.titles.size(); ++i) {
      EXPECT_EQ(entries[i]->form()->label->text(), c.titles[i]) << c.what;
      EXPECT_EQ(entries[i]->form()->label->textFormat(), Qt::PlainText) << c.what;
    }
    for (int i = 0; i < c.kinds.size(); ++i) EXPECT_EQ(entries[i]->form()->label_4->text(), c.kinds[i]) << c.what;
    window.hide();
    sim.call("cloud.clear_faults");
  }
}

// A list whose messages fit the view (scroll value and maximum both 0) never asks for a
// second page, however many the cloud says it holds.
TEST_F(Messages, AListThatFitsTheViewAsksForNoSecondPage) {
  ASSERT_TRUE(signIn(kAnn));
  const std::string one = "{\"msg_id\":77,\"device_id\":\"CAM-1\",\"msg_title\":\"again\",\"create_time\":" +
                          num(localMs(2024, 3, 11, 12, 0)) + ",\"is_read\":1,\"msg_type\":1}";
  struct Case {
    const char *what;
    std::string reply;
    int shown;
  } cases[] = {
      {"empty pages under a total of 1,000,000", R"({"code":0,"count":1000000,"body":[]})", 0},
      {"one message under 2^31-1", R"({"code":0,"count":2147483647,"body":[)" + one + "]}", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    sim.call("cloud.clear_faults");
    fault("{\"server\":\"account\",\"mode\":\"reply\",\"cmd\":\"GetPushList\",\"count\":-1,\"reply\":" +
          jsonQuote(c.reply) + "}");
    clearRequests();
    {
      MsgList_alarm list(nullptr, &window);
      list.setGeometry(0, 0, 700, 420);
      window.show();
      auto asked = [&] { return int(requests("GetPushList").size()); };
      ASSERT_TRUE(apptest::waitFor([&] { return asked() >= 1 && !list.isFetching(); }));
      settle();
      // Nothing more is asked for, however long one waits (short: shows nothing comes).
      EXPECT_FALSE(apptest::waitFor([&] { return asked() > 1; }, 1500)) << asked();
      EXPECT_EQ(list.total(), c.shown);
      EXPECT_EQ(list.scrollBar()->maximum(), 0);
    }
    window.hide();
  }
  sim.call("cloud.clear_faults");
}

TEST_F(Messages, DaysFollowLocalMidnightAndTheDialogListsOneDevice) {
  ok("cloud.add_alarms",
     "{\"device_id\":\"CAM-2\",\"count\":1,\"create_time\":" + num(localMs(2024, 3, 10, 23, 59, 59, 999)) + "}");
  ok("cloud.add_alarms",
     "{\"device_id\":\"CAM-2\",\"count\":1,\"create_time\":" + num(localMs(2024, 3, 11, 0, 0)) + "}");
  addDayAlarms(3);
  ASSERT_TRUE(signIn(kAnn));
  clearRequests();
  DevInf rec{};
  qstrncpy(rec.device_id, "CAM-2", sizeof rec.device_id);
  rec.get_type = 1;
  orvaDevice *device = hub->getDevice(rec);
  {
    MsgList_alarm_Dialog dialog(device, &window);
    dialog.show();
    ASSERT_TRUE(waitLoaded(dialog.list()));
    EXPECT_EQ(dialog.list()->total(), 2);
    QStringList days;
    for (msgBoxBodyGroup2 *g : static_cast<MsgList_alarm *>(dialog.list())->groups()) days << g->dayText();
    EXPECT_EQ(days, (QStringList{"2024-03-11", "2024-03-10"}));
    EXPECT_EQ(dialog.list()->geometry(), dialog.contentsRect());
    EXPECT_EQ(dialog.headWidget()->title(), MsgList_alarm_Dialog::tr("Alarm Message"));
  }
  hub->freeDevice(device);
  const auto asked = requests("GetPushList");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0]["request.body.device_id"].str(), "CAM-2");
}

TEST_F(Messages, SystemMessagesEscapeNamesAndTheirLinksOpenTheRightDialogs) {
  const std::string evilUser = "<a href=\"device(x)\">eve</a>";
  const std::string evilName = "<img src=x>Hall & \"Co\"";
  ok("cloud.add_sys_messages", "{\"user\":" + jsonQuote(kAnn) +
                                   ",\"device_id\":\"CAM-9\",\"from_user\":" + jsonQuote(kBob) +
                                   ",\"like_name\":\"Hall\",\"msg_type\":101,\"first_id\":2147483648}");
  ok("cloud.add_sys_messages",
     "{\"user\":" + jsonQuote(kAnn) + ",\"device_id\":\"CAM-8\",\"from_user\":" + jsonQuote(evilUser) +
         ",\"like_name\":" + jsonQuote(evilName) +
         ",\"msg_type\":102,\"first_id\":2147483650,\"create_time\":" + num(localMs(2024, 3, 1, 8, 0)) + "}");
  ok("cloud.add_sys_messages", "{\"user\":" + jsonQuote(kAnn) +
                                   ",\"device_id\":\"CAM-7\",\"from_user\":" + jsonQuote(kBob) +
                                   ",\"like_name\":\"Shed\",\"msg_type\":7,\"first_id\":12,\"is_read\":1," +
                                   "\"create_time\":" + num(localMs(2024, 2, 1, 8, 0)) + "}");
  ASSERT_TRUE(signIn(kAnn));
  clearRequests();
  msgList_sysytem list(&window);
  list.setGeometry(0, 0, 700, 600);
  window.show();
  ASSERT_TRUE(waitLoaded(&list));
  QList<msgboxBody *> entries;
  for (msgBoxBodyGroup *g : list.groups()) entries += g->entries();
  ASSERT_EQ(entries.size(), 3);

  struct Expect {
    std::string user, id, name;
    const char *sentence;
  } expect[] = {{kBob, "CAM-9", "Hall", "The user %1 has share the device %2 to you"},
                {evilUser, "CAM-8", evilName, "The user %1 has cancelled the share of device %2"},
                {kBob, "CAM-7", "Shed", "The user %1 has cancelled the share of device %2"}};
  for (int i = 0; i < 3; ++i) {
    msgboxBody *e = entries[i];
    const QString user = QString::fromStdString(expect[i].user), name = QString::fromStdString(expect[i].name);
    const QString id = QString::fromStdString(expect[i].id);
    EXPECT_EQ(e->form()->label->text(), name);
    EXPECT_EQ(e->form()->label->textFormat(), Qt::PlainText);
    QTextDocument doc;
    doc.setHtml(e->form()->label_3->text());
    EXPECT_EQ(doc.toPlainText(), QString::fromLatin1(expect[i].sentence).arg(user, name)) << "names shown as text";
    QSet<QString> targets;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
      for (auto it = b.begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().isAnchor()) targets << it.fragment().charFormat().anchorHref();
    EXPECT_EQ(targets, (QSet<QString>{"user(" + user + ")", "device(" + id + ")"})) << "two links, nothing more";
  }
  // Ids beyond 2^31 are marked read exactly; a message read already is not.
  ASSERT_TRUE(apptest::waitFor([&] { return requests("SysPushSetRead").size() >= 2u; }));
  const auto calls = readCalls("SysPushSetRead", "id");
  EXPECT_EQ(calls.count("2147483648"), 1u);
  EXPECT_EQ(calls.count("2147483650"), 1u);
  EXPECT_EQ(calls.count("12"), 0u);

  // A link whose name has a "u" opens the other account's information, any other the
  // device's; the entry's own values are used, whatever the link says.
  answerFeatureAsks();  // the program's answers open what the entry asks for
  msgboxBody *evil = entries[1];
  struct Link {
    const char *link;
    const char *opens;
  } links[] = {{"user(x)", "user"}, {"device(x)", "device"}, {"u", "user"}, {"device", "device"}, {"xyz", "device"}};
  for (const Link &l : links) {
    SCOPED_TRACE(l.link);
    QString opened;
    apptest::whenModal([&](QWidget *w) {
      if (qobject_cast<UserInfoShow *>(w)) opened = QStringLiteral("user");
      if (auto *info = qobject_cast<DevBasicInfo *>(w)) {
        QStringList texts;
        for (QLabel *t : info->findChildren<QLabel *>()) texts << t->text();
        for (QLineEdit *t : info->findChildren<QLineEdit *>()) texts << t->text();
        EXPECT_TRUE(texts.contains(QString::fromStdString(evilName))) << texts.join('|').toStdString();
        EXPECT_TRUE(texts.contains(QStringLiteral("CAM-8")));
        EXPECT_FALSE(texts.filter(QString::fromStdString(evilUser)).isEmpty()) << "shown as plain text";
        opened = QStringLiteral("device");
      }
      w->close();
    });
    emit evil->form()->label_3->linkActivated(QString::fromLatin1(l.link));
    EXPECT_EQ(opened, QString::fromLatin1(l.opens));
  }
  const auto infos = requests("UserInfo");
  ASSERT_FALSE(infos.empty());
  EXPECT_EQ(infos.back()["request.body.user_name"].str(), evilUser) << "the entry's own user, not the link's text";
}

TEST_F(Messages, TheDayTitleStaysOnTopAndIsPushedByTheNextDay) {
  addDayAlarms();
  ASSERT_TRUE(signIn(kAnn));
  MsgList_alarm list(nullptr, &window);
  list.setGeometry(0, 0, 700, 420);
  window.show();
  ASSERT_TRUE(waitLoaded(&list));
  scrollThrough(&list);
  const QList<msgBoxBodyGroup2 *> groups = list.groups();
  ASSERT_EQ(groups.size(), 3);
  const QRect g2 = groups[1]->geometry(), g3 = groups[2]->geometry();
  ASSERT_GT(g2.height(), 200);
  struct Case {
    const char *what;
    int value, offset;
    QString upper, lower;
  } cases[] = {
      {"the top group ends 30 pixels below the top", g2.top() - 30, 29, "2024-03-12", "2024-03-11"},
      {"a group starts at the top", g2.top(), 0, "", "2024-03-11"},
      {"the first group at the top", 0, 0, "", "2024-03-12"},
      {"a group covers the top", g2.top() + 50, 0, "", "2024-03-11"},
      {"a group ends 80 pixels below the top", g2.bottom() - 80, 80, "2024-03-11", "2024-03-10"},
      {"a group ends 81 pixels below the top", g2.bottom() - 81, 0, "", "2024-03-11"},
      {"the next group starts 40 pixels below the top", g3.top() - 40, 39, "2024-03-11", "2024-03-10"},
  };
  QScrollBar *bar = list.scrollBar();
  for (const Case &c : cases) {
    if (c.value < 0 || c.value > bar->maximum()) continue;
    bar->setValue(c.value);
    EXPECT_EQ(list.title()->offset(), c.offset) << c.what;
    EXPECT_EQ(list.title()->upperText(), c.upper) << c.what;
    EXPECT_EQ(list.title()->lowerText(), c.lower) << c.what;
  }
  // The title asks for a repaint only when something changed.
  const int changes = list.title()->changes();
  bar->setValue(g2.top() + 60);
  bar->setValue(g2.top() + 61);
  EXPECT_EQ(list.title()->changes(), changes + 1);
}

TEST_F(Messages, TheMessageCentreWindowFollowsTheLanguageAndIsMovedByItsTitleStrip) {
  ASSERT_TRUE(signIn(kBob));
  auto same = [](const QIcon &icon, const char *path) {
    return icon.pixmap(200, 40).toImage() == QPixmap(QString::fromLatin1(path)).toImage();
  };
  struct Case {
    const char *language;  // null: the key is absent
    const char *alarmOn, *systemOff, *alarmOff, *systemOn;
  } cases[] = {
      {nullptr, ":/images/45_50.png", ":/images/45_51.png", ":/images/45_48.png", ":/images/45_49.png"},
      {"Chinese_s", ":/images/45_50.png", ":/images/45_51.png", ":/images/45_48.png", ":/images/45_49.png"},
      {"English", ":/images/45_50_01.png", ":/images/45_51_01.png", ":/images/45_48_01.png", ":/images/45_49_01.png"},
  };
  for (const Case &c : cases) {
    {
      appSettings s;
      if (c.language)
        s.setValue(settingsKey::LanguageType, QString::fromLatin1(c.language));
      else
        s.remove(settingsKey::LanguageType);
    }
    msgboxshow box(&window);
    EXPECT_TRUE(same(box.form()->toolButton->icon(), c.alarmOn)) << c.language;
    EXPECT_TRUE(same(box.form()->toolButton_2->icon(), c.systemOff)) << c.language;
    box.form()->toolButton_2->click();
    EXPECT_EQ(box.form()->stackedWidget->currentWidget(), box.systemList());
    EXPECT_TRUE(same(box.form()->toolButton->icon(), c.alarmOff)) << c.language;
    EXPECT_TRUE(same(box.form()->toolButton_2->icon(), c.systemOn)) << c.language;
    box.form()->toolButton_2->click();
    EXPECT_TRUE(box.form()->toolButton_2->isChecked()) << "clicking the selected tab keeps it";
    box.form()->toolButton->click();
    EXPECT_EQ(box.form()->stackedWidget->currentWidget(), box.alarmList());
  }
  msgboxshow box(&window);
  box.show();
  // The close button's picture follows the pointer.
  QEvent enter(QEvent::Enter), leave(QEvent::Leave);
  QApplication::sendEvent(box.form()->toolButton_4, &enter);
  EXPECT_TRUE(same(box.form()->toolButton_4->icon(), ":/images/45_16.png"));
  QApplication::sendEvent(box.form()->toolButton_4, &leave);
  EXPECT_TRUE(same(box.form()->toolButton_4->icon(), ":/images/45_10.png"));
  // Rounded top corners, square bottom ones.
  const QRegion mask = box.mask();
  EXPECT_FALSE(mask.contains(QPoint(0, 0)));
  EXPECT_FALSE(mask.contains(QPoint(box.width() - 1, 0)));
  EXPECT_TRUE(mask.contains(QPoint(0, box.height() - 1)));
  EXPECT_TRUE(mask.contains(QPoint(box.width() - 1, box.height() - 1)));
  // A press below the strip does not drag; one on the strip does.
  apptest::mouse(&box, QEvent::MouseButtonPress, QPoint(300, 300), Qt::LeftButton, Qt::LeftButton);
  EXPECT_FALSE(box.isDragging());
  const QPoint start = box.pos();
  apptest::mouse(&box, QEvent::MouseButtonPress, QPoint(300, 10), Qt::LeftButton, Qt::LeftButton);
  EXPECT_TRUE(box.isDragging());
  QMouseEvent move(QEvent::MouseMove, QPoint(340, 30), box.mapToGlobal(QPoint(340, 30)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(&box, &move);
  EXPECT_EQ(box.pos(), start + QPoint(40, 20));
  box.form()->toolButton_4->click();
  EXPECT_FALSE(box.isVisible());
}

}  // namespace
