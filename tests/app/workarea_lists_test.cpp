// The work area's device lists offscreen: the lists against the simulated cloud (paging,
// failed and malformed pages, the public list's own paging, list switches, collect and
// removal), and the LAN list (the search's answers, and simulated devices of the LAN peer
// namespace).
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>
#include <functional>
#include <cstring>
#include <memory>
#include <gtest/gtest.h>

#include "apptestutil.h"
#include "core/kit/loadingwidget.h"
#include "core/hub/camsdata.h"
#include "core/hub/orvadevice.h"
#include "shell/orvadeviceinfo.h"
#include "shell/workwindow.h"
#include "discovery/localsearchthread.h"
#include "lanworld.h"
#include "core/media/decodewidget.h"
#include "live/playwidget.h"
#include "conn/lansearch.h"
#include "orva/config.h"
#include "orva/config_keys.h"
#include "simprocess.h"
#include "ui_workwindow.h"
#include "usercentre/getdevicelistthread.h"
#include "workarea_fixture.h"

namespace {

using orvatest::SimProcess;
using workareatest::answerBox;

// Answers the LAN login dialog a device asks for before it plays.
void typeLogin(const QString &userName, const QString &password) {
  apptest::whenModal([userName, password](QWidget *w) {
    auto *user = w->findChild<QLineEdit *>(QStringLiteral("lineEdit"));
    auto *pass = w->findChild<QLineEdit *>(QStringLiteral("lineEdit_2"));
    ASSERT_TRUE(user && pass) << w->metaObject()->className();
    user->setText(userName);
    pass->setText(password);
    static_cast<QDialog *>(w)->accept();
  });
}

// ---- the LAN search's answers ----

// The answers are records built here and parsed; nothing is sent to their addresses.
TEST(LanAnswers, OneRecordPerDeviceAndBadAnswersLeftOut) {
  auto node = [](const char *id, const char *ip, int type, int chans, bool hasChans) {
    auto *n = static_cast<orva_localsearch_data *>(calloc(1, sizeof(orva_localsearch_data)));
    std::strncpy(n->device_id, id, sizeof n->device_id - 1);
    std::strncpy(n->ip, ip, sizeof n->ip - 1);
    std::strncpy(n->sn, "SN", sizeof n->sn - 1);
    n->device_type = uint32_t(type);
    n->channel_num = uint32_t(chans);
    n->has_channel_num = hasChans;
    n->port = 9100;
    return n;
  };
  std::vector<orva_localsearch_data *> nodes = {
      node("CAM1", "10.1.1.1", 1, 0, false),  node("", "10.1.1.2", 1, 0, false),
      node("CAM1", "10.1.1.3", 1, 0, false),  node("NVR1", "10.1.1.4", 100, 4, true),
      node("CAM2", "not-an-ip", 1, 0, false),
  };
  for (size_t i = 0; i + 1 < nodes.size(); ++i) nodes[i]->next = nodes[i + 1];
  const QList<deviceInfo> got = localSearchThread::fromAnswers(nodes[0]);
  ASSERT_EQ(got.size(), 2) << "no id, a repeated id, no IPv4 address: left out";
  EXPECT_EQ(got[0].deviceId, QStringLiteral("CAM1"));
  EXPECT_EQ(got[0].ip, QStringLiteral("10.1.1.1")) << "the first answer of an id wins";
  EXPECT_EQ(got[0].channelNum, 0);
  EXPECT_EQ(got[1].deviceId, QStringLiteral("NVR1"));
  EXPECT_EQ(got[1].channelNum, 4);
  EXPECT_EQ(got[1].deviceType, 100);
  orva_localsearch_free(nodes[0]);
}

// ---- lists against the simulated cloud ----

class Lists : public ::testing::Test {
 protected:
  void SetUp() override {
    orva_config(ORVA_CFG_TLS_CA_FILE, orvatest::testCaFile("ca.pem").c_str());
    ASSERT_TRUE(sim.start()) << sim.error();
    ASSERT_TRUE(sim.call("cloud.add_account", R"({"user":"friend@orvane.test","password":"friend12"})").ok);
  }
  void TearDown() override {
    work.reset();
    EXPECT_EQ(sim.call("cloud.violations").num("count"), 0);
  }
  void addDevice(const std::string &id, const std::string &owner, bool online = true, bool pub = false) {
    ASSERT_TRUE(sim.call("cloud.add_device", "{\"device_id\":\"" + id + "\",\"owner_name\":\"" + owner +
                                                 "\",\"online\":" + (online ? "true" : "false") +
                                                 ",\"public\":" + (pub ? "true" : "false") + "}")
                    .ok);
  }
  // Signs in and shows the work area, which loads its first list.
  void open() {
    QString error;
    ASSERT_TRUE(hub.login(QStringLiteral("pager@orvane.test"), QStringLiteral("pager1234"), error, &window))
        << error.toStdString();
    work.reset(new workwindow(camsData::m_currentData, nullptr));
    work->resize(1280, 760);
    work->show();
    // The first show loads the combo's list.
    ASSERT_TRUE(apptest::waitFor([&] { return work->listKind() != 0 && idle(); }));
  }
  bool idle() {
    return QApplication::activeModalWidget() == nullptr && (!work->listThread() || !work->listThread()->isRunning());
  }
  QStringList ids() {
    QStringList out;
    for (OrvaDeviceInfo *e : work->entries()) out << e->m_device->m_devID;
    return out;
  }
  QScrollBar *strip() { return work->form()->scrollArea->horizontalScrollBar(); }
  int listRequests() { return int(sim.call("cloud.requests", R"({"cmd":"UserDeviceList"})").num("count")); }
  OrvaDeviceInfo *entry(const QString &id) {
    for (OrvaDeviceInfo *e : work->entries())
      if (e->m_device->m_devID == id) return e;
    return nullptr;
  }

  SimProcess sim{std::vector<std::string>{"--cloud-account", "pager@orvane.test:pager1234"}};
  camsData hub{nullptr};
  QWidget window;
  std::unique_ptr<workwindow> work;
};

TEST_F(Lists, PagesOfTenByScrolling) {
  char id[8];
  for (int i = 0; i < 25; ++i) {
    std::snprintf(id, sizeof id, "P%02d", i);
    addDevice(id, "pager@orvane.test");
  }
  open();
  EXPECT_EQ(work->listKind(), 1);
  ASSERT_EQ(ids().size(), 10);
  EXPECT_EQ(ids().first(), QStringLiteral("P00"));
  ASSERT_TRUE(apptest::waitFor([&] { return strip()->maximum() > 0; })) << "ten entries are wider than the strip";
  apptest::waitFor([] { return false; }, 200);  // short: shows no page comes unasked
  EXPECT_EQ(ids().size(), 10) << "the next page waits for the scroll";
  for (int expect : {20, 25}) {
    const int max = strip()->maximum();
    strip()->setValue(max);
    ASSERT_TRUE(apptest::waitFor([&] { return ids().size() == expect && idle(); })) << ids().size();
    ASSERT_TRUE(apptest::waitFor([&] { return strip()->maximum() > max; }));
  }
  EXPECT_EQ(ids().last(), QStringLiteral("P24"));
  EXPECT_EQ(work->listThread(), nullptr) << "every page fetched";
  const int asked = listRequests();
  EXPECT_EQ(asked, 3);
  strip()->setValue(0);
  strip()->setValue(strip()->maximum());
  apptest::waitFor([] { return false; }, 200);  // short: shows no page comes unasked
  EXPECT_EQ(listRequests(), asked);

  // A wheel turn over the strip moves it sideways.
  strip()->setValue(0);
  QWheelEvent wheel(QPointF(10, 10), work->form()->scrollArea->viewport()->mapToGlobal(QPoint(10, 10)), QPoint(),
                    QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(work->form()->scrollArea->viewport(), &wheel);
  EXPECT_GT(strip()->value(), 0);
}

// A failed page keeps what came and asks for nothing more; the work area shows no message.
TEST_F(Lists, AFailedPageStopsPagingAndKeepsWhatCame) {
  for (int i = 0; i < 15; ++i) addDevice("F" + std::to_string(10 + i), "pager@orvane.test");
  open();
  ASSERT_EQ(ids().size(), 10);
  ASSERT_TRUE(apptest::waitFor([&] { return strip()->maximum() > 0; }));
  ASSERT_TRUE(sim.call("cloud.fault", R"({"server":"account","mode":"code","code":2,"cmd":"UserDeviceList"})").ok);
  const int before = listRequests();
  strip()->setValue(strip()->maximum());
  ASSERT_TRUE(apptest::waitFor([&] { return listRequests() == before + 1 && idle() && !work->listThread(); }));
  // Short: shows that no box comes up.
  EXPECT_FALSE(apptest::waitFor([] { return QApplication::activeModalWidget() != nullptr; }, 200));
  EXPECT_EQ(ids().size(), 10) << "what came stays";
  const int asked = listRequests();
  strip()->setValue(0);
  strip()->setValue(strip()->maximum());
  apptest::waitFor([] { return false; }, 200);  // short: shows no page comes unasked
  EXPECT_EQ(listRequests(), asked) << "no further page";
}

TEST_F(Lists, PagesThatAreShortEmptyOversizedOrIncomplete) {
  auto rec = [](const std::string &id) {
    return "{\"device_id\":\"" + id + "\",\"like_name\":\"" + id + "\",\"online\":1,\"get_type\":1,\"channel_num\":1}";
  };
  auto body = [&](int from, int n) {
    std::string b;
    for (int i = 0; i < n; ++i) b += (i ? "," : "") + rec("M" + std::to_string(from + i));
    return b;
  };
  // A page that leaves the strip room to spare while the list has more pulls the next page
  // at once (here the account's own list, which is empty): what settles is checked, not
  // the moment between the two pages.
  struct Case {
    const char *what;
    std::string reply;  // empty: the reply is no JSON
    int entries;
    int asked;  // list requests the reload makes
    bool more;  // the list keeps its pager for further pages
  } cases[] = {
      {"short", "{\"code\":0,\"count\":25,\"body\":[" + body(0, 3) + "]}", 3, 2, false},
      {"empty", "{\"code\":0,\"count\":0,\"body\":[]}", 0, 1, false},
      // Ten cards fill the strip: the next page waits for the scroll.
      {"oversized", "{\"code\":0,\"count\":15,\"body\":[" + body(0, 15) + "]}", 10, 1, true},
      // Records the library could not read are not counted as loaded.
      {"members missing", "{\"code\":0,\"count\":3,\"body\":[{\"device_id\":\"M9\"},{\"like_name\":\"no id\"},{}]}", 1,
       2, false},
      {"no JSON", "", 0, 1, false},
  };
  open();
  for (const Case &c : cases) {
    sim.call("cloud.requests", R"({"clear":true})");
    if (c.reply.empty())
      ASSERT_TRUE(sim.call("cloud.fault", R"({"server":"account","mode":"not_json","cmd":"UserDeviceList"})").ok);
    else
      ASSERT_TRUE(
          sim.call("cloud.fault", "{\"server\":\"account\",\"mode\":\"reply\",\"cmd\":\"UserDeviceList\",\"reply\":" +
                                      orvatest::jsonQuote(c.reply) + "}")
              .ok);
    work->onUpdateList();
    ASSERT_TRUE(apptest::waitFor([&] {
      return idle() && listRequests() == c.asked && (work->listThread() != nullptr) == c.more;
    })) << c.what
        << ": " << listRequests() << " requests, " << ids().size() << " entries";
    apptest::waitFor([] { return false; }, 200);  // short: shows nothing more is asked
    EXPECT_EQ(listRequests(), c.asked) << c.what << ": nothing more is asked";
    EXPECT_EQ(ids().size(), c.entries) << c.what;
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << c.what << ": a failed page shows no message";
  }
}

// A cloud whose total is larger than what it gives never keeps the strip asking: a page that
// brings no new device ends the paging (the strip fills by itself, and a public list pulls
// its next page while its pages show few devices); the busy overlay goes and the strip
// shows what came. A reload asks again.
TEST_F(Lists, AHostileTotalEndsThePagingAtThePageThatBringsNothingNew) {
  auto record = [](const char *id, int getType, int online) {
    return std::string("{\"device_id\":\"") + id + "\",\"like_name\":\"again\",\"online\":" + std::to_string(online) +
           ",\"get_type\":" + std::to_string(getType) + ",\"channel_num\":1}";
  };
  struct Case {
    const char *what;
    std::string reply;
    bool publicList;
    int pages;
    QStringList shown;
  } cases[] = {
      {"empty pages under a total of 1,000,000", R"({"code":0,"count":1000000,"body":[]})", false, 1, {}},
      {"one device again and again under 2^31-1",
       R"({"code":0,"count":2147483647,"body":[)" + record("DUP1", 1, 1) + "]}",
       false,
       2,
       {"DUP1"}},
      {"the public list, one offline device again under 2^31-1",
       R"({"code":0,"count":2147483647,"body":[)" + record("PUB1", 3, 0) + "]}",
       true,
       2,
       {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    sim.call("cloud.clear_faults");
    ASSERT_TRUE(sim.call("cloud.fault",
                         "{\"server\":\"account\",\"mode\":\"reply\",\"cmd\":\"UserDeviceList\","
                         "\"count\":-1,\"reply\":" +
                             orvatest::jsonQuote(c.reply) + "}")
                    .ok);
    sim.call("cloud.requests", R"({"clear":true})");
    if (!work)
      open();
    else if (c.publicList)
      work->MyCollectDevice();
    else
      work->onUpdateList();
    ASSERT_TRUE(apptest::waitFor([&] { return listRequests() >= c.pages && idle(); }));
    // Nothing more is asked for, however long one waits (short: shows nothing comes).
    EXPECT_FALSE(apptest::waitFor([&] { return listRequests() > c.pages; }, 1500)) << listRequests();
    EXPECT_EQ(listRequests(), c.pages);
    EXPECT_EQ(ids(), c.shown);
    EXPECT_EQ(work->listThread(), nullptr) << "the paging ended";
  }
  sim.call("cloud.clear_faults");
}

TEST_F(Lists, ThePublicListPullsItsNextPageAndSwitchesCleanly) {
  char id[8];
  for (int i = 0; i < 12; ++i) {
    std::snprintf(id, sizeof id, "PUB%02d", i);
    addDevice(id, "friend@orvane.test", i >= 7, true);
  }
  open();
  work->MyCollectDevice();
  EXPECT_EQ(work->listKind(), 3);
  EXPECT_EQ(work->form()->comboBox->currentText(), QStringLiteral("Public device"));
  ASSERT_TRUE(apptest::waitFor([&] { return ids().size() == 5 && idle(); })) << ids().join(',').toStdString();
  EXPECT_EQ(ids(), (QStringList{"PUB07", "PUB08", "PUB09", "PUB10", "PUB11"})) << "offline ones are left out";
  EXPECT_EQ(work->listThread(), nullptr);

  // The combo's own choice clears the button's choice.
  work->form()->comboBox->setCurrentIndex(2);
  EXPECT_EQ(work->listKind(), 2);

  // A switch right after the public list's first page: its pull of the next page does not
  // land on the new list.
  sim.call("cloud.requests", R"({"clear":true})");
  work->MyCollectDevice();
  work->form()->comboBox->setCurrentIndex(0);
  ASSERT_TRUE(apptest::waitFor([&] { return idle(); }));
  apptest::waitFor([] { return false; }, 300);  // short: shows no second public page comes
  EXPECT_EQ(work->listKind(), 1);
  const orvatest::SimReply r = sim.call("cloud.requests", R"({"cmd":"UserDeviceList"})");
  int publicPages = 0;
  for (size_t i = 0; i < r["requests"].size(); ++i)
    publicPages += r["requests"].at(i)["request"]["body"]["get_type"].integer() == 3;
  EXPECT_EQ(publicPages, 1);
}

TEST_F(Lists, CollectAndRemoveReachTheCloudAndReloadTheList) {
  addDevice("OWN1", "pager@orvane.test");
  addDevice("OFF1", "pager@orvane.test", false);
  addDevice("FR1", "friend@orvane.test");
  ASSERT_TRUE(sim.call("cloud.share", R"({"device_id":"FR1","user":"pager@orvane.test"})").ok);
  open();
  ASSERT_EQ(ids(), (QStringList{"OFF1", "OWN1"}));

  // Collect from the entry's menu.
  QString text;
  OrvaDeviceInfo *own = entry(QStringLiteral("OWN1"));
  answerBox(QMessageBox::Ok, &text);
  // As the menu does: from the event loop.
  QMetaObject::invokeMethod(own, "onCollect", Qt::QueuedConnection);
  ASSERT_TRUE(apptest::waitFor([&] { return !text.isEmpty(); }));
  EXPECT_EQ(text, QStringLiteral("collect device successful!"));
  ASSERT_TRUE(apptest::waitFor([&] { return idle() && ids().size() == 2 && entry(QStringLiteral("OWN1")) != own; }))
      << "the list came again";
  EXPECT_EQ(entry(QStringLiteral("OWN1"))->m_device->m_isLike, 1);
  EXPECT_NE(sim.call("cloud.account", R"({"user":"pager@orvane.test"})").raw.find("OWN1"), std::string::npos);

  // Removal: Cancel keeps it; a refused removal keeps it with its message; OK removes it.
  text.clear();
  answerBox(QMessageBox::Cancel, &text);
  QMetaObject::invokeMethod(entry(QStringLiteral("OFF1")), "onDelete", Qt::QueuedConnection);
  ASSERT_TRUE(apptest::waitFor([&] { return !text.isEmpty() && idle(); }));
  EXPECT_EQ(text, QStringLiteral("Sure to delete device \"OFF1\" ?"));
  EXPECT_EQ(ids().size(), 2);
  ASSERT_TRUE(sim.call("cloud.fault", R"({"server":"account","mode":"code","code":5007,"cmd":"UserDeviceDel"})").ok);
  QString second;
  answerBox(QMessageBox::Ok);
  answerBox(QMessageBox::Ok, &second);
  QMetaObject::invokeMethod(entry(QStringLiteral("OFF1")), "onDelete", Qt::QueuedConnection);
  ASSERT_TRUE(apptest::waitFor([&] { return !second.isEmpty() && idle(); }));
  EXPECT_EQ(second, QStringLiteral("Failed to delete device"));
  EXPECT_EQ(ids().size(), 2);
  second.clear();
  answerBox(QMessageBox::Ok);
  answerBox(QMessageBox::Ok, &second);
  QMetaObject::invokeMethod(entry(QStringLiteral("OFF1")), "onDelete", Qt::QueuedConnection);
  ASSERT_TRUE(apptest::waitFor([&] { return !second.isEmpty() && idle() && ids() == QStringList{"OWN1"}; }))
      << ids().join(',').toStdString();
  EXPECT_EQ(second, QStringLiteral("Delete device success"));
  EXPECT_EQ(sim.call("cloud.device", R"({"device_id":"OFF1"})").str("device.owner_name"), "");

  // A device shared to the account: its share is removed, not the device.
  work->form()->comboBox->setCurrentIndex(2);
  ASSERT_TRUE(apptest::waitFor([&] { return idle() && ids() == QStringList{"FR1"}; }));
  second.clear();
  sim.call("cloud.requests", R"({"clear":true})");
  answerBox(QMessageBox::Ok);
  answerBox(QMessageBox::Ok, &second);
  QMetaObject::invokeMethod(entry(QStringLiteral("FR1")), "onDelShareDevice", Qt::QueuedConnection);
  ASSERT_TRUE(apptest::waitFor([&] { return !second.isEmpty() && idle() && ids().isEmpty(); }));
  EXPECT_EQ(work->listKind(), 2) << "the shared list came again";
  EXPECT_EQ(sim.call("cloud.requests", R"({"cmd":"UserDeviceShareDel"})").num("count"), 1);
  EXPECT_EQ(sim.call("cloud.requests", R"({"cmd":"UserDeviceDel"})").num("count"), 0);
  EXPECT_EQ(sim.call("cloud.device", R"({"device_id":"FR1"})").str("device.owner_name"), "friend@orvane.test");
}

// A kind chosen in the list box while "View Photo", "View Recording" or the management page
// is up brings the device grid back with that kind's list.
TEST_F(Lists, AKindChosenOnAnotherPageBringsTheGridBackWithItsList) {
  addDevice("OWN1", "pager@orvane.test");
  addDevice("FR1", "friend@orvane.test");
  ASSERT_TRUE(sim.call("cloud.share", R"({"device_id":"FR1","user":"pager@orvane.test"})").ok);
  QTemporaryDir media;
  ASSERT_TRUE(media.isValid());
  hub.setPicturePath(media.path());
  hub.setVideoPath(media.path());
  open();
  ASSERT_EQ(ids(), QStringList{"OWN1"});
  const struct {
    const char *button;
    int index, kind;
    const char *ids;
  } cases[] = {
      {"pushButton_5", 2, 2, "FR1"}, {"pushButton_7", 0, 1, "OWN1"}, {"pushButton_5", 0, 1, "OWN1"},
      {"pushButton_7", 2, 2, "FR1"}, {"pushButton_6", 0, 1, "OWN1"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.button);
    work->findChild<QPushButton *>(QLatin1String(c.button))->click();
    ASSERT_NE(work->form()->stackedWidget->currentIndex(), 0);
    ASSERT_TRUE(apptest::waitFor([&] { return idle(); }));
    work->form()->comboBox->setCurrentIndex(c.index);
    ASSERT_TRUE(apptest::waitFor([&] { return idle() && ids() == QStringList{QLatin1String(c.ids)}; }))
        << ids().join(',').toStdString();
    EXPECT_EQ(work->form()->stackedWidget->currentIndex(), 0);
    EXPECT_EQ(work->listKind(), c.kind);
    EXPECT_TRUE(apptest::waitFor([&] { return work->entries().front()->isVisible(); }));
  }
}

// The selected-device menu's "Delete device" removes the selected tile's own device from the
// account; the tile keeps it and the list is not loaded again.
TEST_F(Lists, TheMenusDeleteLeavesTheTileAndTheList) {
  addDevice("MENU1", "pager@orvane.test");
  open();
  ASSERT_EQ(ids(), QStringList{"MENU1"});
  OrvaDeviceInfo *shown = entry(QStringLiteral("MENU1"));
  playwidget *tile = work->getView(0);
  tile->m_device = shown->m_device;  // as a start leaves it
  work->setCurrentSelection(tile);
  work->updateState();
  const int asked = listRequests();
  QString question, outcome;
  answerBox(QMessageBox::Ok, &question);
  answerBox(QMessageBox::Ok, &outcome);
  QMetaObject::invokeMethod(work.get(), "onDeleteDevice", Qt::QueuedConnection);
  ASSERT_TRUE(apptest::waitFor([&] { return !outcome.isEmpty() && idle(); }));
  EXPECT_EQ(question, QStringLiteral("Sure to delete device \"MENU1\""));
  EXPECT_EQ(outcome, QStringLiteral("Delete device success"));
  EXPECT_EQ(sim.call("cloud.device", R"({"device_id":"MENU1"})").str("device.owner_name"), "");
  EXPECT_EQ(tile->m_device, shown->m_device) << "the tile keeps its device";
  EXPECT_EQ(entry(QStringLiteral("MENU1")), shown) << "the list stays as it is";
  EXPECT_EQ(listRequests(), asked);
  tile->m_device = nullptr;
}

// Removing a device that plays asks with the tile's number, closes the tile, removes it
// from the account and loads its list again. The tile plays the camera over the LAN road
// (the same device id as the account's entry), which is where the work area looks for it.
class PlayingRemoval : public Lists {
 protected:
  SimProcess lan{lanworld::options()};
};

TEST_F(PlayingRemoval, AsksWithTheTileNumberClosesTheTileAndReloads) {
  ASSERT_TRUE(orvatest::hasLanPeer());
  ASSERT_TRUE(lan.start()) << lan.error();
  addDevice("LANCAM1", "pager@orvane.test");
  ASSERT_TRUE(sim.call("cloud.add_device", R"({"device_id":"LANCAM1","like_name":"<i>Gate</i> &lt;1&gt;"})").ok);
  addDevice("OWN2", "pager@orvane.test");
  open();
  QStringList shown = ids();
  shown.sort();
  ASSERT_EQ(shown, (QStringList{"LANCAM1", "OWN2"}));

  const lanworld::device &cam = lanworld::find("LANCAM1");
  orvaDevice *onLan =
      hub.getDevice(QStringLiteral("LANCAM1"), QString(), 1, 1, QString::fromStdString(orvatest::peerAddr()), cam.port);
  typeLogin(QString::fromUtf8(cam.user), QString::fromUtf8(cam.pass));
  playwidget *tile = work->getView(2);
  tile->startPlay(onLan, false, false);
  hub.freeDevice(onLan);  // the tile holds its own use
  ASSERT_TRUE(apptest::waitFor([&] { return tile->isPlaying() && !tile->isStarting(); }));

  QString question, outcome;
  answerBox(QMessageBox::Ok, &question);
  answerBox(QMessageBox::Ok, &outcome);
  QMetaObject::invokeMethod(entry(QStringLiteral("LANCAM1")), "onDelete", Qt::QueuedConnection);
  ASSERT_TRUE(apptest::waitFor([&] { return !outcome.isEmpty() && idle() && ids() == QStringList{"OWN2"}; }))
      << ids().join(',').toStdString();
  EXPECT_EQ(question, QStringLiteral("Sure to delete device \"<i>Gate</i> &lt;1&gt;\", At window number 3 !"));
  EXPECT_EQ(outcome, QStringLiteral("Delete device success"));
  EXPECT_FALSE(tile->isPlaying()) << "the tile was closed first";
  EXPECT_EQ(sim.call("cloud.device", R"({"device_id":"LANCAM1"})").str("device.owner_name"), "");
  EXPECT_EQ(work->listKind(), 1) << "the own list came again";
}

// ---- the LAN list ----

class LanList : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(orvatest::hasLanPeer());
    ASSERT_TRUE(lan.start()) << lan.error();
    ASSERT_TRUE(hub.loadData());
  }
  QStringList ids() {
    QStringList out;
    for (OrvaDeviceInfo *e : work->entries()) out << e->m_device->m_devID;
    out.sort();
    return out;
  }
  SimProcess lan{lanworld::options()};
  camsData hub{nullptr, false};
  std::unique_ptr<workwindow> work;
};

TEST_F(LanList, LocalLoginListsTheLanAndPlaysADevice) {
  work.reset(new workwindow(camsData::m_currentData, nullptr));
  EXPECT_EQ(work->form()->comboBox->count(), 1);
  EXPECT_EQ(work->form()->comboBox->itemText(0), QStringLiteral("Local device"));
  EXPECT_TRUE(work->form()->label_22->isVisibleTo(work.get()));
  work->resize(1280, 760);
  work->show();
  const QStringList all{"LANCAM1", "LANNVR1", "LANREFUSE", "LANSILENT", "LANUTF8"};
  ASSERT_TRUE(apptest::waitFor([&] { return ids() == all; })) << ids().join(',').toStdString();
  for (OrvaDeviceInfo *e : work->entries()) {
    EXPECT_TRUE(e->m_device->m_isLocal);
    EXPECT_EQ(e->m_device->m_ip.toStdString(), orvatest::peerAddr());
    EXPECT_EQ(e->listKind(), 6);
  }

  // "local update" searches again; answers that are no messages change nothing.
  ASSERT_TRUE(lan.call("platform.device.set", R"({"id":"LANCAM1","search":"stray"})").ok);
  const QList<OrvaDeviceInfo *> before = work->entries();
  work->on_label_22_linkActivated(QStringLiteral("back"));
  ASSERT_TRUE(apptest::waitFor([&] { return work->entries() != before && ids() == all; }))
      << ids().join(',').toStdString();

  // A double click plays the device on the selected tile, after asking for its login.
  OrvaDeviceInfo *cam = nullptr;
  for (OrvaDeviceInfo *e : work->entries())
    if (e->m_device->m_devID == QLatin1String("LANCAM1")) cam = e;
  ASSERT_NE(cam, nullptr);
  typeLogin(QStringLiteral("admin"), QStringLiteral("secret"));
  emit cam->doubleClicked();
  playwidget *tile = work->selectedTile();
  ASSERT_NE(tile, nullptr);
  ASSERT_TRUE(apptest::waitFor([&] { return tile->isPlaying() && !tile->isStarting(); }));
  EXPECT_EQ(tile->m_device, cam->m_device);
  EXPECT_TRUE(cam->m_device->m_connected);
  EXPECT_TRUE(apptest::waitFor([&] { return tile->surface()->frames() > 0; }));
  // A second double click of the playing device on another tile makes the first one shake.
  work->setCurrentSelection(work->getView(1));
  emit cam->doubleClicked();
  EXPECT_FALSE(work->getView(1)->isPlaying());
  // Local mode again closes every tile.
  work->setMode(2);
  ASSERT_TRUE(apptest::waitFor([&] { return !tile->isPlaying(); }));
}

TEST_F(LanList, ASearchCutShortIsLetGoUnwaited) {
  struct Case {
    const char *what;
    std::function<void(workwindow *)> cut;
  } cases[] = {
      {"another list asked for", [](workwindow *w) { w->setMode(3); }},
      {"the overlay closed", [](workwindow *w) { w->findChild<loadingWidget *>()->close(); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    work.reset(new workwindow(camsData::m_currentData, nullptr));
    work->resize(1280, 760);
    // Boxes a failed cloud list may show (no account is signed in) are closed.
    QTimer boxes;
    QObject::connect(&boxes, &QTimer::timeout, [] {
      if (QWidget *w = QApplication::activeModalWidget()) w->close();
    });
    boxes.start(20);
    // The first show searches the LAN; the search is cut from inside its busy loop.
    QPointer<localSearchThread> search;
    bool cut = false;
    // A search let go has no parent when it goes (one waited for is deleted by the work
    // area, its parent): so its end shows whether the work area went on, however long the
    // cut itself took a busy machine.
    bool letGo = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      search = work->findChild<localSearchThread *>();
      if (!search || !search->isRunning() || !work->findChild<loadingWidget *>()) return;
      poll.stop();
      QObject::connect(search, &QObject::destroyed, [&letGo](QObject *o) { letGo = !o->parent(); });
      cut = true;
      c.cut(work.get());
    });
    poll.start(5);
    work->show();
    ASSERT_TRUE(apptest::waitFor([&] { return cut; }));
    EXPECT_TRUE(apptest::waitFor([&] { return search.isNull(); })) << "the search deletes itself when done";
    EXPECT_TRUE(letGo) << "the work area went on and let the search go, unwaited";
    QCoreApplication::processEvents();
    EXPECT_TRUE(ids().isEmpty()) << ids().join(',').toStdString();
    EXPECT_TRUE(work->findChildren<loadingWidget *>().isEmpty());
    work.reset();
  }
}

// Another list asked for in the very turn of the loop that brings the search's end (its
// overlay has not given way yet): the strip is the new list's, and what the search found
// is not listed on it.
TEST_F(LanList, ASearchEndingAsAnotherListIsAskedForListsNothing) {
  // The switch is hooked to the search's end once the search is seen running; a machine busy
  // enough to let the whole search pass before that is tried again, as the case is not made.
  bool switched = false;
  for (int attempt = 0; attempt < 5 && !switched; ++attempt) {
    SCOPED_TRACE(attempt);
    work.reset(new workwindow(camsData::m_currentData, nullptr));
    work->resize(1280, 760);
    // Boxes a failed cloud list may show (no account is signed in) are closed.
    QTimer boxes;
    QObject::connect(&boxes, &QTimer::timeout, [] {
      if (QWidget *w = QApplication::activeModalWidget()) w->close();
    });
    boxes.start(20);
    // The switch is queued behind the overlay's own receiver of the search's end.
    QPointer<localSearchThread> search;
    bool seen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      search = work->findChild<localSearchThread *>();
      if (!search || !search->isRunning()) return;
      poll.stop();
      seen = true;
      QObject::connect(
          search, &QThread::finished, work.get(),
          [this, &switched] {
            switched = true;
            work->setMode(3);
          },
          Qt::QueuedConnection);
    });
    poll.start(5);
    work->show();
    // Until the search went and the switch's list was loaded; or, the hook missed, the LAN's
    // own list was built.
    ASSERT_TRUE(apptest::waitFor([&] {
      if (!seen || !search.isNull() || work->localListBuilding()) return false;
      if (!switched) {
        QCoreApplication::sendPostedEvents();  // a switch already queued comes first
        if (!switched) return work->listKind() == 6 && !work->entries().isEmpty();
        return false;
      }
      return work->listKind() != 6 && (!work->listThread() || !work->listThread()->isRunning());
    }));
    if (!switched) continue;
    QCoreApplication::processEvents();
    EXPECT_TRUE(ids().isEmpty()) << ids().join(',').toStdString();
  }
  EXPECT_TRUE(switched) << "the switch never met the search's end";
}

}  // namespace
