// The user centre against the simulated cloud with two accounts: device cards paged on
// scroll, collecting, sharing to an account (a public share is given up first), the share
// list and its cancel buttons, removals that reload the lists, what the second account
// sees, hostile names as plain text, and the window signed in and in local login.
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QFile>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <cstring>
#include <functional>

#include "apptestutil.h"
#include "core/hub/camsdata.h"
#include "testsupport.h"
#include "cloudworld.h"
#include "core/hub/orvadevice.h"
#include "core/kit/mymessagebox.h"
#include "login/personalinfo.h"
#include "shell/orvaheadwidget.h"
#include "shell/topmenu.h"
#include "ui_accountcfg.h"
#include "ui_myshareoutdevicelistdlg.h"
#include "ui_orvaheadwidget.h"
#include "ui_personalinfo.h"
#include "ui_sharelistrow.h"
#include "ui_topmenu.h"
#include "ui_userconfig_mycollectionbox.h"
#include "ui_userconfig_mydevicebox.h"
#include "ui_userconfig_sharetomebox.h"
#include "usercentre/accountcfg.h"
#include "usercentre/cardkit.h"
#include "usercentre/getdevicelistthread.h"
#include "usercentre/myshareoutdevicelistdlg.h"
#include "usercentre/myshares.h"
#include "usercentre/sharetootherbubble.h"
#include "usercentre/userconfig.h"
#include "usercentre/userconfig_mycollection.h"
#include "usercentre/userconfig_mydevice.h"
#include "usercentre/userconfig_sharetome.h"

namespace {

using cloudtest::jsonQuote;
using cloudtest::SimJson;

const std::string kAnn = "ann@orvane.test";
const std::string kBob = "bob@orvane.test";

// Answers what pops up while a card acts: the share bubble gets an account (or the
// square), each message box is answered with its "OK" (or "Cancel") and its text kept.
class Answers : public QObject {
 public:
  explicit Answers(QString account, bool confirm = true) : m_account(std::move(account)), m_confirm(confirm) {
    connect(&m_timer, &QTimer::timeout, this, &Answers::look);
    m_timer.start(5);
  }
  QStringList boxes;
  int bubbles = 0;
  // The account is typed even when it is the square's value.
  bool typed = false;

 private:
  void look() {
    for (QWidget *w : QApplication::topLevelWidgets()) {
      auto *bubble = qobject_cast<shareToOtherBubble *>(w);
      if (!bubble || !bubble->isVisible()) continue;
      ++bubbles;
      if (m_account == QLatin1String("xxxx") && !typed) {
        bubble->squareButton()->click();
      } else {
        bubble->accountLine()->setText(m_account);
        emit bubble->accountLine()->returnPressed();
      }
      return;
    }
    auto *box = qobject_cast<myMessageBox *>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    boxes << box->text();
    QAbstractButton *ok = box->button(QMessageBox::Ok), *cancel = box->button(QMessageBox::Cancel);
    if (!m_confirm && cancel)
      cancel->click();
    else if (ok)
      ok->click();
    else
      box->close();
  }
  QString m_account;
  bool m_confirm;
  QTimer m_timer;
};

class UserCentre : public cloudtest::CloudWorld {
 protected:
  void SetUp() override {
    CloudWorld::SetUp();
    addAccount(kAnn, "secret12", "Ann");
    addAccount(kBob, "secret12", "Bob");
  }
  static bool waitLoaded(deviceCardPage *page, int pages = 1) {
    const bool done = apptest::waitFor([&] { return page->pageRequests() >= pages && !page->isFetching(); });
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    return done;
  }
  // Scrolls to the end until the pager has nothing more to bring.
  static void scrollThrough(deviceCardPage *page, QScrollArea *area) {
    QScrollBar *bar = area->verticalScrollBar();
    for (int guard = 0; guard < 50 && page->pager()->hasMore(); ++guard) {
      bar->setValue(bar->maximum());
      ASSERT_TRUE(apptest::waitFor([&] { return !page->isFetching(); }));
      for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    }
  }
  std::vector<int> pagesAsked(int kind) {
    std::vector<int> out;
    for (const SimJson &r : requests("UserDeviceList"))
      if (r["request.body.get_type"].integer() == kind) out.push_back(int(r["request.page"].integer()));
    return out;
  }
  std::vector<std::string> shareCalls() {
    std::vector<std::string> out;
    for (const SimJson &r : requests("UserDeviceShare")) {
      const SimJson &s = r["request.body.shares"].at(0);
      out.push_back(s["user_name"].str() + ":" + s["action"].str());
    }
    return out;
  }
};

TEST_F(UserCentre, TwentyFiveDevicesPageInOnScrollOnceEach) {
  for (int i = 0; i < 25; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "CAM-%02d", i);
    addDevice(id, kAnn);
  }
  ASSERT_TRUE(signIn(kAnn));
  clearRequests();
  Userconfig page(&window);
  page.setGeometry(0, 0, 800, 560);
  window.show();
  UserConfig_myDevice *mine = page.myDevices();
  ASSERT_TRUE(waitLoaded(mine));
  EXPECT_EQ(mine->boxes().size(), getDeviceListThread::kPageSize);
  auto *area = mine->findChild<QScrollArea *>();
  ASSERT_NE(area, nullptr);
  scrollThrough(mine, area);
  EXPECT_EQ(mine->boxes().size(), 25);
  QSet<QString> ids;
  for (UserConfig_myDeviceBox *b : mine->boxes()) ids << b->device()->m_devID;
  EXPECT_EQ(ids.size(), 25) << "no device twice";
  // At the end, more scrolling asks for nothing.
  area->verticalScrollBar()->setValue(0);
  area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
  QCoreApplication::processEvents();
  EXPECT_EQ(pagesAsked(1), (std::vector<int>{1, 2, 3}));
}

// A cloud whose total is larger than what it gives never keeps the device pages asking: the
// device cards ask only when scrolled to the end (a page that fits the view is all there
// is), and the my-shares page, which fetches every page itself, stops at the page that
// brings no new device.
TEST_F(UserCentre, AHostileTotalEndsThePagingAtThePageThatBringsNothingNew) {
  ASSERT_TRUE(signIn(kAnn));
  const std::string one = R"({"device_id":"DUP-1","like_name":"again","owner_name":"ann@orvane.test","online":1,)"
                          R"("share_type":2,"get_type":1,"channel_num":1,"device_type":1})";
  struct Case {
    const char *what;
    std::string reply;
    int pages[2];  // asked for, all told: by the device cards, by the my-shares page
    int shown;
  } replies[] = {
      {"empty pages under a total of 1,000,000", R"({"code":0,"count":1000000,"body":[]})", {1, 1}, 0},
      {"one record again and again under 2^31-1", R"({"code":0,"count":2147483647,"body":[)" + one + "]}", {1, 2}, 1},
  };
  for (const Case &c : replies) {
    for (int place = 0; place < 2; ++place) {
      SCOPED_TRACE(std::string(c.what) + (place ? " (my shares)" : " (my devices)"));
      sim.call("cloud.clear_faults");
      fault("{\"server\":\"account\",\"mode\":\"reply\",\"cmd\":\"UserDeviceList\",\"count\":-1,\"reply\":" +
            jsonQuote(c.reply) + "}");
      clearRequests();
      std::unique_ptr<QWidget> page;
      std::function<int()> shown;
      if (place == 0) {
        auto *mine = new UserConfig_myDevice(&window);
        page.reset(mine);
        shown = [mine] { return int(mine->boxes().size()); };
      } else {
        auto *shares = new userConfig_shareConfig_myShare(&window);
        page.reset(shares);
        shown = [shares] { return int(shares->boxes().size()); };
      }
      page->setGeometry(0, 0, 800, 560);
      window.show();
      page->show();
      auto asked = [&] { return int(requests("UserDeviceList").size()); };
      const int pages = c.pages[place];
      ASSERT_TRUE(apptest::waitFor([&] { return asked() >= pages && !QApplication::activeModalWidget(); }));
      // Nothing more is asked for, however long one waits (short: shows nothing comes).
      EXPECT_FALSE(apptest::waitFor([&] { return asked() > pages; }, 1500)) << asked();
      EXPECT_EQ(asked(), pages);
      EXPECT_EQ(shown(), c.shown);
      page.reset();
      window.hide();
    }
  }
  sim.call("cloud.clear_faults");
}

TEST_F(UserCentre, AnEmptyAccountShowsEmptyPagesAndHostileNamesStayText) {
  const std::string evil = "<b>bold</b><img src=x><a href='x'>link</a>";
  addDevice("CAM-9", kBob, "\"like_name\":" + jsonQuote(evil));
  ASSERT_TRUE(signIn(kAnn));
  {
    Userconfig page(&window);
    page.setGeometry(0, 0, 800, 560);
    window.show();
    ASSERT_TRUE(waitLoaded(page.myDevices()));
    EXPECT_TRUE(page.myDevices()->boxes().isEmpty());
    EXPECT_EQ(page.myDevices()->pager()->lastError, 0);
    window.hide();
  }
  ok("cloud.share", R"({"device_id":"CAM-9","user":")" + kAnn + "\"}");
  userConfig_shareconfig_shareTome shared(&window);
  shared.setGeometry(0, 0, 800, 560);
  window.show();
  ASSERT_TRUE(waitLoaded(&shared));
  ASSERT_EQ(shared.boxes().size(), 1);
  int named = 0;
  for (QLabel *l : shared.boxes().first()->findChildren<QLabel *>()) {
    if (!l->text().contains(QLatin1String("<b>"))) continue;
    ++named;
    EXPECT_EQ(l->textFormat(), Qt::PlainText) << l->objectName().toStdString();
    // Cut to the card's width, never clipped: the start as written, then "…".
    const QString full = QString::fromStdString(evil);
    EXPECT_EQ(l->property("fullText").toString(), full);
    EXPECT_TRUE(l->text() == full || (l->text().endsWith(QChar(0x2026)) && full.startsWith(l->text().chopped(1))))
        << l->text().toStdString();
    EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->contentsRect().width());
  }
  EXPECT_EQ(named, 1) << "the nickname is shown once, as written";
}

TEST_F(UserCentre, CollectingSendsActiveOneThenZeroAndFillsTheCollection) {
  addDevice("CAM-1", kAnn, R"("like_name":"Porch")");
  ASSERT_TRUE(signIn(kAnn));
  clearRequests();
  UserConfig_myDevice mine(&window);
  mine.setGeometry(0, 0, 800, 560);
  window.show();
  ASSERT_TRUE(waitLoaded(&mine));
  ASSERT_EQ(mine.boxes().size(), 1);
  UserConfig_myDeviceBox *box = mine.boxes().first();
  EXPECT_FALSE(box->isLiked());
  box->form()->toolButton->click();
  EXPECT_TRUE(box->isLiked());
  {
    UserConfig_myCollection collection(&window);
    collection.setGeometry(0, 0, 800, 560);
    collection.show();
    ASSERT_TRUE(waitLoaded(&collection));
    ASSERT_EQ(collection.boxes().size(), 1);
    EXPECT_EQ(collection.boxes().first()->device()->m_devID, QStringLiteral("CAM-1"));
  }
  box->form()->toolButton->click();
  EXPECT_FALSE(box->isLiked());
  std::vector<std::string> actives;
  for (const SimJson &r : requests("UserSetLike")) {
    EXPECT_EQ(r["request.body.device_id"].str(), "CAM-1");
    actives.push_back(r["request.body.active"].str());
  }
  EXPECT_EQ(actives, (std::vector<std::string>{"1", "0"}));

  // A refused call leaves the star as it was.
  fault(R"({"server":"account","mode":"code","code":10,"cmd":"UserSetLike"})");
  box->form()->toolButton->click();
  EXPECT_FALSE(box->isLiked());
}

TEST_F(UserCentre, SharingToAnAccountGivesUpThePublicShareFirstAndTheOtherAccountSeesIt) {
  addDevice("CAM-1", kAnn, R"("like_name":"Porch","public":true)");
  ASSERT_TRUE(signIn(kAnn));
  clearRequests();
  {
    UserConfig_myDevice mine(&window);
    mine.setGeometry(0, 0, 800, 560);
    window.show();
    ASSERT_TRUE(waitLoaded(&mine));
    ASSERT_EQ(mine.boxes().size(), 1);
    UserConfig_myDeviceBox *box = mine.boxes().first();
    EXPECT_EQ(box->device()->m_shareType, 1);
    {
      Answers answers(QString::fromStdString(kBob));
      box->onButtonClicked(UserConfig_myDeviceBox::ShareAction);
      EXPECT_EQ(answers.bubbles, 1);
      ASSERT_EQ(answers.boxes.size(), 2) << answers.boxes.join('|').toStdString();
      EXPECT_TRUE(answers.boxes[0].contains(QLatin1String("public share")));
      EXPECT_EQ(answers.boxes[1], orvaDevice::tr("Successful share equipment"));
    }
    EXPECT_EQ(shareCalls(), (std::vector<std::string>{"xxxx:2", kBob + ":1"}));
    EXPECT_EQ(box->device()->m_shareType, 2);

    // Said no to giving up the square: nothing is sent.
    ok("cloud.add_device", R"({"device_id":"CAM-1","public":true})");
    box->device()->m_shareType = 1;
    clearRequests();
    {
      Answers no(QStringLiteral("carl@orvane.test"), false);
      box->onButtonClicked(UserConfig_myDeviceBox::ShareAction);
      EXPECT_TRUE(shareCalls().empty());
    }
    // The share to an account the cloud does not know fails after the public share was
    // given up: nothing more is sent.
    {
      Answers yes(QStringLiteral("nobody@orvane.test"));
      box->onButtonClicked(UserConfig_myDeviceBox::ShareAction);
      ASSERT_EQ(yes.boxes.size(), 2) << yes.boxes.join('|').toStdString();
      EXPECT_TRUE(yes.boxes[1].startsWith(QLatin1String("Faile to share equipment")));
    }
    EXPECT_EQ(shareCalls(), (std::vector<std::string>{"xxxx:2", "nobody@orvane.test:1"}));
    EXPECT_EQ(box->device()->m_shareType, 2);
    window.hide();
  }
  ASSERT_TRUE(signIn(kBob));
  userConfig_shareconfig_shareTome shared(&window);
  shared.setGeometry(0, 0, 800, 560);
  window.show();
  ASSERT_TRUE(waitLoaded(&shared));
  ASSERT_EQ(shared.boxes().size(), 1);
  EXPECT_EQ(shared.boxes().first()->device()->m_devID, QStringLiteral("CAM-1"));

  // Bob removes it: the list reloads empty.
  clearRequests();
  Answers yes(QString{});
  shared.boxes().first()->form()->toolButton->click();
  EXPECT_EQ(requests("UserDeviceShareDel").size(), 1u);
  ASSERT_TRUE(waitLoaded(&shared, 2));
  EXPECT_TRUE(shared.boxes().isEmpty());
  EXPECT_EQ(sim.call("cloud.device", R"({"device_id":"CAM-1"})")["device.shares"].size(), 0u);
}

// What the My Device card sends from the share bubble: an account exactly as typed, blanks
// and all; the square button publishes at once; only the square's value typed as an
// account is asked about first.
TEST_F(UserCentre, TheShareBubbleHandsOnWhatWasTypedAndAsksOnlyATypedSquare) {
  addDevice("CAM-1", kAnn, R"("like_name":"Porch")");
  ASSERT_TRUE(signIn(kAnn));
  UserConfig_myDevice mine(&window);
  mine.setGeometry(0, 0, 800, 560);
  window.show();
  ASSERT_TRUE(waitLoaded(&mine));
  ASSERT_EQ(mine.boxes().size(), 1);
  UserConfig_myDeviceBox *box = mine.boxes().first();
  const QString question =
      shareToOtherBubble::tr("Share this device to the video square? Everyone can watch it there.");
  const std::string blanks = "  " + kBob + " ";
  struct Case {
    const char *name;
    QString answer;
    bool typed, confirm;
    std::vector<std::string> sent;
    bool asked;
  } cases[] = {
      {"blanks around an account", QString::fromStdString(blanks), true, true, {blanks + ":1"}, false},
      {"the square's value typed, not confirmed", QStringLiteral("xxxx"), true, false, {}, true},
      {"the square's value typed, confirmed", QStringLiteral("xxxx"), true, true, {"xxxx:1"}, true},
      {"the square's value typed with blanks", QStringLiteral(" xxxx "), true, true, {" xxxx :1"}, false},
      {"the square button, nothing confirmed", QStringLiteral("xxxx"), false, false, {"xxxx:1"}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ok("cloud.add_device", R"({"device_id":"CAM-1","public":false})");
    box->device()->m_shareType = 0;
    clearRequests();
    {
      Answers answers(c.answer, c.confirm);
      answers.typed = c.typed;
      box->onButtonClicked(UserConfig_myDeviceBox::ShareAction);
      EXPECT_EQ(answers.bubbles, 1);
      EXPECT_EQ(!answers.boxes.isEmpty() && answers.boxes.first() == question, c.asked)
          << answers.boxes.join('|').toStdString();
    }
    EXPECT_EQ(shareCalls(), c.sent);
  }
}

// The bubble alone: what exec() returns and what it writes into the caller's string.
TEST(ShareBubble, AnswersWhatTheUserGaveOrNothing) {
  struct Case {
    const char *name;
    QString line;     // typed into the account line
    bool square;      // then the square button (else Return in the line)
    int boxAnswer;    // the question's answer, 0 when none may come
    int result;       // exec's
    QString written;  // the caller's string afterwards
  } cases[] = {
      {"an account", QStringLiteral("bob@orvane.test"), false, 0, 1, QStringLiteral("bob@orvane.test")},
      {"blanks kept", QStringLiteral(" bob@orvane.test  "), false, 0, 1, QStringLiteral(" bob@orvane.test  ")},
      {"the square button over a typed account", QStringLiteral("bob@orvane.test"), true, 0, 1, QStringLiteral("xxxx")},
      {"the square's value typed, OK", QStringLiteral("xxxx"), false, QMessageBox::Ok, 1, QStringLiteral("xxxx")},
      {"the square's value typed, Cancel", QStringLiteral("xxxx"), false, QMessageBox::Cancel, -1,
       QStringLiteral("before")},
      {"the square's value and a blank", QStringLiteral("xxxx "), false, 0, 1, QStringLiteral("xxxx ")},
      {"the square's value in another case", QStringLiteral("XXXX"), false, 0, 1, QStringLiteral("XXXX")},
  };
  QWidget owner;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QString answer = QStringLiteral("before");
    shareToOtherBubble bubble(answer, &owner);
    EXPECT_EQ(bubble.accountLine()->text(), QStringLiteral("before")) << "the line starts with the string";
    QStringList asked;
    QTimer::singleShot(0, &bubble, [&] {
      bubble.accountLine()->setText(c.line);
      if (c.boxAnswer)
        apptest::whenModal([&](QWidget *w) {
          auto *box = qobject_cast<QMessageBox *>(w);
          ASSERT_NE(box, nullptr);
          asked << box->text();
          box->button(QMessageBox::StandardButton(c.boxAnswer))->click();
        });
      if (c.square)
        bubble.squareButton()->click();
      else
        emit bubble.accountLine()->returnPressed();
    });
    EXPECT_EQ(bubble.exec(QPoint(400, 300)), c.result);
    EXPECT_EQ(answer, c.written);
    EXPECT_EQ(asked.size(), c.boxAnswer ? 1 : 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no other box";
  }

  // Return in an empty line keeps the bubble waiting; a dismissal writes nothing.
  QString answer = QStringLiteral("before");
  shareToOtherBubble bubble(answer, &owner);
  bool stillOpen = false;
  QTimer::singleShot(0, &bubble, [&] {
    bubble.accountLine()->clear();
    emit bubble.accountLine()->returnPressed();
    QTimer::singleShot(0, &bubble, [&] {
      stillOpen = bubble.isVisible();
      bubble.hide();
    });
  });
  EXPECT_EQ(bubble.exec(QPoint(400, 300)), -1);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(answer, QStringLiteral("before"));
}

// The share list shows every recipient unquoted; a cancel sends the row's account, or the
// public square's "xxxx" when the dialog was opened for a public share, and takes that row
// out.
TEST_F(UserCentre, TheShareListShowsEveryEntryUnquotedAndCancelsRows) {
  const std::string quoted = "o\"brien@orvane.test";
  addAccount(quoted);
  addDevice("CAM-1", kAnn, R"("public":true)");
  for (const std::string &u : {kBob, quoted})
    ok("cloud.share", "{\"device_id\":\"CAM-1\",\"user\":" + jsonQuote(u) + "}");
  ASSERT_TRUE(signIn(kAnn));
  {
    MyShareOutDeviceListDlg dialog(QStringLiteral("CAM-1"), 2, &window);
    dialog.show();
    ASSERT_TRUE(apptest::waitFor([&] { return dialog.loads() >= 1 && dialog.rows().size() == 3; }));
    QStringList users;
    for (auto *row : dialog.rows()) users << row->user();
    EXPECT_EQ(users, (QStringList{"0", QString::fromStdString(kBob), QString::fromStdString(quoted)}));
    EXPECT_EQ(dialog.rows().first()->form()->label->text(),
              userConfig_shareConfig_myShareBox_listBox::tr("Public Share"));
    clearRequests();
    emit dialog.rows()[1]->needDelete();
    ASSERT_TRUE(apptest::waitFor([&] { return dialog.rows().size() == 2; }));
    EXPECT_EQ(shareCalls(), (std::vector<std::string>{kBob + ":2"}));
    EXPECT_EQ(dialog.rows().last()->user(), QString::fromStdString(quoted)) << "the others keep their order";
  }
  MyShareOutDeviceListDlg dialog(QStringLiteral("CAM-1"), 1, &window);
  dialog.show();
  ASSERT_TRUE(apptest::waitFor([&] { return dialog.loads() >= 1 && dialog.rows().size() == 2; }));
  clearRequests();
  emit dialog.rows()[1]->needDelete();
  ASSERT_TRUE(apptest::waitFor([&] { return dialog.rows().size() == 1; }));
  EXPECT_EQ(shareCalls(), (std::vector<std::string>{"xxxx:2"}));
  EXPECT_EQ(dialog.rows().first()->user(), QStringLiteral("0"));
}

// Long account names in the share list: kept whole and cancelled by their whole name (two
// names that begin alike are two shares); a name longer than an entry holds is shown cut,
// marked, and never sent back.
TEST_F(UserCentre, ShareListNamesAreWholeOrMarkedAndNeverSentCut) {
  const std::string sixty = std::string(48, 'a') + "@orvane.test";
  const std::string twin = std::string(48, 'a') + "@orvane.tesu";  // the same first 59 bytes
  const std::string huge = std::string(140, 'h') + "@orvane.test";
  for (const std::string &u : {sixty, twin, huge}) addAccount(u);
  addDevice("CAM-1", kAnn);
  for (const std::string &u : {sixty, twin, huge})
    ok("cloud.share", "{\"device_id\":\"CAM-1\",\"user\":" + jsonQuote(u) + "}");
  ASSERT_TRUE(signIn(kAnn));
  MyShareOutDeviceListDlg dialog(QStringLiteral("CAM-1"), 2, &window);
  dialog.show();
  ASSERT_TRUE(apptest::waitFor([&] { return dialog.loads() >= 1 && dialog.rows().size() == 3; }));
  struct Row {
    std::string user;
    bool cut;
  } want[] = {{sixty, false}, {twin, false}, {huge.substr(0, 127), true}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    auto *row = dialog.rows()[i];
    EXPECT_EQ(row->user().toStdString(), want[i].user);
    EXPECT_EQ(row->isCut(), want[i].cut);
    EXPECT_EQ(row->form()->toolButton->isEnabled(), !want[i].cut);
    EXPECT_EQ(row->form()->label->text().endsWith(QChar(0x2026)), want[i].cut);
  }
  auto shares = [&] {
    std::vector<std::string> out;
    const SimJson list = sim.call("cloud.device", R"({"device_id":"CAM-1"})")["device.shares"];
    for (size_t i = 0; i < list.size(); ++i) out.push_back(list.at(i).str());
    return out;
  };
  clearRequests();
  Answers yes(QString{});
  emit dialog.rows()[2]->needDelete();  // the cut one: nothing goes out
  emit dialog.rows()[1]->needDelete();
  ASSERT_TRUE(apptest::waitFor([&] { return dialog.rows().size() == 2; }));
  EXPECT_EQ(shareCalls(), (std::vector<std::string>{twin + ":2"}));
  EXPECT_EQ(shares(), (std::vector<std::string>{sixty, huge}));
  emit dialog.rows()[0]->needDelete();
  ASSERT_TRUE(apptest::waitFor([&] { return dialog.rows().size() == 1; }));
  EXPECT_EQ(shareCalls(), (std::vector<std::string>{twin + ":2", sixty + ":2"}));
  EXPECT_EQ(shares(), (std::vector<std::string>{huge}));
  EXPECT_TRUE(yes.boxes.isEmpty()) << yes.boxes.join('|').toStdString();
}

// The card's details panel and toolbar are built though nothing shows them: the panel
// lists a privately shared device's recipients and cancels one, the public switch makes the
// device public; the toolbar tells its clicks and the pointer's comings and goings.
TEST_F(UserCentre, TheCardsHiddenPanelListsCancelsAndSwitchesThePublicShare) {
  addDevice("CAM-1", kAnn);
  ok("cloud.share", "{\"device_id\":\"CAM-1\",\"user\":" + jsonQuote(kBob) + "}");
  ASSERT_TRUE(signIn(kAnn));
  DevInf rec{};
  std::strcpy(rec.device_id, "CAM-1");
  rec.share_type = 2;
  rec.get_type = 1;
  rec.online = 1;
  UserConfig_myDeviceBox card(hub->getDevice(rec), &window);  // holds this use
  window.show();
  card.show();
  Ui::UserConfig_myDeviceBox *f = card.form();
  EXPECT_FALSE(f->frame_3->isVisible());
  EXPECT_TRUE(f->radioButton->isChecked());
  EXPECT_FALSE(card.isShareListLoaded());
  f->toolButton_3->click();
  EXPECT_TRUE(f->frame_3->isVisible());
  QList<userConfig_shareConfig_myShareBox_listBox *> rows =
      f->frame_4->findChildren<userConfig_shareConfig_myShareBox_listBox *>();
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0]->user(), QString::fromStdString(kBob));
  clearRequests();
  emit rows[0]->needDelete();
  EXPECT_EQ(shareCalls(), (std::vector<std::string>{kBob + ":2"}));
  EXPECT_EQ(f->verticalLayout_4->count(), 0);
  f->toolButton_4->click();
  EXPECT_TRUE(card.isPublicOn());
  EXPECT_FALSE(f->frame_4->isVisibleTo(&card));
  EXPECT_EQ(shareCalls(), (std::vector<std::string>{kBob + ":2", "xxxx:1"}));
  f->toolButton_3->click();
  EXPECT_FALSE(f->frame_3->isVisible());

  userconfig_mydevicebox_toolbar *bar = card.hoverToolbar();
  QSignalSpy clicks(bar, &userconfig_mydevicebox_toolbar::buttonClicked);
  QSignalSpy crossings(bar, &userconfig_mydevicebox_toolbar::mouseEnterLeave);
  QEvent enter(QEvent::Enter), leave(QEvent::Leave);
  QApplication::sendEvent(bar, &enter);
  EXPECT_TRUE(bar->mouseInside);
  EXPECT_EQ(bar->x(), 0);
  QApplication::sendEvent(bar, &leave);
  EXPECT_EQ(bar->x(), card.width() - f->label->width() - 20);
  ASSERT_EQ(crossings.size(), 2);
  EXPECT_TRUE(crossings[0][0].toBool());
  EXPECT_FALSE(crossings[1][0].toBool());
  // Clicked with the pointer gone: the click is told, then (a while later) that it left.
  QObject::disconnect(bar, &userconfig_mydevicebox_toolbar::buttonClicked, &card, nullptr);
  bar->button(3)->click();
  ASSERT_EQ(clicks.size(), 1);
  EXPECT_EQ(clicks[0][0].toInt(), 3);
  ASSERT_TRUE(crossings.wait(orvatest::kHangMs));
  EXPECT_FALSE(crossings.last()[0].toBool());
}

TEST_F(UserCentre, RemovingADeviceReloadsTheList) {
  addDevice("CAM-1", kAnn);
  addDevice("CAM-2", kAnn);
  ASSERT_TRUE(signIn(kAnn));
  UserConfig_myDevice mine(&window);
  mine.setGeometry(0, 0, 800, 560);
  window.show();
  ASSERT_TRUE(waitLoaded(&mine));
  ASSERT_EQ(mine.boxes().size(), 2);
  const QString gone = mine.boxes().first()->device()->m_devID;
  clearRequests();
  {
    Answers no(QString{}, false);
    mine.boxes().first()->onButtonClicked(UserConfig_myDeviceBox::RemoveAction);
  }
  EXPECT_TRUE(requests("UserDeviceDel").empty()) << "cancelled";
  {
    Answers yes(QString{});
    mine.boxes().first()->onButtonClicked(UserConfig_myDeviceBox::RemoveAction);
  }
  ASSERT_EQ(requests("UserDeviceDel").size(), 1u);
  ASSERT_TRUE(waitLoaded(&mine, 2));
  ASSERT_EQ(mine.boxes().size(), 1);
  EXPECT_NE(mine.boxes().first()->device()->m_devID, gone);
}

TEST_F(UserCentre, APasswordChangeSignsTheNextCommandWithTheNewPassword) {
  addDevice("CAM-1", kAnn);
  ASSERT_TRUE(signIn(kAnn));
  AccountCFg page(&window);
  page.setGeometry(0, 0, 800, 560);
  window.show();
  ASSERT_TRUE(apptest::waitFor([&] { return page.isLoaded(); }));
  clearRequests();
  auto change = [&](const QString &old, const QString &fresh, const QString &again) {
    page.form()->lineEdit_5->setText(old);
    page.form()->lineEdit_3->setText(fresh);
    page.form()->lineEdit_4->setText(again);
    Answers answers(QString{});
    page.form()->pushButton->click();
    return answers.boxes.value(0);
  };
  EXPECT_EQ(change("wrong", "fresh789", "fresh789"), AccountCFg::tr("Incorrect password"));
  EXPECT_EQ(change("secret12", "fresh789", "other"), AccountCFg::tr("The two passwords do not match"));
  EXPECT_TRUE(requests("UserEdit").empty());
  EXPECT_EQ(change("secret12", "fresh789", "fresh789"), AccountCFg::tr("Success"));
  ASSERT_EQ(requests("UserEdit").size(), 1u);
  EXPECT_EQ(sim.call("cloud.account", "{\"user\":" + jsonQuote(kAnn) + "}").str("password"), "fresh789");
  // The fields keep what was typed; the old password is now the new one.
  EXPECT_EQ(page.form()->lineEdit_5->text(), QStringLiteral("secret12"));
  EXPECT_EQ(page.form()->lineEdit_3->text(), QStringLiteral("fresh789"));
  EXPECT_EQ(change("secret12", "again456", "again456"), AccountCFg::tr("Incorrect password"));
  EXPECT_EQ(requests("UserEdit").size(), 1u);
  // The next command goes through (signed with the new password).
  UserConfig_myDevice mine(&window);
  mine.setGeometry(0, 0, 800, 560);
  mine.show();
  ASSERT_TRUE(waitLoaded(&mine));
  EXPECT_EQ(mine.pager()->lastError, 0);
  EXPECT_EQ(mine.boxes().size(), 1);
}

// A chosen file goes to the cloud whole as Base64; one that is no picture leaves the
// built-in picture as the avatar; a file that is gone sends nothing.
TEST_F(UserCentre, TheAvatarFileGoesToTheCloudAndAFileThatIsNoPictureShowsTheDefault) {
  ASSERT_TRUE(signIn(kAnn));
  QTemporaryDir dir;
  const QString picture = dir.filePath(QStringLiteral("me.png")), junk = dir.filePath(QStringLiteral("me.jpg"));
  QImage red(40, 30, QImage::Format_RGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(picture));
  {
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A picture's signature and then nothing of a picture: the cloud takes it.
    f.write(QByteArray("\x89PNG\r\n\x1a\n", 8) + "not a picture");
  }
  AccountCFg page(&window);
  page.setGeometry(0, 0, 800, 560);
  window.show();
  Answers answers(QString{});
  struct Case {
    const char *what;
    QString path;
    bool sent;
    QString shown;  // the picture the avatar is made of afterwards
  } cases[] = {
      {"a picture", picture, true, picture},
      {"a file that is no picture", junk, true, QStringLiteral(":/images/10_26.png")},
      {"a file that is gone", dir.filePath(QStringLiteral("gone.png")), false, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    clearRequests();
    answers.boxes.clear();
    QSignalSpy updated(hub.get(), &camsData::userImageUpdate);
    EXPECT_EQ(page.uploadAvatar(c.path), c.sent);
    EXPECT_TRUE(answers.boxes.isEmpty()) << answers.boxes.join('|').toStdString();
    const auto sent = requests("UserSetPhoto");
    ASSERT_EQ(sent.size(), c.sent ? 1u : 0u);
    EXPECT_EQ(updated.count(), c.sent ? 1 : 0);
    if (!c.sent) continue;
    QFile f(c.path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(sent[0]["request.body.photo_str"].str(), f.readAll().toBase64().toStdString());
    const QImage avatar = hub->getUserImage().toImage();
    hub->onUserSetImage(QPixmap(c.shown));
    EXPECT_EQ(avatar, hub->getUserImage().toImage());
  }
}

// The cards show a device's location text as it stands, "unknowAddress" for none (the
// shared-to-me card keeps it hidden); a later report replaces the collection card's line,
// an empty one clears it.
TEST_F(UserCentre, CardsShowTheLocationTextAsItStands) {
  ASSERT_TRUE(signIn(kAnn));
  struct Case {
    const char *locationText;
    QString collection;  // the collection card's location line
  } cases[] = {
      {"Guangdong.Shenzhen", QStringLiteral("Guangdong.Shenzhen")},
      {"114.06,22.54", QStringLiteral("114.06,22.54")},
      {"", UserConfig_myCollectionBox::tr("unknowAddress")},
  };
  DevInf rec{};
  std::strcpy(rec.device_id, "CAM-LOC");
  std::strcpy(rec.like_name, "Porch");
  std::strcpy(rec.owner_name, "bob@orvane.test");
  rec.get_type = 2;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.locationText);
    const QString text = QString::fromUtf8(c.locationText);
    orvaDevice *device = hub->getDevice(rec);
    device->m_locationStr = text;
    UserConfig_myCollectionBox collected(device, &window);  // holds this use
    EXPECT_EQ(collected.form()->label_3->property("fullText").toString(), c.collection);
    userConfig_shareConfig_shareToMeBox shared(hub->getDevice(rec), &window);
    shared.show();
    EXPECT_FALSE(shared.form()->label_4->isVisible());
    EXPECT_EQ(shared.form()->label_4->property("fullText").toString(), c.collection);
    EXPECT_EQ(shared.form()->label_5->property("fullText").toString(), QStringLiteral("bob@orvane.test"));
    device->m_locationStr = QStringLiteral("Shanghai");
    emit device->locationStrUpdated();
    EXPECT_EQ(collected.form()->label_3->property("fullText").toString(), QStringLiteral("Shanghai"));
    device->m_locationStr.clear();
    emit device->locationStrUpdated();
    EXPECT_TRUE(collected.form()->label_3->property("fullText").toString().isEmpty());
  }
}

TEST_F(UserCentre, ANicknameChangeReachesTheCloudAndTheTitleOrKeepsTheOldName) {
  ASSERT_TRUE(signIn(kAnn));
  orvaHeadWidget title(camsData::m_currentData, &window);
  personalinfo personal(camsData::m_currentData, nullptr);  // the personal information window shows it too
  AccountCFg page(&window);
  page.setGeometry(0, 0, 800, 560);
  window.show();
  ASSERT_TRUE(apptest::waitFor([&] { return page.isLoaded(); }));
  EXPECT_EQ(title.form()->toolButton_user->text(), QStringLiteral("Ann"));
  struct Case {
    const char *what;
    QString typed;
    bool accept;
    const char *fault;  // the cloud's answer to the change, when not success
    QString shown;      // the name then shown by the page, the title and the hub
    const char *box;    // the message the user sees, if any
    size_t requests;    // UserSetLikeName requests sent
  } cases[] = {
      {"accepted, not ASCII", QStringLiteral("Ann Müller 安"), true, nullptr, QStringLiteral("Ann Müller 安"), nullptr,
       1},
      {"refused by the cloud", QStringLiteral("Refused"), true,
       R"({"server":"account","mode":"code","code":2,"cmd":"UserSetLikeName"})", QStringLiteral("Ann Müller 安"),
       "Failed", 1},
      {"cancelled", QStringLiteral("Never sent"), false, nullptr, QStringLiteral("Ann Müller 安"), nullptr, 0},
      {"markup stays text", QStringLiteral("<b>Ann</b>"), true, nullptr, QStringLiteral("<b>Ann</b>"), nullptr, 1},
  };
  for (const Case &c : cases) {
    clearRequests();
    if (c.fault) fault(c.fault);
    QString prefilled, box;
    apptest::whenModal([&](QWidget *w) {
      auto *input = qobject_cast<myInputDialog *>(w);
      ASSERT_NE(input, nullptr) << c.what;
      prefilled = input->textValue();
      input->setTextValue(c.typed);
      if (!c.accept) {
        input->reject();
        return;
      }
      apptest::whenModal(
          [&](QWidget *m) {
            if (auto *b = qobject_cast<myMessageBox *>(m)) {
              box = b->text();
              b->button(QMessageBox::Ok)->click();
            }
          },
          input);
      input->accept();
    });
    const QString before = hub->getLikeName();
    page.form()->toolButton_2->click();
    EXPECT_EQ(prefilled, before) << c.what << ": the box starts from the current name";
    if (c.box) {
      ASSERT_TRUE(apptest::waitFor([&] { return !box.isEmpty(); })) << c.what;
      EXPECT_EQ(box, AccountCFg::tr(c.box)) << c.what;
    }
    const std::vector<SimJson> sent = requests("UserSetLikeName");
    ASSERT_EQ(sent.size(), c.requests) << c.what;
    if (!sent.empty() && !c.fault) {  // a faulted request is answered before it is read
      EXPECT_EQ(sent[0]["request.body.like_name"].str(), c.typed.toStdString()) << c.what;
    }
    EXPECT_EQ(sim.call("cloud.account", "{\"user\":" + jsonQuote(kAnn) + "}").str("account.like_name"),
              c.shown.toStdString())
        << c.what;
    EXPECT_EQ(page.form()->label->text(), c.shown) << c.what;
    EXPECT_EQ(page.form()->label->textFormat(), Qt::PlainText) << c.what;
    EXPECT_EQ(title.form()->toolButton_user->text(), c.shown) << c.what;
    EXPECT_EQ(hub->getLikeName(), c.shown) << c.what;
  }
  // The personal information window changes it the same way; a refusal keeps the name.
  struct Personal {
    QString typed;
    const char *fault;
    QString shown;
    const char *box;
  } personalCases[] = {
      {QStringLiteral("<i>Anna</i>"), nullptr, QStringLiteral("<i>Anna</i>"), nullptr},
      {QStringLiteral("Refused"), R"({"server":"account","mode":"code","code":2,"cmd":"UserSetLikeName"})",
       QStringLiteral("<i>Anna</i>"), "Modify the alias failure!"},
  };
  for (const Personal &c : personalCases) {
    if (c.fault) fault(c.fault);
    QString box;
    apptest::whenModal([&](QWidget *w) {
      auto *input = qobject_cast<myInputDialog *>(w);
      ASSERT_NE(input, nullptr);
      input->setTextValue(c.typed);
      apptest::whenModal(
          [&](QWidget *m) {
            if (auto *b = qobject_cast<myMessageBox *>(m)) {
              box = b->text();
              b->button(QMessageBox::Ok)->click();
            }
          },
          input);
      input->accept();
    });
    personal.form()->toolButton_5->click();
    if (c.box) {
      ASSERT_TRUE(apptest::waitFor([&] { return !box.isEmpty(); })) << c.box;
      EXPECT_EQ(box, personalinfo::tr(c.box));
    }
    EXPECT_EQ(sim.call("cloud.account", "{\"user\":" + jsonQuote(kAnn) + "}").str("account.like_name"),
              c.shown.toStdString());
    EXPECT_EQ(personal.form()->label->text(), c.shown);
    EXPECT_EQ(personal.form()->label->textFormat(), Qt::PlainText) << "a name is shown as written";
    EXPECT_EQ(title.form()->toolButton_user->text(), c.shown);
  }
  // A new sign-in reads the name back from the cloud.
  ASSERT_TRUE(signIn(kAnn));
  EXPECT_EQ(hub->getLikeName(), QStringLiteral("<i>Anna</i>"));
}

TEST_F(UserCentre, TheWindowSignedInAndInLocalLogin) {
  struct Case {
    const char *name;
    bool signedIn;
    bool startOnDevices;
    int firstPage;
  } cases[] = {
      {"signed in, from the menu", true, false, topMenu::AccountPage},
      {"signed in, from the devices entry", true, true, topMenu::DeviceConfigPage},
      {"local login", false, false, topMenu::AboutPage},
      {"local login, from the devices entry", false, true, topMenu::AboutPage},
  };
  addDevice("CAM-1", kAnn);
  for (const Case &c : cases) {
    if (c.signedIn) {
      ASSERT_TRUE(signIn(kAnn));
    } else {
      hub.reset();
      hub = std::make_unique<camsData>(nullptr);
    }
    topMenu menu(c.startOnDevices, &window);
    menu.setGeometry(0, 0, 1000, 640);
    window.show();
    EXPECT_EQ(menu.currentPage(), c.firstPage) << c.name;
    EXPECT_TRUE(menu.buttons()->button(c.firstPage)->isChecked()) << c.name;
    for (int id : {topMenu::AccountPage, topMenu::DeviceConfigPage, topMenu::MessagesPage})
      EXPECT_EQ(menu.buttons()->button(id)->isEnabled(), c.signedIn) << c.name << " " << id;
    for (int id : {topMenu::PicturesPage, topMenu::RecordingsPage, topMenu::AboutPage}) {
      EXPECT_TRUE(menu.buttons()->button(id)->isEnabled()) << c.name << " " << id;
      menu.buttons()->button(id)->click();
      EXPECT_EQ(menu.currentPage(), id) << c.name;
    }
    window.hide();
  }
}

}  // namespace
