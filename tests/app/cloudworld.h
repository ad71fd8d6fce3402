// A fixture for widget tests against the simulated cloud: orva-sim in the test's namespace,
// one signed-in session hub, accounts and devices put in place through the control socket,
// and the requests the cloud received read back by command.
#pragma once

#include <QApplication>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apptestutil.h"
#include "core/hub/camsdata.h"
#include "orva/config.h"
#include "orva/config_keys.h"
#include "simprocess.h"

namespace cloudtest {

using orvatest::jsonQuote;
using orvatest::SimJson;
using orvatest::SimReply;

class CloudWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    orva_config(ORVA_CFG_TLS_CA_FILE, orvatest::testCaFile("ca.pem").c_str());
    orva_config(ORVA_CFG_CLOUD_EXCHANGE_BUDGET_US, "8000000");
    ASSERT_TRUE(sim.start()) << sim.error();
    window.resize(900, 640);
  }
  void TearDown() override {
    EXPECT_EQ(sim.call("cloud.violations").num("count"), 0) << sim.call("cloud.violations").raw;
    hub.reset();
  }

  SimReply ok(const std::string &cmd, const std::string &args = "{}") {
    SimReply r = sim.call(cmd, args);
    EXPECT_TRUE(r.ok) << cmd << " " << args << ": " << r.error;
    return r;
  }
  void addAccount(const std::string &user, const std::string &password = "secret12",
                  const std::string &likeName = std::string()) {
    ok("cloud.add_account", "{\"user\":" + jsonQuote(user) + ",\"password\":" + jsonQuote(password) +
                                (likeName.empty() ? "" : ",\"like_name\":" + jsonQuote(likeName)) + "}");
  }
  void addDevice(const std::string &id, const std::string &owner, const std::string &extra = std::string()) {
    ok("cloud.add_device", "{\"device_id\":" + jsonQuote(id) + ",\"owner_name\":" + jsonQuote(owner) +
                               (extra.empty() ? "" : "," + extra) + "}");
  }
  // A fresh hub signed in to the account (the one before goes).
  bool signIn(const std::string &user, const std::string &password = "secret12") {
    hub.reset();
    hub = std::make_unique<camsData>(nullptr);
    QString error;
    const bool done = hub->login(QString::fromStdString(user), QString::fromStdString(password), error, &window);
    EXPECT_TRUE(done) << error.toStdString();
    return done;
  }
  // The requests of one command since the last clear, in the order they came.
  std::vector<SimJson> requests(const std::string &cmd) { return sim.cloudRequests(cmd); }
  void clearRequests() { sim.call("cloud.requests", R"({"clear":true})"); }
  // A fault on the account server.
  void fault(const std::string &json) { ok("cloud.fault", json); }

  orvatest::SimProcess sim;
  QWidget window;
  std::unique_ptr<camsData> hub;
};

}  // namespace cloudtest
