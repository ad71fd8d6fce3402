// The program's own lines go through its log, one category per area, with a level: quiet
// by default, shown when the rules (QT_LOGGING_RULES or the setting "LogRules") ask.
#include <QDirIterator>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <set>
#include <vector>

#include "core/hub/camsdata.h"
#include "core/kit/applog.h"
#include "core/kit/loadingwidget.h"
#include "core/startup/appsettings.h"
#include "login/personalinfo.h"
#include "testsupport.h"

namespace {

struct Line {
  QtMsgType type;
  QString category, text;
};
std::vector<Line> g_lines;

void keep(QtMsgType type, const QMessageLogContext &context, const QString &text) {
  g_lines.push_back({type, QString::fromLatin1(context.category ? context.category : ""), text});
}

class AppLog : public ::testing::Test {
 protected:
  void SetUp() override {
    g_lines.clear();
    previous = qInstallMessageHandler(keep);
  }
  void TearDown() override {
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    appSettings().remove(settingsKey::LogRules);
  }
  // What the busy overlay and the personal information dialog say while they come and go.
  static void talk() {
    camsData hub(nullptr, false);
    { loadingWidget overlay(nullptr); }
    { personalinfo info(camsData::m_currentData, nullptr); }
  }
  QtMessageHandler previous = nullptr;
};

TEST_F(AppLog, QuietByDefault) {
  talk();
  for (const Line &l : g_lines)
    EXPECT_NE(l.type, QtDebugMsg) << l.category.toStdString() << ": " << l.text.toStdString();
}

TEST_F(AppLog, TheSettingTurnsAnAreaOn) {
  {
    appSettings s;
    s.setValue(settingsKey::LogRules, QStringLiteral("orva.app.kit.debug=true;orva.app.login.debug=true"));
  }
  applyLogRules(appSettings());
  talk();
  std::set<QString> areas;
  for (const Line &l : g_lines)
    if (l.type == QtDebugMsg) areas.insert(l.category);
  EXPECT_EQ(areas, (std::set<QString>{QStringLiteral("orva.app.kit"), QStringLiteral("orva.app.login")}));
}

// No line of the program bypasses its categories.
TEST(AppLogSources, EveryLineNamesItsCategory) {
  const QRegularExpression bare(
      QStringLiteral("\\bq(Debug|Info|Warning|Critical)\\s*\\(|std::c(out|err)\\b|\\bf?printf\\s*\\("));
  QDirIterator it(QString::fromStdString(orvatest::sourceDir() + "/src/app"), {"*.cpp", "*.h"}, QDir::Files,
                  QDirIterator::Subdirectories);
  int files = 0;
  while (it.hasNext()) {
    QFile f(it.next());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    ++files;
    int n = 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
      ++n;
      EXPECT_FALSE(bare.match(QString::fromUtf8(line)).hasMatch())
          << f.fileName().toStdString() << ":" << n << ": " << line.trimmed().toStdString();
    }
  }
  EXPECT_GT(files, 50);
}

}  // namespace
