// Every kind of dialog of the program on a real X server, in Chinese and in English:
// a screenshot of each is kept, every text is drawn from real glyphs (no empty boxes)
// and leaves ink on the screen.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTranslator>
#include <functional>
#include <gtest/gtest.h>

#include "apptestutil.h"
#include "core/hub/camsdata.h"
#include "core/kit/getusernameandpassworddialog.h"
#include "core/kit/loadingwidget.h"
#include "core/kit/myhintwindlg.h"
#include "core/kit/mymessagebox.h"
#include "core/startup/appsettings.h"
#include "core/startup/appstartup.h"
#include "core/startup/setsystemcfg.h"
#include "discovery/adddevice.h"
#include "discovery/devbasicinfo.h"
#include "discovery/localsearchresultwidget.h"
#include "discovery/manualaddwindow.h"
#include "login/loginwindow.h"
#include "screenshotkit.h"
#include "testsupport.h"

using namespace screenshotkit;

namespace {

QString tr(const char *context, const char *text) { return QCoreApplication::translate(context, text); }

struct Kind {
  const char *name;
  // Shows the dialog and calls check(top) while it is up; returns when it is gone.
  std::function<void(std::function<void(QWidget *)>)> run;
  // A text that must appear in Chinese ("" when the kind has none of its own).
  const char *chineseProbe;
};

std::vector<Kind> kinds() {
  auto modeless = [](std::function<QWidget *()> make) {
    return [make](std::function<void(QWidget *)> check) {
      std::unique_ptr<QWidget> w(make());
      w->move(40, 40);
      w->show();
      check(w.get());
    };
  };
  return {
      {"message_box",
       [](std::function<void(QWidget *)> check) {
         apptest::whenModal([check](QWidget *w) {
           check(w);
           static_cast<QDialog *>(w)->reject();
         });
         myMessageBox::information(nullptr, tr("setSystemCfg", "Tip"),
                                   tr("setSystemCfg", "After the restart to take effect,Sure to restart the program immediately?"),
                                   QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
       },
       "重启后生效"},
      {"error_box",
       [](std::function<void(QWidget *)> check) {
         apptest::whenModal([check](QWidget *w) {
           check(w);
           static_cast<QDialog *>(w)->reject();
         });
         myMessageBox::warning(nullptr, QStringLiteral("Error"), camsData::getErrorCode(1005), QMessageBox::Ok);
       },
       "已在别处登录"},
      {"input_dialog",
       [](std::function<void(QWidget *)> check) {
         apptest::whenModal([check](QWidget *w) {
           check(w);
           static_cast<QDialog *>(w)->reject();
         });
         bool ok = false;
         myInputDialog::getText(nullptr, tr("getUserNameAndPasswordDialog", "Login"),
                                tr("getUserNameAndPasswordDialog", "User Name"), QLineEdit::Normal,
                                QStringLiteral("camera-01"), &ok);
       },
       "用户名"},
      {"hint_dialog", modeless([] {
         auto *d = new MyHintWinDlg(1);
         d->setImages(QStringLiteral(":/images/45_58.png"));
         d->setHintWord(tr("MyHintWinDlg", "Device is offline(Please use the phone APP set up device online first)"));
         d->SetHelpOrLoin(tr("MyHintWinDlg", "Help"));
         return d;
       }),
       "设备已离线"},
      {"credentials_dialog", modeless([] { return new getUserNameAndPasswordDialog; }), "密码"},
      {"system_settings", modeless([] { return new setSystemCfg; }), "语言设置"},
      {"busy_box", modeless([] { return new loadingWidget2(nullptr); }), ""},
      {"login_window", modeless([] { return new loginWindow(nullptr); }), "本地登录"},
      {"manual_add_page", modeless([] {
         auto *p = new manualAddWindow(nullptr, nullptr);
         p->setID(QStringLiteral("LANCAM1"));
         return p;
       }),
       "设备名称"},
      {"add_device_dialog", modeless([] {
         auto *d = new adddevice(nullptr, nullptr);
         QMetaObject::invokeMethod(d, "on_toolButton_4_clicked");
         return d;
       }),
       "设备名称"},
      {"other_device_info", modeless([] {
         return new DevBasicInfo(QStringLiteral("PUB-CAM-7"), QStringLiteral("Gate"), QStringLiteral("friend@orvane.test"),
                                 QStringLiteral("DevList"), 3, nullptr);
       }),
       "公共设备"},
      {"search_card_free", modeless([] {
         auto *c = new localSearchResultWidget(QStringLiteral("LANCAM1"), nullptr);
         c->setMoreInfo(1, 0, QString());
         c->setCodeAndFactory(QStringLiteral("OC-200"), QStringLiteral("Orvane"));
         return c;
       }),
       "未被添加"},
      {"search_card_other", modeless([] {
         auto *c = new localSearchResultWidget(QStringLiteral("<b>LANNVR1</b>"), nullptr);
         c->setMoreInfo(0, 2, QStringLiteral("friend@orvane.test"));
         c->setCodeAndFactory(QStringLiteral("OEM001"), QString());
         return c;
       }),
       "离线"},
  };
}

class DialogScreenshots : public ::testing::TestWithParam<bool> {};

TEST_P(DialogScreenshots, EveryKindRendersItsText) {
  const bool chinese = GetParam();
  const char *lang = chinese ? "zh" : "en";
  installFontSubstitutions();
  QApplication::setFont(applicationFont(QApplication::font()));
  qApp->setStyleSheet(applicationStyleSheet());
  {
    appSettings s;
    s.setValue(settingsKey::LanguageType, chinese ? QStringLiteral("Chinese_s") : QStringLiteral("English"));
  }
  QTranslator app, qt;
  ASSERT_EQ(loadApplicationCatalogue(app, appSettings()), chinese);
  ASSERT_TRUE(loadQtCatalogue(qt));
  QCoreApplication::installTranslator(&app);
  QCoreApplication::installTranslator(&qt);

  const QDir out(QString::fromStdString(orvatest::artifactDir("dialogs")));
  for (const Kind &k : kinds()) {
    SCOPED_TRACE(std::string(lang) + " " + k.name);
    bool checked = false;
    k.run([&](QWidget *top) {
      checked = true;
      const QImage shot = shoot(top);
      ASSERT_FALSE(shot.isNull());
      EXPECT_TRUE(shot.save(out.filePath(QStringLiteral("%1_%2.png").arg(lang, k.name))));
      EXPECT_GT(inkPixels(shot, shot.rect()), 50) << "nothing drawn";
      QString all;
      for (auto &[w, text] : visibleTexts(top)) {
        all += text + QLatin1Char('\n');
        EXPECT_EQ(missingGlyphs(text, w->font()), QString()) << "empty boxes in \"" << text.toStdString() << "\"";
        const QRect r(w->mapTo(top, QPoint(0, 0)), w->size());
        EXPECT_GT(inkPixels(shot, r), 3) << "no ink for \"" << text.toStdString() << "\"";
      }
      if (*k.chineseProbe) {
        EXPECT_EQ(all.contains(QString::fromUtf8(k.chineseProbe)), chinese) << all.toStdString();
      }
    });
    EXPECT_TRUE(checked);
  }
  QCoreApplication::removeTranslator(&qt);
  QCoreApplication::removeTranslator(&app);
}

INSTANTIATE_TEST_SUITE_P(Languages, DialogScreenshots, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Chinese" : "English"; });

}  // namespace
