// Discovery: the owner masking and the search card, the request chunks of the cloud
// look-ups and the look-up workers against the simulated cloud, the LAN search page against
// simulated devices of the LAN peer namespace (hostile answers among them), the device
// information dialogs and the manual adding page. The LAN pages under a flood and the
// page's scroll bar are in lanpages_test.cpp.
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegExp>
#include <QSignalSpy>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstring>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

#include "apptestutil.h"
#include "core/hub/camsdata.h"
#include "core/hub/devicethreads.h"
#include "core/hub/globaldata.h"
#include "core/hub/orvadevice.h"
#include "core/kit/textfit.h"
#include "core/startup/myhintwindlg.h"
#include "discovery/adddevice.h"
#include "discovery/devbasicinfo.h"
#include "discovery/getdevicestatethread.h"
#include "discovery/localsearchresultwidget.h"
#include "discovery/localsearchthread.h"
#include "discovery/localsearchwondow.h"
#include "discovery/manualaddwindow.h"
#include "discovery/showdevicestatedialog.h"
#include "lanworld.h"
#include "orva/config.h"
#include "orva/config_keys.h"
#include "shell/orvadeviceinfo.h"
#include "simprocess.h"
#include "testsupport.h"
#include "ui_adddevice.h"
#include "ui_devbasicinfo.h"
#include "ui_localsearchresultwidget.h"
#include "ui_localsearchwondow.h"
#include "ui_manualaddwindow.h"
#include "ui_showdevicestatedialog.h"

namespace {

using orvatest::SimProcess;

// ---- the card ----

TEST(OwnerMask, FollowsTheThreeRules) {
  // Mail forms keep the local part and hide the start of the domain. Matching eleven-digit phone
  // forms hide the middle four digits. Other texts lose their last two characters to "**". Texts
  // shorter than two characters are unchanged, and the two texts here with Chinese characters lose
  // only their last character, to one star.
  struct Case {
    const char *owner, *shown;
  } cases[] = {
      {"friend@orvane.test", "friend@**.test"},
      {"a.b-c@mail.example.com", "a.b-c@**.example.com"},
      {"ann@mailxhost", "ann@**t"},                  // the "." of the pattern matches any character
      {"Friend@orvane.test", "Friend@orvane.te**"},  // capitals are no e-mail form
      {"13812345678", "138****5678"},
      {"1|812345678", "1|8****5678"},  // "|" is in the pattern's class
      {"12812345678", "128123456**"},
      {"alice", "ali**"},
      {"ab", "**"},
      {"a", "a"},
      {"", ""},
      {"张三丰", "张三*"},
      {"bob张", "bob*"},
      {"<b>x</b>", "<b>x</**"},
      // The whole text must match: a last line feed is no end of either form.
      {"13812345678\n", "1381234567**"},
      {"friend@orvane.test\n", "friend@orvane.tes**"},
      {"ab@cd\nef", "ab@**f"},  // a line feed is any character to the pattern's "."
  };
  // Compares std::string, so a difference in the masked result is printed readably.
  for (const Case &c : cases)
    EXPECT_EQ(localSearchResultWidget::maskOwner(QString::fromUtf8(c.owner)).toStdString(), c.shown) << c.owner;
  // A long name that nearly matches the e-mail form is decided at once.
  const QString nearly = QString(120, QLatin1Char('a')) + QStringLiteral("-@");
  // The near miss falls to the general rule: its last two characters, "-@", become "**".
  EXPECT_EQ(localSearchResultWidget::maskOwner(nearly), nearly.left(nearly.size() - 2) + QStringLiteral("**"));
}

// The e-mail form is the pattern's language exactly (compared with the pattern itself on
// every short text over the characters that matter), decided in one pass: hostile owner
// names take no longer than others of their length (the pattern took about 20 ms each,
// thousands of times as long), and a page of cards shows them.
TEST(OwnerMask, TheMailFormIsThePatternsDecidedInOnePass) {
  // The pattern as QRegExp reads it: the whole text, "." any character.
  QRegExp pattern(QStringLiteral("^[a-z0-9]+([._\\-]*[a-z0-9])*@([a-z0-9]+[-a-z0-9]*[a-z0-9]+.){1,63}[a-z0-9]+$"));
  // Letters, a hyphen, a dot, the @ sign, a character outside every class and a line feed together
  // cover each branch of the pattern.
  const QString alphabet = QStringLiteral("a-.@!\n");
  int forms = 0, texts = 0;
  // The walk builds every string of up to 9 characters over the alphabet that starts with 'a'. For
  // each one containing '@', it checks that hasMailForm agrees with the pattern.
  std::function<void(QString)> walk = [&](QString s) {
    if (s.contains(QLatin1Char('@'))) {
      ++texts;
      const bool want = pattern.exactMatch(s);
      forms += want;
      ASSERT_EQ(localSearchResultWidget::hasMailForm(s), want) << s.toStdString();
    }
    // Nine characters is the depth limit: at that length alone there are 6^8, about 1.7 million,
    // strings.
    if (s.size() == 9) return;
    for (QChar c : alphabet) {
      if (s.isEmpty() && c != QLatin1Char('a')) continue;  // every form starts like this
      walk(s + c);
      // An ASSERT failure returns only from the current lambda call, so each level checks
      // HasFatalFailure to stop the recursion.
      if (HasFatalFailure()) return;
    }
  };
  walk(QString());
  // These lower bounds show the walk really reached many texts and many matching forms.
  EXPECT_GT(forms, 100);
  EXPECT_GT(texts, 100000);

  // Both kinds timed here, the least of five rounds each (a busy machine slows a round,
  // never speeds one up).
  QStringList hostileNames, plainNames;
  // Both name lists have the same length, 123 characters: 2 + 120 + 1 for the hostile names and 2
  // + 60 + 1 + 59 + 1 for the plain ones. Only their shape differs.
  for (int i = 0; i < 64; ++i) {
    hostileNames << QStringLiteral("a@") + QString(120, QLatin1Char('a')) + QLatin1Char(i % 2 ? '!' : '-');
    plainNames << QStringLiteral("a@") + QString(60, QLatin1Char('a')) + QLatin1Char('.') +
                      QString(59, QLatin1Char('a')) + QLatin1Char('x');
  }
  // Returns the nanoseconds spent masking the whole list, and checks that the masking produced
  // some output.
  auto masking = [](const QStringList &names) {
    QElapsedTimer clock;
    clock.start();
    int chars = 0;
    for (const QString &n : names) chars += localSearchResultWidget::maskOwner(n).size();
    EXPECT_GT(chars, 0);
    return clock.nsecsElapsed();
  };
  qint64 hostileNs = masking(hostileNames), plainNs = masking(plainNames);
  for (int round = 1; round < 5; ++round) {
    hostileNs = std::min(hostileNs, masking(hostileNames));
    plainNs = std::min(plainNs, masking(plainNames));
  }
  // Hostile names may take at most ten times as long as plain names of the same length.
  EXPECT_LT(hostileNs, 10 * plainNs) << "hostile names " << hostileNs << " ns, others " << plainNs << " ns";

  QMap<QString, localSearchResultWidget *> cards;
  QVector<DevAddedInf> states;
  QWidget page;
  // 256 cards carry the hostile owner, marked as another account's device (is_added 2), and
  // applyStates fills them in one call.
  for (int i = 0; i < 256; ++i) {
    const QString id = QStringLiteral("CAM%1").arg(i);
    cards.insert(id, new localSearchResultWidget(id, &page));
    DevAddedInf r{};
    std::strcpy(r.device_id, id.toUtf8().constData());
    r.is_added = 2;
    r.online = 1;
    const std::string owner = "a@" + std::string(120, 'a') + (i % 2 ? "!" : "-");
    std::strcpy(r.owner_name, owner.c_str());
    states.append(r);
  }
  discovery::applyStates(states, cards);
  // The hostile owner has no mail form, so the general rule keeps 121 characters and adds "**":
  // 123 in all.
  EXPECT_EQ(cards.first()->form()->label_5->text().size(), 123);
}

// setMoreInfo turns online 1 into On-line, online 0 into Off-line and other values into Unknow. An
// added value of 0 or another unknown value shows the add button, 1 means ours and 2 shows the
// masked owner. Only online 1 sets m_online.
TEST(SearchCard, TurnsStateAndProductIntoTexts) {
  struct Case {
    const char *name;
    int online, added;
    const char *owner, *onlineText, *addedText;
    bool button, onlineFlag;
  } cases[] = {
      {"online, free", 1, 0, "", "On-line", "Not be added", true, true},
      {"offline, mine", 0, 1, "me@x.test", "Off-line", "Has been added", false, false},
      {"other account", 1, 2, "friend@orvane.test", "On-line", "friend@**.test", false, true},
      {"odd values", 7, 3, "x", "Unknow", "Not be added", true, false},
  };
  for (const Case &c : cases) {
    // The id holds markup; label_2 is set to plain text, so the markup shows as written.
    localSearchResultWidget card(QStringLiteral("<i>ID</i>"), nullptr);
    EXPECT_EQ(card.size(), QSize(340, 265));
    EXPECT_EQ(card.objectName(), QStringLiteral("localSearchResultWidget")) << "its form's style rule names it";
    EXPECT_EQ(card.form()->label_2->textFormat(), Qt::PlainText);
    EXPECT_TRUE(card.form()->pushButton->isHidden());
    card.setMoreInfo(c.online, c.added, QString::fromUtf8(c.owner));
    EXPECT_EQ(card.form()->label_6->text().toStdString(), c.onlineText) << c.name;
    EXPECT_EQ(card.form()->label_5->text().toStdString(), c.addedText) << c.name;
    EXPECT_EQ(!card.form()->pushButton->isHidden(), c.button) << c.name;
    EXPECT_EQ(card.m_online, c.onlineFlag) << c.name;
    // SetAddButCtrl marks the card as added and hides its button, whatever state was set before.
    card.SetAddButCtrl();
    EXPECT_TRUE(card.form()->pushButton->isHidden());
    EXPECT_EQ(card.form()->label_5->text(), QStringLiteral("Has been added"));
    EXPECT_EQ(card.m_online, c.onlineFlag) << "marking keeps the online state";
  }
  localSearchResultWidget card(QStringLiteral("X"), nullptr);
  // Going by the rows, an empty code or exactly "OEM001" shows the type as Unknow, while the
  // lowercase code is shown as given. An empty maker shows as Unknow, and markup in the maker is
  // kept as text.
  for (auto [code, factory, type, maker] :
       std::initializer_list<std::array<const char *, 4>>{{"OEM001", "", "Unknow", "Unknow"},
                                                          {"", "Acme", "Unknow", "Acme"},
                                                          {"oem001", "<b>A</b>", "oem001", "<b>A</b>"}}) {
    card.setCodeAndFactory(QString::fromUtf8(code), QString::fromUtf8(factory));
    EXPECT_EQ(card.form()->label_3->text().toStdString(), type);
    EXPECT_EQ(card.form()->label_4->text().toStdString(), maker);
  }
  // The add button is visible after setMoreInfo(1, 0, …), and each click emits needAdd once.
  QSignalSpy add(&card, &localSearchResultWidget::needAdd);
  card.setMoreInfo(1, 0, QString());
  card.form()->pushButton->click();
  EXPECT_EQ(add.count(), 1);
}

// ---- request chunks ----

QStringList makeIds(int n, int len, const QString &prefix = QStringLiteral("D")) {
  QStringList ids;
  for (int i = 0; i < n; ++i) {
    QString id = prefix + QString::number(i);
    ids << id + QString(qMax(0, len - id.size()), QLatin1Char('x'));
  }
  return ids;
}

// The table brackets the per-request id limit (49 and 50 ids) and the text budget (45 ids of 48
// characters). It also mixes in quotes, backslashes, control characters and multi-byte UTF-8,
// whose escaped lengths differ from their character counts.
TEST(RequestChunks, KeepTheIdAndTextLimitsAndTheOrder) {
  struct Case {
    const char *name;
    QStringList ids;
  } cases[] = {
      {"none", {}},
      {"7 short", makeIds(7, 8)},
      {"49 short", makeIds(49, 6)},
      {"50 short", makeIds(50, 6)},
      {"45 of 48 characters", makeIds(45, 48)},
      {"256 mixed", makeIds(200, 12) + makeIds(56, 40, QStringLiteral("\"q\\<"))},
      {"escapes and UTF-8",
       {QStringLiteral("../../etc"), QStringLiteral("a\"b"), QStringLiteral("c\\d"), QStringLiteral("\x01\x1f"),
        QStringLiteral("摄像机"), QStringLiteral("😀")}},
  };
  for (const Case &c : cases) {
    // requestChunks splits the ids into consecutive chunks; an empty list yields no chunks.
    const QList<QStringList> chunks = discovery::requestChunks(c.ids);
    QStringList joined;
    for (const QStringList &chunk : chunks) {
      EXPECT_FALSE(chunk.isEmpty()) << c.name;
      EXPECT_LE(chunk.size(), discovery::kMaxIdsPerRequest) << c.name;
      int printed = 0;
      for (const QString &id : chunk) printed += discovery::printedIdLength(id);
      EXPECT_LE(printed, discovery::kIdTextBudget) << c.name;
      // The computed length is what a JSON printer writes: brackets, quotes, commas, escapes.
      const QByteArray json = QJsonDocument(QJsonArray::fromStringList(chunk)).toJson(QJsonDocument::Compact);
      // The compact JSON of a chunk may exceed the summed printed lengths by at most one byte, so
      // the budget also bounds the real request text.
      EXPECT_LE(json.size(), printed + 1) << c.name << " " << json.constData();
      joined += chunk;
    }
    // Joining the chunks gives back the input exactly, so no id is dropped, repeated or reordered.
    EXPECT_EQ(joined, c.ids) << c.name;
  }
}

// ---- the look-up workers against the simulated cloud ----

class CloudLookups : public ::testing::Test {
 protected:
  // Points TLS at the test CA, starts the simulated cloud, adds a second account to own devices,
  // then logs the hub in as the pager account.
  void SetUp() override {
    orva_config(ORVA_CFG_TLS_CA_FILE, orvatest::testCaFile("ca.pem").c_str());
    ASSERT_TRUE(sim.start()) << sim.error();
    ASSERT_TRUE(sim.call("cloud.add_account", R"({"user":"friend@orvane.test","password":"friend12"})").ok);
    QString error;
    ASSERT_TRUE(hub.login(QStringLiteral("pager@orvane.test"), QStringLiteral("pager1234"), error, &window))
        << error.toStdString();
  }
  // The simulated cloud counts requests that break its protocol rules, and every test must end
  // with none.
  void TearDown() override { EXPECT_EQ(sim.call("cloud.violations").num("count"), 0); }
  // Registers a device with a product code of "PC-" followed by its id and a fixed maker name. The
  // id is quoted for JSON; the owner is inserted unquoted and is only given plain addresses.
  void addDevice(const QString &id, const std::string &owner, bool online = true) {
    ASSERT_TRUE(sim.call("cloud.add_device",
                         "{\"device_id\":" + orvatest::jsonQuote(id.toStdString()) + ",\"owner_name\":\"" + owner +
                             "\",\"online\":" + (online ? "true" : "false") + ",\"product\":{\"product_code\":" +
                             orvatest::jsonQuote("PC-" + id.toStdString()) + ",\"fac_name\":\"Acme\"}}")
                    .ok);
  }
  // Returns false if the worker is still running after kHangMs.
  static bool run(QThread *t) {
    t->start();
    return t->wait(orvatest::kHangMs);
  }
  // The ids of every request of a command, one list per request, and the longest text.
  QList<QStringList> requests(const char *cmd, int *longest) {
    const orvatest::SimReply r = sim.call("cloud.requests", std::string("{\"cmd\":\"") + cmd + "\"}");
    QList<QStringList> out;
    *longest = 0;
    for (size_t i = 0; i < r["requests"].size(); ++i) {
      const orvatest::SimJson &q = r["requests"].at(i);
      *longest = qMax(*longest, int(q["text"].str().size()));
      QStringList ids;
      const orvatest::SimJson &a = q["request.body.device_ids"];
      for (size_t k = 0; k < a.size(); ++k) ids << QString::fromStdString(a.at(k).str());
      out << ids;
    }
    return out;
  }

  // The simulated cloud starts with the pager account, which SetUp then logs in with.
  SimProcess sim{std::vector<std::string>{"--cloud-account", "pager@orvane.test:pager1234"}};
  camsData hub{nullptr};
  QWidget window;
};

// A device we own reads is_added 1; a device another account owns reads 2 and keeps its offline
// state; an unregistered id reads 0. Hostile ids come back unchanged.
TEST_F(CloudLookups, StateOfALargeLanInRequestsThatFitWithHostileIdsIntact) {
  QStringList ids = makeIds(100, 30, QStringLiteral("LAN"));
  ids << QStringLiteral("../../x") << QStringLiteral("q\",\"is_added\":1,\"x\":\"") << QStringLiteral("<b>m</b>");
  addDevice(ids[0], "pager@orvane.test");
  addDevice(ids[1], "friend@orvane.test", false);
  getDeviceStateThread t(ids, nullptr);
  ASSERT_TRUE(run(&t));
  EXPECT_TRUE(t.m_ok);
  ASSERT_NE(t.m_addedList, nullptr);
  ASSERT_EQ(t.records().size(), ids.size());
  QMap<QString, DevAddedInf> byId;
  for (const DevAddedInf &r : t.records()) byId.insert(QString::fromUtf8(r.device_id), r);
  // The map's sorted keys equal the sorted ids, and the record count equals the id count, so each
  // id came back exactly once.
  EXPECT_EQ(byId.keys(), [&] {
    QStringList s = ids;
    s.sort();
    return s;
  }());
  EXPECT_EQ(byId[ids[0]].is_added, 1);
  EXPECT_EQ(byId[ids[1]].is_added, 2);
  EXPECT_EQ(byId[ids[1]].online, 0);
  // A quote in an id stays inside its text: no member of the request is added or replaced.
  EXPECT_EQ(byId[ids[101]].is_added, 0);
  EXPECT_EQ(byId[ids[2]].is_added, 0);
  int longest = 0;
  const QList<QStringList> sent = requests("DeviceCheckIsAdded", &longest);
  // The worker's own request count matches what the cloud recorded, and 103 ids need more than two
  // requests.
  EXPECT_EQ(t.m_requests, sent.size());
  EXPECT_GT(sent.size(), 2);
  // Every request text stays within 1023 bytes.
  EXPECT_LE(longest, 1023);
  QStringList joined;
  for (const QStringList &s : sent) {
    EXPECT_LE(s.size(), ORVA_DEV_ADDED_MAX);
    joined += s;
  }
  // The requests together name every id once, in the order given.
  EXPECT_EQ(joined, ids);
  // FreeListDev lets every block go.
  t.FreeListDev();
  EXPECT_EQ(t.m_addedList, nullptr);
  EXPECT_TRUE(t.records().isEmpty());
}

// Product look-ups come in pages of up to 20 ids. The same worker is started again while
// hasNextPage holds, and each run asks only for its own page's ids.
TEST_F(CloudLookups, ProductPagesSendOnlyTheirOwnIds) {
  struct Case {
    int n;
    std::vector<int> pages;
  } cases[] = {{7, {7}}, {20, {20}}, {21, {20, 1}}, {45, {20, 20, 5}}};
  const QStringList all = makeIds(45, 40, QStringLiteral("P"));
  for (const QString &id : all) addDevice(id, "friend@orvane.test");
  for (const Case &c : cases) {
    // Clears the recorded requests, so each case checks only its own.
    sim.call("cloud.requests", R"({"clear":true})");
    const QStringList ids = all.mid(0, c.n);
    getFactoryThread t(ids, nullptr);
    QStringList got;
    std::vector<int> pages;
    do {
      ASSERT_TRUE(run(&t));
      EXPECT_TRUE(t.m_ok);
      pages.push_back(t.records().size());
      for (const ProductInf &p : t.records()) {
        got << QString::fromUtf8(p.device_id);
        // Each product code names its own device, so records from different pages are not mixed.
        EXPECT_EQ(QString::fromUtf8(p.product_code), QStringLiteral("PC-") + QString::fromUtf8(p.device_id));
      }
    } while (t.hasNextPage());
    EXPECT_EQ(pages, c.pages) << c.n;
    EXPECT_EQ(got, ids) << c.n;
    int longest = 0;
    const QList<QStringList> sent = requests("DeviceInfo", &longest);
    EXPECT_LE(longest, 1023);
    QStringList joined;
    for (const QStringList &s : sent) joined += s;
    EXPECT_EQ(joined, ids) << "each id is asked for once";
  }
  // 300 ids: the first 256, in 13 pages.
  getFactoryThread many(makeIds(300, 10), nullptr);
  int runs = 0;
  do {
    ASSERT_TRUE(run(&many));
    ++runs;
  } while (many.hasNextPage());
  EXPECT_EQ(many.m_total, 256);
  EXPECT_EQ(runs, 13);
}

// The injected fault makes the cloud answer DeviceInfo with an error code. With 25 ids the first
// page of 20 fails and leaves no list; the second page of 5 still follows.
TEST_F(CloudLookups, AFailedPageLeavesNothingAndTheNextPageStillComes) {
  const QStringList ids = makeIds(25, 10, QStringLiteral("F"));
  for (const QString &id : ids) addDevice(id, "");
  getFactoryThread t(ids, nullptr);
  ASSERT_TRUE(sim.call("cloud.fault", R"({"server":"account","mode":"code","code":-5,"cmd":"DeviceInfo"})").ok);
  ASSERT_TRUE(run(&t));
  EXPECT_FALSE(t.m_ok);
  EXPECT_EQ(t.m_productList, nullptr);
  ASSERT_TRUE(t.hasNextPage());
  // The owner's release of a failed page does nothing.
  EXPECT_EQ(COrvaFreeDeviceProductInfo(&t.m_productList), 0);
  ASSERT_TRUE(run(&t));
  EXPECT_TRUE(t.m_ok);
  EXPECT_EQ(t.records().size(), 5);
  EXPECT_FALSE(t.hasNextPage());
}

// ---- the LAN search page ----

// Hostile answers on the LAN beside the simulated devices: ids with a path, quotes, markup,
// and one device that sends junk datagrams first.
std::vector<std::string> hostile() {
  std::vector<std::string> out;
  int port = 9201;
  for (const char *id : {"../../evil", "q\"uote'", "<b>mark</b>"}) {
    out.push_back("--platform-device");
    out.push_back(std::string("id=") + id + ",lan=" + orvatest::peerAddr() + ":" + std::to_string(port++) +
                  ",user=admin,pass=secret,responder=1");
  }
  return out;
}

class LanPage : public CloudLookups {
 protected:
  // Needs the LAN peer namespace, and starts the simulated LAN before the cloud login that the
  // base class performs.
  void SetUp() override {
    ASSERT_TRUE(orvatest::hasLanPeer());
    lan.reset(new SimProcess(lanworld::options(lanArgs())));
    ASSERT_TRUE(lan->start()) << lan->error();
    ASSERT_TRUE(lan->call("platform.device.set", R"({"id":"LANCAM1","search":"stray"})").ok);
    CloudLookups::SetUp();
  }
  QStringList rowIds() const {
    QStringList ids = page->rows().keys();
    ids.sort();
    return ids;
  }
  // Subclasses replace the extra LAN devices by overriding this.
  virtual std::vector<std::string> lanArgs() const { return hostile(); }
  std::unique_ptr<SimProcess> lan;
  std::unique_ptr<localSearchWondow> page;
};

// Eight devices answer: three hostile ones and five from the simulated LAN world. Each appears
// once, even after a second click and a device that also sends stray search answers.
TEST_F(LanPage, ListsEachDeviceOnceWithStateAndMaskedOwner) {
  addDevice(QStringLiteral("LANCAM1"), "friend@orvane.test");
  addDevice(QStringLiteral("LANNVR1"), "pager@orvane.test", false);
  page.reset(new localSearchWondow(&hub, nullptr));
  page->resize(702, 600);
  page->show();
  QStringList all{"../../evil", "<b>mark</b>", "LANCAM1", "LANNVR1", "LANREFUSE", "LANSILENT", "LANUTF8", "q\"uote'"};
  all.sort();
  // The page starts a search as soon as it is shown.
  ASSERT_TRUE(apptest::waitFor([&] { return page->isSearching(); }));
  // Searching again while a search runs changes nothing.
  page->form()->toolButton_2->click();
  // stateResults counts finished state look-ups; exactly one means the second click started no new
  // search.
  ASSERT_TRUE(apptest::waitFor([&] { return page->stateResults() == 1; })) << rowIds().join(',').toStdString();
  EXPECT_FALSE(page->isSearching());
  EXPECT_EQ(rowIds(), all);
  EXPECT_EQ(page->findChildren<localSearchResultWidget *>().size(), all.size()) << "one card per device";
  auto *cam = page->rows().value(QStringLiteral("LANCAM1"));
  EXPECT_EQ(cam->form()->label_5->text(), QStringLiteral("friend@**.test"));
  EXPECT_EQ(cam->form()->label_6->text(), QStringLiteral("On-line"));
  EXPECT_TRUE(cam->form()->pushButton->isHidden());
  auto *nvr = page->rows().value(QStringLiteral("LANNVR1"));
  EXPECT_EQ(nvr->form()->label_5->text(), QStringLiteral("Has been added"));
  EXPECT_EQ(nvr->form()->label_6->text(), QStringLiteral("Off-line"));
  auto *markup = page->rows().value(QStringLiteral("<b>mark</b>"));
  EXPECT_EQ(markup->form()->label_2->text(), QStringLiteral("<b>mark</b>"));
  EXPECT_EQ(markup->form()->label_2->textFormat(), Qt::PlainText);
  EXPECT_EQ(markup->form()->label_5->text(), QStringLiteral("Not be added"));
  // All eight ids fit in one DeviceCheckIsAdded request.
  EXPECT_EQ(sim.call("cloud.requests", R"({"cmd":"DeviceCheckIsAdded"})").num("count"), 1);
  // Saves a picture of the page into the artifact directory.
  page->grab().save(QString::fromStdString(orvatest::artifactDir("discovery")) + QStringLiteral("/lan_page.png"));

  // A card's add request names its device; the page asks for no product information.
  QSignalSpy add(page.get(), &localSearchWondow::needAdd);
  markup->form()->pushButton->click();
  ASSERT_EQ(add.count(), 1);
  EXPECT_EQ(add.at(0).at(0).toString(), QStringLiteral("<b>mark</b>"));
  EXPECT_EQ(sim.call("cloud.requests", R"({"cmd":"DeviceInfo"})").num("count"), 0);

  // A search that finds nothing empties the page.
  lan->stop();
  page->form()->toolButton_2->click();
  ASSERT_TRUE(apptest::waitFor([&] { return !page->isSearching() && page->rows().isEmpty(); }));
  // The cards are waited for separately, as they may go only after the rows are cleared.
  EXPECT_TRUE(apptest::waitFor([&] { return page->findChildren<localSearchResultWidget *>().isEmpty(); }));
}

TEST_F(LanPage, LeavingDuringASearchDoesNotWait) {
  page.reset(new localSearchWondow(&hub, nullptr));
  page->show();
  ASSERT_TRUE(apptest::waitFor([&] { return page->isSearching(); }));
  // A QPointer turns null when the worker is deleted, so the test can watch it outlive the page.
  QPointer<localSearchThread> worker = page->searchThread();
  ASSERT_TRUE(worker->isRunning());
  page.reset();
  // The search lasts seconds: had the page waited for it, it would have ended by now.
  ASSERT_FALSE(worker.isNull());
  EXPECT_TRUE(worker->isRunning()) << "the page went without waiting for its search";
  EXPECT_TRUE(apptest::waitFor([&] { return worker.isNull(); })) << "the worker deletes itself when done";
}

// ---- the add-device dialog ----

// The LAN of the dialog: the simulated devices, the hostile ones and 45 more cameras.
std::vector<std::string> crowd() {
  std::vector<std::string> out = hostile();
  for (int i = 0; i < 45; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "BULK%02d", i);
    out.push_back("--platform-device");
    out.push_back(std::string("id=") + id + ",lan=" + orvatest::peerAddr() + ":" + std::to_string(9300 + i) +
                  ",user=admin,pass=secret,responder=1");
  }
  return out;
}

class AddDialog : public LanPage {
 protected:
  std::vector<std::string> lanArgs() const override { return crowd(); }
};

// Answers the next modal box with OK and keeps "title|text".
QString answerNextBox(std::function<void()> action) {
  QString text;
  apptest::whenModal([&](QWidget *w) {
    if (auto *box = qobject_cast<QMessageBox *>(w)) {
      text = box->windowTitle() + QLatin1Char('|') + box->text();
      box->button(QMessageBox::Ok)->click();
    } else if (auto *hint = qobject_cast<MyHintWinDlg *>(w)) {
      text = QStringLiteral("hint|") + hint->findChild<QLabel *>(QStringLiteral("label"))->text();
      hint->reject();
    } else {
      text = QStringLiteral("?|") + QString::fromLatin1(w->metaObject()->className());
    }
  });
  action();
  // The wait's result is not checked: if no box came, the empty text fails the caller's
  // comparison.
  apptest::waitFor([&] { return !text.isEmpty(); });
  return text;
}

// 53 cards: 3 hostile, 45 bulk and 5 from the LAN world. At 20 per page that is 20, 20 and 13, so
// three DeviceInfo requests.
TEST_F(AddDialog, PagesProductsRefusesOfflineBindsACardAndATypedIdAndReloadsOnce) {
  addDevice(QStringLiteral("LANCAM1"), "", true);
  addDevice(QStringLiteral("LANNVR1"), "", false);
  addDevice(QStringLiteral("FREE1"), "");
  for (int i = 0; i < 45; ++i) addDevice(QString::asprintf("BULK%02d", i), "friend@orvane.test");
  adddevice dialog(&hub, nullptr);
  QSignalSpy reload(&dialog, &adddevice::needUpdataMyDevList);
  dialog.show();
  ASSERT_TRUE(apptest::waitFor([&] { return dialog.stateResults() == 1 && !dialog.productsPending(); }))
      << dialog.cards().size();
  EXPECT_EQ(dialog.cards().size(), 53);
  EXPECT_EQ(dialog.productPages(), 3);
  EXPECT_EQ(sim.call("cloud.requests", R"({"cmd":"DeviceInfo"})").num("count"), 3);
  EXPECT_EQ(dialog.cards().value(QStringLiteral("BULK44"))->form()->label_3->text(), QStringLiteral("PC-BULK44"));
  EXPECT_EQ(dialog.cards().value(QStringLiteral("BULK44"))->form()->label_5->text(), QStringLiteral("friend@**.test"));
  EXPECT_EQ(dialog.cards().value(QStringLiteral("LANCAM1"))->form()->label_4->text(), QStringLiteral("Acme"));
  dialog.grab().save(QString::fromStdString(orvatest::artifactDir("discovery")) + QStringLiteral("/add_dialog.png"));

  // An offline card: the hint, nothing sent.
  localSearchResultWidget *nvr = dialog.cards().value(QStringLiteral("LANNVR1"));
  // An offline card's add button opens the adding page (index 1) with its id filled in and
  // read-only.
  nvr->form()->pushButton->click();
  EXPECT_EQ(dialog.form()->stackedWidget->currentIndex(), 1);
  EXPECT_TRUE(dialog.form()->lineEdit_2->isReadOnly());
  dialog.form()->lineEdit->setText(QStringLiteral("NVR"));
  EXPECT_EQ(answerNextBox([&] { dialog.form()->pushButton->click(); }),
            QStringLiteral("hint|Device is offline and failed Add!"));
  EXPECT_EQ(sim.call("cloud.requests", R"({"cmd":"UserDeviceAdd"})").num("count"), 0);
  // toolButton_3 goes back to the card list at index 0.
  dialog.form()->toolButton_3->click();
  EXPECT_EQ(dialog.form()->stackedWidget->currentIndex(), 0);

  // An online card binds under a UTF-8 name and is marked.
  localSearchResultWidget *cam = dialog.cards().value(QStringLiteral("LANCAM1"));
  cam->form()->pushButton->click();
  dialog.form()->lineEdit->setText(QStringLiteral("客厅"));
  EXPECT_EQ(answerNextBox([&] { dialog.form()->pushButton->click(); }), QStringLiteral("Tip|Success Add!"));
  EXPECT_EQ(dialog.form()->stackedWidget->currentIndex(), 0);
  EXPECT_EQ(cam->form()->label_5->text(), QStringLiteral("Has been added"));
  EXPECT_TRUE(cam->form()->pushButton->isHidden());
  // The UTF-8 name reaches the cloud unchanged as the device's name.
  EXPECT_EQ(sim.call("cloud.device", R"({"device_id":"LANCAM1"})").str("device.like_name"), "客厅");

  // A typed id: the name first, then the id, then the cloud's answer.
  dialog.form()->toolButton_4->click();
  EXPECT_FALSE(dialog.form()->lineEdit_2->isReadOnly());
  EXPECT_TRUE(dialog.form()->lineEdit_2->text().isEmpty());
  dialog.form()->lineEdit->clear();
  // The name is checked before the id, so an empty name is reported first.
  EXPECT_EQ(answerNextBox([&] { dialog.form()->pushButton->click(); }),
            QStringLiteral("Tip|Please enter the device name!"));
  dialog.form()->lineEdit->setText(QStringLiteral("Door"));
  EXPECT_EQ(answerNextBox([&] { dialog.form()->pushButton->click(); }),
            QStringLiteral("Tip|Please enter the device ID!"));
  dialog.form()->lineEdit_2->setText(QStringLiteral("NOPE9"));
  EXPECT_EQ(answerNextBox([&] { dialog.form()->pushButton->click(); }), QStringLiteral("Error|Failed Add!"));
  dialog.form()->lineEdit_2->setText(QStringLiteral("FREE1"));
  EXPECT_EQ(answerNextBox([&] { dialog.form()->pushButton->click(); }), QStringLiteral("Tip|Success Add!"));
  EXPECT_EQ(sim.call("cloud.device", R"({"device_id":"FREE1"})").str("device.owner_name"), "pager@orvane.test");
  // Successful adds alone do not ask for the device list to be reloaded.
  EXPECT_EQ(reload.count(), 0);

  // Esc closes it the plain way, without the reload; the close button asks for it.
  QTest::keyClick(&dialog, Qt::Key_Escape);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(reload.count(), 0);
  dialog.show();
  dialog.form()->toolButton->click();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(reload.count(), 1);
}

// Closing with the close button asks for no reload when nothing was added.
TEST_F(LanPage, AddDialogClosedWithoutAnAddAsksForNoReload) {
  adddevice dialog(&hub, nullptr);
  QSignalSpy reload(&dialog, &adddevice::needUpdataMyDevList);
  dialog.show();
  ASSERT_TRUE(apptest::waitFor([&] { return dialog.stateResults() == 1 && !dialog.productsPending(); }));
  // A second search replaces the product worker; the first one's late pages change nothing.
  dialog.form()->toolButton_2->click();
  ASSERT_TRUE(apptest::waitFor([&] { return dialog.stateResults() == 2 && !dialog.productsPending(); }));
  // Two searches on the hostile LAN still give eight cards, with none duplicated.
  EXPECT_EQ(dialog.cards().size(), 8);
  dialog.form()->toolButton->click();
  EXPECT_EQ(reload.count(), 0);
}

// ---- the information dialog of other devices ----

TEST(OtherDeviceInfo, OwnerAndSourceFollowTheListKind) {
  struct Case {
    int getType;
    const char *source, *owner, *ownerShown, *sourceShown;
  } cases[] = {
      {3, "DevList", "friend@orvane.test", "friend@**.test", "Public device"},
      {4, "DevList", "13812345678", "138****5678", "Collection equipment"},
      {2, "DevList", "friend@orvane.test", "friend@orvane.test", "Devices shared to me"},
      {0, "DevList", "", "", ""},
      {-1, "MsgInfo", "Bob<b>", "Bob<b>", "Bob<b> | Secret share"},
      {3, "DevList", "Friend@orvane.test", "Friend@orvane.te**", "Public device"},
  };
  for (const Case &c : cases) {
    DevBasicInfo d(QStringLiteral("../x"), QStringLiteral("<i>n</i>"), QString::fromUtf8(c.owner),
                   QString::fromUtf8(c.source), c.getType, nullptr);
    EXPECT_EQ(d.form()->lineEdit_basic_ID_2->text(), QStringLiteral("../x"));
    EXPECT_EQ(d.form()->lineEdit_basic_owner_2->text().toStdString(), c.ownerShown) << c.getType;
    EXPECT_EQ(d.form()->lineEdit_source_2->text().toStdString(), c.sourceShown) << c.getType;
    EXPECT_TRUE(d.form()->lineEdit_basic_name_2->isReadOnly());
  }
}

// Each show asks the cloud for the product again. A logo is fetched and shown only from an address
// the dialog accepts.
TEST_F(CloudLookups, OtherDeviceInfoShowsMakerFieldsAndAVerifiedLogoOnEveryShow) {
  addDevice(QStringLiteral("PUB1"), "friend@orvane.test");
  ASSERT_TRUE(
      sim.call(
             "cloud.add_device",
             R"({"device_id":"PUB2","owner_name":"","product":{"product_code":"OEM001","fac_logopath":"http://127.0.0.1/logo.png"}})")
          .ok);
  {
    DevBasicInfo d(QStringLiteral("PUB1"), QStringLiteral("Gate"), QStringLiteral("friend@orvane.test"),
                   QStringLiteral("DevList"), 3, nullptr);
    d.show();
    ASSERT_TRUE(apptest::waitFor([&] { return d.productResults() == 1 && d.logoShown(); }));
    EXPECT_EQ(d.form()->lineEdit_device_fac->text(), QStringLiteral("Acme"));
    EXPECT_EQ(d.form()->lineEdit_device_devType->text(), QStringLiteral("PC-PUB1"));
    EXPECT_EQ(d.form()->lineEdit_device_phone->text(), QStringLiteral("+1-555-0100"));
    EXPECT_EQ(d.form()->lineEdit_device_webside->text(), QStringLiteral("https://www.orvane.test"));
    EXPECT_EQ(d.form()->lineEdit_device_busschan->text(), QStringLiteral("https://shop.orvane.test"));
    d.hide();
    d.show();
    ASSERT_TRUE(apptest::waitFor([&] { return d.productResults() == 2; }, orvatest::kHangMs))
        << "every show asks the cloud once more";
  }
  DevBasicInfo plain(QStringLiteral("PUB2"), QString(), QString(), QStringLiteral("DevList"), 3, nullptr);
  plain.show();
  ASSERT_TRUE(apptest::waitFor([&] { return plain.productResults() == 1; }));
  EXPECT_EQ(plain.form()->lineEdit_device_devType->text(), QStringLiteral("Unknow"));
  QTest::qWait(200);  // short: shows no logo comes
  EXPECT_FALSE(plain.logoShown()) << "a logo over plain http is not fetched";
  // Three DeviceInfo requests: two shows of PUB1 and one of PUB2.
  EXPECT_EQ(sim.call("cloud.requests", R"({"cmd":"DeviceInfo"})").num("count"), 3);
}

// ---- the information dialog of an own device ----

TEST(OwnDeviceInfo, SizeTexts) {
  struct Case {
    unsigned long long bytes;
    const char *text;
  } cases[] = {{0, "0.00 B"},           {1023, "1023.00 B"},       {1024, "1.00 KB"},
               {1536, "1.50 KB"},       {1048575, "1024.00 KB"},   {1048576, "1.00 MB"},
               {1073741824, "1.00 GB"}, {64ULL << 30, "64.00 GB"}, {~0ULL, "17179869184.00 GB"}};
  for (const Case &c : cases) EXPECT_EQ(showDeviceStateDialog::StrSize(c.bytes).toStdString(), c.text) << c.bytes;
}

// An owner equal to the logged-in account, compared case-sensitively, shows My Device whatever the
// share type. Otherwise share type 2 is Secret share, 1 is Public share and 0 is Not share.
TEST_F(CloudLookups, OwnDeviceInfoShowsSourceStorageAndMakerFields) {
  addDevice(QStringLiteral("OWN1"), "pager@orvane.test");
  struct Case {
    const char *owner;
    int shareType;
    const char *source;
  } cases[] = {{"pager@orvane.test", 1, "My Device"},
               {"Pager@orvane.test", 2, "Secret share"},
               {"x", 1, "Public share"},
               {"x", 0, "Not share"}};
  DevInf rec{};
  std::strcpy(rec.device_id, "OWN1");
  std::strcpy(rec.like_name, "Hall");
  // The hub builds a device object from the record; the test releases it with freeDevice at the
  // end.
  orvaDevice *device = hub.getDevice(rec);
  ASSERT_NE(device, nullptr);
  for (const Case &c : cases) {
    device->m_ownerName = QString::fromUtf8(c.owner);
    device->m_shareType = c.shareType;
    showDeviceStateDialog d(device, nullptr);
    EXPECT_EQ(d.form()->lineEdit_source->text().toStdString(), c.source) << c.owner;
    EXPECT_EQ(d.form()->lineEdit_5->text(), QStringLiteral("0.00 B"));
    EXPECT_EQ(d.form()->lineEdit_basic_name->text(), QStringLiteral("Hall"));
  }
  showDeviceStateDialog d(device, nullptr);
  d.show();
  ASSERT_TRUE(apptest::waitFor([&] { return d.productResults() == 1 && d.logoShown(); }));
  EXPECT_EQ(d.form()->lineEdit_device_fac->text(), QStringLiteral("Acme"));
  EXPECT_EQ(d.form()->lineEdit_device_devType->text(), QStringLiteral("PC-OWN1"));
  // 32 << 30 bytes is exactly 32 GB, and 1536 bytes is 1.5 KB.
  d.setStorage(32ULL << 30, 1536);
  EXPECT_EQ(d.form()->lineEdit_5->text(), QStringLiteral("32.00 GB"));
  EXPECT_EQ(d.form()->lineEdit_6->text(), QStringLiteral("1.50 KB"));
  hub.freeDevice(device);
}

// The own device's dialog against a simulated camera of the LAN: the card's sizes come from
// the device over its session, on a worker; the dialog opens before the device answers.
class OwnDeviceStorage : public LanPage {
 protected:
  // After the LAN and the cloud login, the hub loads its data so devices can be created and
  // connected.
  void SetUp() override {
    LanPage::SetUp();
    ASSERT_TRUE(hub.loadData());
  }
  // Logs out each device still connected and frees every one the test created, before the base
  // class checks the cloud.
  void TearDown() override {
    for (orvaDevice *d : devices) {
      if (d->m_connected) d->unLogin();
      hub.freeDevice(d);
    }
    LanPage::TearDown();
  }
  // Creates a device at the LAN peer's address and the port from the LAN world, then connects it
  // by starting a connect worker and waiting for it.
  orvaDevice *connected(const char *id) {
    const lanworld::device &ld = lanworld::find(id);
    orvaDevice *d = hub.getDevice(QString::fromUtf8(ld.id), QStringLiteral("SN"), 1, 1,
                                  QString::fromStdString(orvatest::peerAddr()), unsigned(ld.port));
    devices << d;
    connectThread t(QString::fromUtf8(ld.user), QString::fromUtf8(ld.pass), d, false, nullptr);
    t.start();
    t.wait();
    return d;
  }
  // No extra devices: only the LAN world's own devices are present.
  std::vector<std::string> lanArgs() const override { return {}; }
  // Gives the test access to the registered session handles and their use counts.
  globalData handles;
  QList<orvaDevice *> devices;
};

TEST_F(OwnDeviceStorage, SizesFromTheDeviceOrNone) {
  orvaDevice *cam = connected("LANCAM1");
  ASSERT_TRUE(cam->m_connected);
  // The expected texts follow whatever card size and free space the simulated camera reports.
  const orvatest::SimReply state = lan->call("camera.state", R"({"id":"LANCAM1"})");
  const auto size = static_cast<unsigned long long>(state.num("state.base.sdc_size"));
  const auto free = static_cast<unsigned long long>(state.num("state.base.sdc_free"));
  ASSERT_GT(size, 0u);
  struct Case {
    const char *what, *cameraSet;
    QString first, second;
  } cases[] = {
      {"a card", R"({"id":"LANCAM1","sdcard":"present"})", showDeviceStateDialog::StrSize(size),
       showDeviceStateDialog::StrSize(free)},
      {"no card", R"({"id":"LANCAM1","sdcard":"none"})", QStringLiteral("0.00 B"), QStringLiteral("0.00 B")},
      {"the device refuses", R"({"id":"LANCAM1","sdcard":"present","cmd":"code","code":"12","method":"GetBaseinfo"})",
       QStringLiteral("0.00 B"), QStringLiteral("0.00 B")},
  };
  for (const Case &c : cases) {
    ASSERT_TRUE(lan->call("camera.set", c.cameraSet).ok) << c.what;
    showDeviceStateDialog d(cam, nullptr);
    // The read runs on a worker, so the new dialog shows zero sizes until it finishes.
    EXPECT_FALSE(d.storageDone()) << c.what << ": the dialog did not wait";
    EXPECT_EQ(d.form()->lineEdit_5->text(), QStringLiteral("0.00 B")) << c.what;
    d.show();
    ASSERT_TRUE(apptest::waitFor([&] { return d.storageDone(); })) << c.what;
    EXPECT_EQ(d.form()->lineEdit_5->text(), c.first) << c.what;
    EXPECT_EQ(d.form()->lineEdit_6->text(), c.second) << c.what;
    // Once the read is done, the worker has released its use of the session handle.
    EXPECT_FALSE(handles.hasHandle(cam->m_handle)) << c.what << ": the worker let the session go";
    if (std::strcmp(c.what, "a card") == 0) {
      growToText(&d);  // as the program's text-fit filter does when a window is shown
      d.grab().save(QString::fromStdString(orvatest::artifactDir("discovery")) +
                    QStringLiteral("/own_device_info.png"));
    }
  }
  // Sets the camera back to answering every command before the silent case.
  ASSERT_TRUE(lan->call("camera.set", R"({"id":"LANCAM1","cmd":"answer","method":""})").ok);

  // Closed while the device keeps silent: closing does not wait, the worker keeps the session
  // registered until the read ends and then goes.
  ASSERT_TRUE(lan->call("camera.set", R"({"id":"LANCAM1","cmd":"silent","method":"GetBaseinfo"})").ok);
  orvavideo *handle = cam->m_handle;
  // Counts the GetBaseinfo commands the camera has received, so the test knows when a read has
  // started.
  auto asked = [&] { return int(lan->call("camera.stats", R"({"id":"LANCAM1"})").num("commands.GetBaseinfo")); };
  const int before = asked();
  {
    showDeviceStateDialog d(cam, nullptr);
    d.show();
    ASSERT_TRUE(apptest::waitFor([&] { return asked() == before + 1; }));
    // The silent read holds one use of the handle. Destroying the dialog at the end of this scope
    // does not wait for that read.
    EXPECT_EQ(handles.useCount(handle), 1);
  }
  EXPECT_EQ(handles.useCount(handle), 1) << "the read still runs";
  // A second dialog whose device then goes away: the read ends at once, no sizes.
  showDeviceStateDialog d(cam, nullptr);
  d.show();
  // The second dialog's read adds a use while the first read is still pending: two in all.
  EXPECT_EQ(handles.useCount(handle), 2);
  ASSERT_TRUE(apptest::waitFor([&] { return asked() == before + 2; }));
  // Dropping the connection ends both pending reads; the second dialog then shows zero sizes.
  ASSERT_TRUE(lan->call("camera.fault", R"({"id":"LANCAM1","fault":"drop"})").ok);
  ASSERT_TRUE(apptest::waitFor([&] { return d.storageDone(); }));
  EXPECT_EQ(d.form()->lineEdit_5->text(), QStringLiteral("0.00 B"));
  EXPECT_TRUE(apptest::waitFor([&] { return !handles.hasHandle(handle); })) << "both workers went";

  // A device without a session shows no sizes at once and starts no read.
  orvaDevice *off = hub.getDevice(QStringLiteral("LANNVR1"), QStringLiteral("SN"), 1, 1,
                                  QString::fromStdString(orvatest::peerAddr()), 9102);
  devices << off;
  showDeviceStateDialog none(off, nullptr);
  EXPECT_TRUE(none.storageDone());
  EXPECT_EQ(none.form()->lineEdit_5->text(), QStringLiteral("0.00 B"));
  EXPECT_EQ(none.form()->lineEdit_6->text(), QStringLiteral("0.00 B"));
}

// ---- the manual adding page ----

TEST_F(CloudLookups, ManualPageBindsAndShowsTheResultCodeText) {
  addDevice(QStringLiteral("FREE1"), "");
  addDevice(QStringLiteral("TAKEN1"), "friend@orvane.test");
  manualAddWindow page(&hub, nullptr);
  page.show();
  QSignalSpy done(&page, &manualAddWindow::successful);
  // The handler is registered before the click, because the box opens modally inside the click.
  auto press = [&](const QString &id, const QString &name) {
    page.form()->lineEdit_2->setText(id);
    page.form()->lineEdit->setText(name);
    QString text;
    apptest::whenModal([&](QWidget *w) {
      auto *box = qobject_cast<QMessageBox *>(w);
      ASSERT_NE(box, nullptr);
      // Failures too come with the information icon.
      EXPECT_EQ(box->icon(), QMessageBox::Information);
      text = box->windowTitle() + QLatin1Char('|') + box->text();
      box->button(QMessageBox::Ok)->click();
    });
    page.form()->pushButton->click();
    apptest::waitFor([&] { return !text.isEmpty(); });
    return text;
  };
  struct Case {
    const char *id, *name;
    QString shown;
    int successes;
  } cases[] = {
      {"NOPE1", "Cam", QStringLiteral("Error|Failed to add device(%1)").arg(camsData::getErrorCode(5001)), 0},
      {"TAKEN1", "Cam", QStringLiteral("Error|Failed to add device(%1)").arg(camsData::getErrorCode(207)), 0},
      {"FREE1", "客厅 \"cam\"", QStringLiteral("Tip|Device added successfully"), 1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(press(QString::fromUtf8(c.id), QString::fromUtf8(c.name)), c.shown) << c.id;
    // successful is emitted only on success, so its count rises only for FREE1.
    EXPECT_EQ(done.count(), c.successes) << c.id;
  }
  // The name with Chinese characters and quotes reaches the cloud unchanged, and the device now
  // belongs to the logged-in account.
  EXPECT_EQ(sim.call("cloud.device", R"({"device_id":"FREE1"})").str("device.like_name"), "客厅 \"cam\"");
  EXPECT_EQ(sim.call("cloud.device", R"({"device_id":"FREE1"})").str("device.owner_name"), "pager@orvane.test");
  // Empty fields send nothing (a field of blanks counts as filled).
  sim.call("cloud.requests", R"({"clear":true})");
  // Any empty field stops the add before anything is sent.
  for (auto [id, name] : {std::pair<const char *, const char *>{"", ""}, {"", "x"}, {"X", ""}}) {
    page.form()->lineEdit_2->setText(QString::fromUtf8(id));
    page.form()->lineEdit->setText(QString::fromUtf8(name));
    page.form()->pushButton->click();
  }
  EXPECT_EQ(sim.call("cloud.requests", R"({"cmd":"UserDeviceAdd"})").num("count"), 0);
}

// With no account logged in, the add button shows a login request instead of sending anything.
TEST(ManualPage, AsksForALoginFirst) {
  camsData hub{nullptr, false};
  manualAddWindow page(&hub, nullptr);
  // setID fills the id field.
  page.setID(QStringLiteral("ABC"));
  EXPECT_EQ(page.form()->lineEdit_2->text(), QStringLiteral("ABC"));
  page.form()->lineEdit->setText(QStringLiteral("n"));
  QString text;
  apptest::whenModal([&](QWidget *w) {
    auto *box = qobject_cast<QMessageBox *>(w);
    text = box->text();
    box->button(QMessageBox::Ok)->click();
  });
  page.form()->pushButton->click();
  EXPECT_EQ(text, QStringLiteral("Please login account before add equipment."));
}

}  // namespace
