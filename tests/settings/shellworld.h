// The world of the settings shell tests: the camera-plus-recorder world of
// tests/common/camworld.h with the cloud beside it (an account that owns a few devices),
// the camera reached on loopback by the LAN road, a signed-in session hub, and a helper
// that answers the message boxes and name questions as they come.
#pragma once

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apptestutil.h"
#include "camworld.h"
#include "core/hub/camsdata.h"
#include "core/hub/orvadevice.h"
#include "orva/config.h"
#include "orva/config_keys.h"
#include "settings/getimputstringdialog.h"
#include "simprocess.h"
#include "testsupport.h"

namespace shellworld {

using orvatest::jsonQuote;
using orvatest::SimJson;
using orvatest::SimReply;

constexpr const char *kUser = "owner@orvane.test";
constexpr const char *kPassword = "owner1234";
constexpr const char *kCamera = orvatest::camworld::kCam;
constexpr int kCameraPort = orvatest::camworld::kCamPort;

// The world's orva-sim: the camera streams as the simulator's default camera does.
inline orvatest::SimProcess::Options worldOptions() {
  orvatest::camworld::Options w;
  w.camera = {320, 240, 25, 25};
  w.extra = {"--cloud-account", std::string(kUser) + ":" + kPassword, "--cloud-account", "other@orvane.test:other1234"};
  w.cloud = true;
  return orvatest::camworld::options(w);
}

// Answers what pops up over the screens under test: every message box is recorded and
// acknowledged with its first button; every text question takes the next answer (none:
// Cancel). Busy dialogs and the dialogs under test are left alone.
class answerer : public QObject {
 public:
  answerer() {
    connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
    m_timer.start(5);
  }
  std::vector<QString> boxes;  // the texts of the boxes, in order
  int questions = 0;           // text questions seen
  std::deque<std::optional<QString>> answers;

 private:
  // The next scripted answer to a question (none: the question is refused).
  std::optional<QString> nextAnswer() {
    ++questions;
    if (answers.empty()) return std::nullopt;
    std::optional<QString> a = answers.front();
    answers.pop_front();
    return a;
  }
  void poll() {
    QWidget *w = QApplication::activeModalWidget();
    if (!w || !w->isVisible() || w == m_last) return;
    if (auto *box = qobject_cast<QMessageBox *>(w)) {
      m_last = w;
      boxes.push_back(box->text());
      if (!box->buttons().isEmpty()) box->buttons().first()->click();
    } else if (auto *ask = qobject_cast<QInputDialog *>(w)) {
      m_last = w;
      if (const std::optional<QString> a = nextAnswer()) {
        ask->setTextValue(*a);
        ask->accept();
      } else {
        ask->reject();
      }
    } else if (auto *ask = qobject_cast<getImputStringDialog *>(w)) {
      m_last = w;
      if (const std::optional<QString> a = nextAnswer()) {
        ask->findChild<QLineEdit *>(QStringLiteral("lineEdit"))->setText(*a);
        ask->findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
      } else {
        ask->reject();
      }
    }
  }
  QTimer m_timer;
  QPointer<QWidget> m_last;
};

class World : public ::testing::Test {
 protected:
  void SetUp() override {
    orva_config(ORVA_CFG_TLS_CA_FILE, orvatest::testCaFile("ca.pem").c_str());
    orva_config(ORVA_CFG_CLOUD_EXCHANGE_BUDGET_US, "8000000");
    ASSERT_TRUE(sim.start()) << sim.error();
    QString error;
    ASSERT_TRUE(hub.login(QString::fromLatin1(kUser), QString::fromLatin1(kPassword), error, &window))
        << error.toStdString();
  }
  void TearDown() override {
    EXPECT_EQ(sim.call("cloud.violations").num("count"), 0) << sim.call("cloud.violations").raw;
  }

  SimReply ok(const std::string &cmd, const std::string &args) {
    SimReply r = sim.call(cmd, args);
    EXPECT_TRUE(r.ok) << cmd << " " << args << ": " << r.error;
    return r;
  }
  // The camera on the LAN road, logged in when asked.
  orvaDevice *camera(bool login) {
    orvaDevice *d = hub.getDevice(QString::fromLatin1(kCamera), QStringLiteral("SN"), 1, 1,
                                  QString::fromLatin1(orvatest::camworld::kHost), unsigned(kCameraPort));
    if (login) {
      EXPECT_TRUE(d->login(QString::fromLatin1(orvatest::camworld::kUser),
                           QString::fromLatin1(orvatest::camworld::kPass), &window, false));
    }
    return d;
  }
  // An account device as the device list gives it (no session).
  orvaDevice *accountDevice(const char *id, const std::string &owner = kUser, const std::string &extra = "") {
    ok("cloud.add_device", "{\"device_id\":" + jsonQuote(id) + ",\"owner_name\":" + jsonQuote(owner) +
                               (extra.empty() ? "" : "," + extra) + "}");
    DevInf r{};
    std::strncpy(r.device_id, id, sizeof r.device_id - 1);
    std::strncpy(r.like_name, "Porch", sizeof r.like_name - 1);
    std::strncpy(r.owner_name, owner.c_str(), sizeof r.owner_name - 1);
    r.get_type = owner == kUser ? 1 : 2;
    r.channel_num = 1;
    r.online = 1;
    r.device_type = 1;
    return hub.getDevice(r);
  }
  std::vector<SimJson> requests(const std::string &cmd) { return sim.cloudRequests(cmd); }
  void clearRequests() { sim.call("cloud.requests", R"({"clear":true})"); }
  void cloudFault(const std::string &json) { ok("cloud.fault", json); }
  void clearCloudFaults() { ok("cloud.clear_faults", "{}"); }
  void cameraFault(const std::string &fault, const std::string &method = "", int code = 0) {
    ok("camera.fault", "{\"id\":" + jsonQuote(kCamera) + ",\"fault\":" + jsonQuote(fault) +
                           ",\"method\":" + jsonQuote(method) + ",\"code\":" + std::to_string(code) + "}");
  }
  std::vector<long long> cameraAlarm() {
    const SimReply r = sim.call("camera.state", "{\"id\":" + jsonQuote(kCamera) + "}");
    std::vector<long long> out;
    for (size_t i = 0; i < r["state.alarm"].size(); ++i) out.push_back(r["state.alarm"].at(i).integer());
    return out;
  }
  int cameraCommands(const std::string &method) {
    const SimReply r = sim.call("camera.stats", "{\"id\":" + jsonQuote(kCamera) + "}");
    return int(r["commands." + method].integer());
  }

  orvatest::SimProcess sim{worldOptions()};
  camsData hub{nullptr};
  QWidget window;
};

}  // namespace shellworld
