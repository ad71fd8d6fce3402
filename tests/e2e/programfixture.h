// The fixture of the end-to-end tests that run the real program once per language: orva-sim
// (and, when the test has them, LAN cameras in the LAN peer namespace), the program's
// language setting, its artifact folder, and the steps to its login window and through the
// demo account's sign-in.
#pragma once

#include <QJsonArray>
#include <QSet>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "core/startup/appsettings.h"
#include "netns.h"
#include "programdriver.h"
#include "simprocess.h"

namespace e2e {

// The demo account of orva-sim's demo world.
inline const QString kDemo = QStringLiteral("demo@orvane.test");
inline const QString kDemoPassword = QStringLiteral("orva1234");

// A quick session poll, and the program's location look-up sent to an address of the test's
// namespace with the key orva-sim is started with ("--location-key e2e-location-key").
inline QStringList locationEnv() {
  return {QStringLiteral("ORVA_SESSION_POLL_MS=100"), QStringLiteral("ORVA_APP_LOCATION_IP_SERVICE=https://127.0.0.29"),
          QStringLiteral("ORVA_APP_LOCATION_GEO_SERVICE=https://127.0.0.29"),
          QStringLiteral("ORVA_APP_LOCATION_IP_KEY=e2e-location-key")};
}

// What differs between the tests' worlds.
struct world {
  orvatest::SimProcess::Options sim;
  std::optional<orvatest::SimProcess::Options> lan;  // LAN cameras in the LAN peer namespace
  QString artifacts;                                 // under <build>/test-artifacts/
  bool checkCloudViolations = true;                  // orva-sim's cloud saw no bad request
};

inline orvatest::SimProcess::Options simArgs(std::vector<std::string> args) {
  orvatest::SimProcess::Options o;
  o.args = std::move(args);
  return o;
}

// Language: the test's per-language values, with `name` ("en", "zh") and `setting` (the
// language setting's value).
template <class Language>
class ProgramTest : public ::testing::TestWithParam<Language> {
 protected:
  explicit ProgramTest(const world &w)
      : sim(w.sim), m_artifacts(w.artifacts), m_checkViolations(w.checkCloudViolations) {
    if (w.lan) lan.emplace(*w.lan);
  }

  void SetUp() override {
    if (lan) {
      ASSERT_TRUE(orvatest::hasLanPeer()) << "run under scripts/netns-run --lan";
    }
    ASSERT_TRUE(sim.start()) << sim.error();
    if (lan) {
      ASSERT_TRUE(lan->start()) << lan->error();
    }
    appSettings settings;
    settings.setValue(settingsKey::LanguageType, QString::fromLatin1(this->GetParam().setting));
    settings.sync();
    app.setArtifactFolder(m_artifacts);
  }
  void TearDown() override {
    app.stop();
    if (m_checkViolations) {
      EXPECT_EQ(sim.call("cloud.violations").num("count"), 0) << sim.call("cloud.violations").raw;
    }
  }
  QString shot(const char *what) {
    return QStringLiteral("%1_%2").arg(QLatin1String(what), QLatin1String(this->GetParam().name));
  }

  // Starts the program with `env` and waits for its login window and its server address;
  // `started` runs once the program answers, before the login window is waited for.
  void startProgram(const QStringList &env = {}, const std::function<void()> &started = {}) {
    ASSERT_TRUE(app.start(env)) << "the program did not come up";
    if (started) {
      ASSERT_NO_FATAL_FAILURE(started());
    }
    ASSERT_TRUE(ProgramDriver::waitFor([&] { return app.windows().value("modal").toString() == "loginWindow"; }));
    ASSERT_TRUE(ProgramDriver::waitFor([&] { return app.session().value("address_ready").toBool(); }));
  }
  // Signs in with the demo account from the login window and waits for the main window.
  void signInDemo() {
    ASSERT_TRUE(app.setText("loginWindow", "lineEdit", kDemo));
    ASSERT_TRUE(app.setText("loginWindow", "lineEdit_2", kDemoPassword));
    ASSERT_TRUE(app.click("loginWindow", "pushButton"));
    ASSERT_TRUE(ProgramDriver::waitFor([&] { return app.visible("mainWindow", "mainWindow"); }));
  }
  // The device ids of the work area's entries shown now.
  QSet<QString> entries() {
    QSet<QString> out;
    const QJsonArray names =
        app.call({{"cmd", "list"}, {"window", "workwindow"}, {"class", "OrvaDeviceInfo"}}).value("names").toArray();
    for (const QJsonValue &n : names) out.insert(n.toString().section(QLatin1Char(':'), 1));
    return out;
  }

  orvatest::SimProcess sim;
  std::optional<orvatest::SimProcess> lan;
  ProgramDriver app;

 private:
  QString m_artifacts;
  bool m_checkViolations;
};

}  // namespace e2e
