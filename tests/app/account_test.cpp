// The device's account actions against the simulated cloud (collect, public share, share
// with its state machine and the restored public share after a failed private one) and its
// location text from the simulated location services over verified HTTPS.
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QSignalSpy>
#include <cstring>
#include <gtest/gtest.h>

#include "apptestutil.h"
#include "core/hub/camsdata.h"
#include "core/hub/orvadevice.h"
#include "core/startup/appsettings.h"
#include "orva/config.h"
#include "orva/config_keys.h"
#include "orva/protocol_constants.h"
#include "simprocess.h"
#include "usercentre/getdevicelistthread.h"

namespace {

using orvatest::SimProcess;

const char kKey[] = "test-location-key-0123456789abcd";

DevInf record(const char *id, const char *ipaddr, const char *location) {
  DevInf r{};
  std::strncpy(r.device_id, id, sizeof r.device_id - 1);
  std::strncpy(r.ipaddr, ipaddr, sizeof r.ipaddr - 1);
  std::strncpy(r.location, location, sizeof r.location - 1);
  r.get_type = 1;
  r.online = 1;
  return r;
}

// Answers the next message box with the given button; keeps its text.
void answerBox(QMessageBox::StandardButton button, QString *text = nullptr) {
  apptest::whenModal([button, text](QWidget *w) {
    auto *box = qobject_cast<QMessageBox *>(w);
    ASSERT_NE(box, nullptr);
    if (text) *text = box->windowTitle() + QLatin1Char('|') + box->text();
    ASSERT_NE(box->button(button), nullptr);
    box->button(button)->click();
  });
}

class Account : public ::testing::Test {
 protected:
  void SetUp() override {
    orva_config(ORVA_CFG_TLS_CA_FILE, orvatest::testCaFile("ca.pem").c_str());
    const QString service = QStringLiteral("https://%1").arg(QLatin1String(ORVA_SIM_LOCATION_ADDR));
    orva_config(ORVA_CFG_APP_LOCATION_IP_SERVICE, service.toUtf8().constData());
    orva_config(ORVA_CFG_APP_LOCATION_GEO_SERVICE, (service + QStringLiteral("/")).toUtf8().constData());
    orva_config(ORVA_CFG_APP_LOCATION_IP_KEY, kKey);
    ASSERT_TRUE(sim.start()) << sim.error();
  }
  void TearDown() override { EXPECT_EQ(sim.call("cloud.violations").num("count"), 0); }

  bool signIn() {
    QString error;
    return hub.login(QStringLiteral("demo@orvane.test"), QStringLiteral("orva1234"), error, &window);
  }
  // The account's own devices as the cloud lists them.
  orvaDevice *ownDevice(const char *id) {
    getDeviceListThread pages(1, nullptr);
    pages.start();
    pages.wait();
    for (const DevInf &r : qAsConst(pages.devList))
      if (std::strcmp(r.device_id, id) == 0) return hub.getDevice(r);
    return nullptr;
  }
  orvatest::SimReply cloudDevice(const char *id) {
    return sim.call("cloud.device", std::string("{\"device_id\":\"") + id + "\"}");
  }
  // The hub's web requests still on their way. Qt's own resends of a request whose
  // connection was reset belong to the reply they resend, so once this is 0 the service
  // has heard everything it will hear, and the answers were taken.
  int repliesInFlight() {
    int n = 0;
    for (QNetworkReply *r : hub.findChildren<QNetworkReply *>()) n += !r->isFinished();
    return n;
  }
  bool repliesDone() {
    return apptest::waitFor([&] { return repliesInFlight() == 0; });
  }
  int locationRequests(const std::string &path) {
    const orvatest::SimReply r = sim.call("location.requests");
    int n = 0;
    for (size_t i = 0; i < r["requests"].size(); ++i) n += r["requests"].at(i)["path"].str() == path;
    return n;
  }

  SimProcess sim{SimProcess::Options{{"--demo", "--location", "--location-key", kKey}, {}, {}, {}, orvatest::kHangMs}};
  camsData hub{nullptr};
  QWidget window;
};

TEST_F(Account, CollectAndPublicShare) {
  ASSERT_TRUE(signIn());
  orvaDevice *d = ownDevice("ORVC0002");
  ASSERT_NE(d, nullptr);
  QSignalSpy likes(d, &orvaDevice::likeChanged);
  QString error;
  ASSERT_TRUE(d->setLike(true, error, &window)) << error.toStdString();
  EXPECT_EQ(d->m_isLike, 1);
  ASSERT_EQ(likes.count(), 1);
  const std::string likedRaw = sim.call("cloud.account", R"({"user":"demo@orvane.test"})").raw;
  EXPECT_NE(likedRaw.find("ORVC0002"), std::string::npos) << "in the account's collection";
  EXPECT_FALSE(d->setLike(true, error, &window)) << "collected already: refused";
  EXPECT_EQ(error, camsData::getErrorCode(5004));
  ASSERT_TRUE(d->setLike(false, error, &window));
  EXPECT_EQ(d->m_isLike, 0);

  struct Step {
    bool on;
    int before, after;
    bool result;
    bool cloudPublic;
    bool commandSent;
  } steps[] = {
      {true, 0, 1, true, true, true},    {true, 1, 1, true, true, false},    // public already: no command
      {false, 1, 0, true, false, true},  {false, 0, 0, true, false, false},  // not public: nothing to switch off
      {false, 2, 2, true, false, false},                                     // shared privately: no public share to end
  };
  for (const Step &s : steps) {
    d->m_shareType = s.before;
    sim.call("cloud.requests", R"({"clear":true})");
    EXPECT_EQ(d->setPublicShare(s.on, &window), s.result);
    EXPECT_EQ(d->m_shareType, s.after);
    EXPECT_EQ(cloudDevice("ORVC0002")["device"]["public"].boolean(), s.cloudPublic);
    EXPECT_EQ(sim.call("cloud.requests", R"({"cmd":"UserDeviceShare"})").num("count") > 0, s.commandSent);
  }
}

TEST_F(Account, ShareDeviceAndItsQuestions) {
  ASSERT_TRUE(signIn());
  orvaDevice *d = ownDevice("ORVC0003");
  ASSERT_NE(d, nullptr);
  QString box, error;

  // Public already and asked for the square: only the note.
  ASSERT_TRUE(d->setPublicShare(true, &window));
  sim.call("cloud.requests", R"({"clear":true})");
  answerBox(QMessageBox::Ok, &box);
  EXPECT_TRUE(d->shareDevice(QStringLiteral("xxxx"), error, &window));
  EXPECT_EQ(box, QStringLiteral("Tip|The device is already public share"));
  EXPECT_EQ(sim.call("cloud.requests", R"({"cmd":"UserDeviceShare"})").num("count"), 0);

  // Public, to one account, Cancel: nothing changes.
  answerBox(QMessageBox::Cancel, &box);
  EXPECT_FALSE(d->shareDevice(QStringLiteral("friend@orvane.test"), error, &window));
  EXPECT_EQ(d->m_shareType, 1);
  EXPECT_TRUE(cloudDevice("ORVC0003")["device"]["public"].boolean());

  // Public, to an account that does not exist, OK: the public share is given up, then the
  // share fails; nothing is shared any more.
  answerBox(QMessageBox::Ok);
  apptest::whenModal([&](QWidget *w) {
    auto *m = qobject_cast<QMessageBox *>(w);
    ASSERT_NE(m, nullptr);
    box = m->windowTitle() + QLatin1Char('|') + m->text();
    m->button(QMessageBox::Ok)->click();
  });
  EXPECT_FALSE(d->shareDevice(QStringLiteral("nobody@orvane.test"), error, &window));
  apptest::waitFor([&] { return box.startsWith(QStringLiteral("Error|")); });
  EXPECT_TRUE(box.startsWith(QStringLiteral("Error|Faile to share equipment("))) << box.toStdString();
  EXPECT_EQ(d->m_shareType, 2);
  EXPECT_FALSE(cloudDevice("ORVC0003")["device"]["public"].boolean());
  EXPECT_EQ(cloudDevice("ORVC0003")["device"]["shares"].size(), 0u);

  // Public, to a real account, OK: public share off, private share on.
  ASSERT_TRUE(d->setPublicShare(true, &window));
  ASSERT_EQ(d->m_shareType, 1);
  answerBox(QMessageBox::Ok);
  apptest::whenModal([&](QWidget *w) {
    auto *m = qobject_cast<QMessageBox *>(w);
    ASSERT_NE(m, nullptr);
    box = m->windowTitle() + QLatin1Char('|') + m->text();
    m->button(QMessageBox::Ok)->click();
  });
  EXPECT_TRUE(d->shareDevice(QStringLiteral("friend@orvane.test"), error, &window));
  apptest::waitFor([&] { return box.startsWith(QStringLiteral("Tip|")); });
  EXPECT_EQ(box, QStringLiteral("Tip|Successful share equipment"));
  EXPECT_EQ(d->m_shareType, 2);
  const orvatest::SimReply after = cloudDevice("ORVC0003");
  EXPECT_FALSE(after["device"]["public"].boolean());
  ASSERT_EQ(after["device"]["shares"].size(), 1u);
  EXPECT_EQ(after["device"]["shares"].at(0).str(), "friend@orvane.test");
}

TEST_F(Account, LocationTextFromTheIpService) {
  struct Case {
    const char *what;
    const char *ip;
    QString answer;  // empty: the canned answer; "close": a network error
    QString text;    // expected location text; empty: none set
    bool viaGeo;     // the reverse-geocoding service was asked for it
  } cases[] = {
      {"four parts", "198.51.100.1", R"({"address":"A|B|C|D","status":0})", "B.C", false},
      {"two parts only", "198.51.100.2", R"({"address":"A|B"})", "", false},
      {"no JSON", "198.51.100.3", "<html>busy</html>", "", false},
      {"an address that is no text", "198.51.100.4", R"({"address":5})", "", false},
      {"no address: the position is asked", "198.51.100.5", R"({"status":1})",
       "Harbour Road 1, Orvane City (22.5,113.9)", true},
      {"a network error", "198.51.100.6", "close", "", false},
  };
  // Every reply the program made, once finished (a resent request stays one reply).
  int replies = 0;
  auto *net = hub.findChild<QNetworkAccessManager *>();
  ASSERT_NE(net, nullptr);
  QObject::connect(net, &QNetworkAccessManager::finished, &window, [&replies] { ++replies; });
  for (const Case &c : cases) {
    const std::string args = c.answer == QStringLiteral("close")
                                 ? std::string("{\"service\":\"ip\",\"key\":\"") + c.ip + "\",\"close\":true}"
                                 : std::string("{\"service\":\"ip\",\"key\":\"") + c.ip +
                                       "\",\"body\":" + orvatest::jsonQuote(c.answer.toStdString()) + "}";
    ASSERT_TRUE(sim.call("location.answer", args).ok);
    sim.call("location.requests", R"({"clear":true})");
    orvaDevice *d = hub.getDevice(record((std::string("LOC") + c.ip).c_str(), c.ip, "113.9,22.5"));
    QSignalSpy updated(d, &orvaDevice::locationStrUpdated);
    const int before = replies;
    ASSERT_GT(repliesInFlight(), 0) << c.what;
    ASSERT_TRUE(repliesDone()) << c.what;
    EXPECT_EQ(replies - before, c.viaGeo ? 2 : 1) << c.what;
    EXPECT_EQ(updated.count() > 0, !c.text.isEmpty()) << c.what;
    EXPECT_EQ(d->m_locationStr, c.text) << c.what;
    // The program asks once; Qt sends a request again (a few times) when the server resets
    // the connection before any answer.
    if (c.answer == QStringLiteral("close"))
      EXPECT_GE(locationRequests(ORVA_LOCATION_IP_PATH), 1) << c.what;
    else
      EXPECT_EQ(locationRequests(ORVA_LOCATION_IP_PATH), 1) << c.what;
    EXPECT_EQ(locationRequests(ORVA_LOCATION_GEO_PATH), c.viaGeo ? 1 : 0) << c.what;
  }
  // The query carries the key, the address and the coordinate system; a second device of
  // the same address takes the cached text without asking.
  sim.call("location.requests", R"({"clear":true})");
  orvaDevice *again = hub.getDevice(record("LOCAGAIN", "198.51.100.1", "1,2"));
  EXPECT_EQ(again->m_locationStr, QStringLiteral("B.C"));
  EXPECT_EQ(repliesInFlight(), 0) << "the cached text asks nothing";
  hub.getDevice(record("LOCKEY", "198.51.100.9", "1,2"));
  ASSERT_TRUE(repliesDone());
  const orvatest::SimReply q = sim.call("location.requests");
  ASSERT_EQ(q.num("count"), 1) << q.raw;
  EXPECT_EQ(q["requests"].at(0)["query"]["ak"].str(), kKey);
  EXPECT_EQ(q["requests"].at(0)["query"]["ip"].str(), "198.51.100.9");
  EXPECT_EQ(q["requests"].at(0)["query"]["coor"].str(), "bd09ll");
}

TEST_F(Account, LocationTextFromThePosition) {
  appSettings().setValue(settingsKey::LanguageType, QString::fromLatin1(settingsKey::EnglishValue));
  const QString one = R"({"formatted_address":"%1"})";
  auto results = [&](int n) {
    QStringList items;
    for (int i = 0; i < n; ++i) items << one.arg(QStringLiteral("R%1").arg(i));
    return QStringLiteral(R"({"results":[%1],"status":"OK"})").arg(items.join(','));
  };
  struct Case {
    const char *what;
    const char *location;  // "lon,lat"
    QString answer;
    QString text;
    bool asked;
    bool signal;
  } cases[] = {
      {"one result", "10,1", results(1), "R0", true, true},
      {"two results: the second", "10,2", results(2), "R1", true, true},
      {"three results: the first", "10,3", results(3), "R0", true, true},
      {"five results: the third", "10,5", results(5), "R2", true, true},
      {"an empty body", "10,6", " ", "Unknown", true, true},
      {"a first member that is no list", "10,7", R"({"results":"none"})", "", true, false},
      {"a position without a comma", "1234", "", "", false, false},
      {"an empty position", "", "", "", false, false},
  };
  int n = 0;
  for (const Case &c : cases) {
    const QString loc = QString::fromLatin1(c.location);
    const QString latlng = loc.section(',', 1) + QLatin1Char(',') + loc.section(',', 0, 0);
    if (!c.answer.isEmpty()) {
      ASSERT_TRUE(
          sim.call("location.answer", "{\"service\":\"geo\",\"key\":" + orvatest::jsonQuote(latlng.toStdString()) +
                                          ",\"body\":" + orvatest::jsonQuote(c.answer.toStdString()) + "}")
              .ok);
    }
    sim.call("location.requests", R"({"clear":true})");
    const std::string ip = "192.0.2." + std::to_string(++n);
    orvaDevice *d = hub.getDevice(record((std::string("GEO") + ip).c_str(), ip.c_str(), c.location));
    QSignalSpy updated(d, &orvaDevice::locationStrUpdated);
    EXPECT_EQ(repliesInFlight() > 0, c.asked) << c.what;
    ASSERT_TRUE(repliesDone()) << c.what;
    if (c.asked) {
      ASSERT_EQ(locationRequests(ORVA_LOCATION_GEO_PATH), 1) << c.what;
      const orvatest::SimReply q = sim.call("location.requests");
      EXPECT_EQ(q["requests"].at(0)["query"]["latlng"].str(), latlng.toStdString()) << "latitude first";
    }
    EXPECT_EQ(updated.count() > 0, c.signal) << c.what;
    EXPECT_EQ(d->m_locationStr, c.text) << c.what;
    EXPECT_EQ(locationRequests(ORVA_LOCATION_IP_PATH), 0) << "the English program asks the position only";
  }
  // "Unknown" is kept like any answer: the next device of that address takes it and asks
  // nothing.
  sim.call("location.requests", R"({"clear":true})");
  orvaDevice *again = hub.getDevice(record("GEOAGAIN", "192.0.2.5", "10,6"));
  EXPECT_EQ(again->m_locationStr, QStringLiteral("Unknown"));
  EXPECT_EQ(repliesInFlight(), 0);
  EXPECT_EQ(locationRequests(ORVA_LOCATION_GEO_PATH), 0);
}

TEST_F(Account, LocationServicesOnlyOverHttps) {
  orva_config(ORVA_CFG_APP_LOCATION_IP_SERVICE, "http://127.0.0.29");
  orva_config(ORVA_CFG_APP_LOCATION_GEO_SERVICE, "http://127.0.0.29/");
  sim.call("location.requests", R"({"clear":true})");
  orvaDevice *d = hub.getDevice(record("PLAIN", "198.51.100.77", "1,2"));
  EXPECT_EQ(repliesInFlight(), 0) << "nothing sent";
  EXPECT_EQ(sim.call("location.requests").num("count"), 0) << sim.call("location.requests").raw;
  EXPECT_TRUE(d->m_locationStr.isEmpty());
  orva_config(ORVA_CFG_APP_LOCATION_IP_SERVICE, "");
  hub.getDevice(record("UNSET", "198.51.100.78", "1,2"));
  EXPECT_EQ(repliesInFlight(), 0) << "no service set: nothing asked";
  EXPECT_EQ(sim.call("location.requests").num("count"), 0) << "no service set: nothing asked";
}

}  // namespace
