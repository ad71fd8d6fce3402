// Every kind of dialog of the program on a real X server, in Chinese and in English:
// a screenshot of each is kept, each speaks its one language (no Chinese in English, not
// Qt's English button captions in Chinese), every text is drawn from real glyphs (no empty boxes),
// leaves ink on the screen and is shown whole (no label, button, tab or field text cut or
// elided), and a message box's buttons stay readable whatever window they sit over.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QStackedWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTranslator>
#include <functional>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <map>

#include "apptestutil.h"
#include "automation/clippedtexts.h"
#include "core/hub/camsdata.h"
#include "core/kit/getusernameandpassworddialog.h"
#include "core/kit/loadingwidget.h"
#include "core/kit/mymessagebox.h"
#include "core/kit/textfit.h"
#include "core/startup/appsettings.h"
#include "core/startup/appstartup.h"
#include "core/startup/myhintwindlg.h"
#include "core/startup/setsystemcfg.h"
#include "discovery/adddevice.h"
#include "discovery/devbasicinfo.h"
#include "discovery/localsearchresultwidget.h"
#include "discovery/manualaddwindow.h"
#include "login/findkeywindow.h"
#include "login/loginwindow.h"
#include "login/personalinfo.h"
#include "login/userinfoshow.h"
#include "screenshotkit.h"
#include "testsupport.h"
#include "ui_findkeywindow.h"
#include "ui_loginwindow.h"
#include "ui_personalinfo.h"
#include "ui_userinfoshow.h"

using namespace screenshotkit;

namespace {

// Looks the text up under the given class context, so the probes and captions match the program's
// own translation entries; it gives back the source text when no installed translator has it.
QString tr(const char *context, const char *text) { return QCoreApplication::translate(context, text); }

// One dialog kind: run owns the dialog's lifetime and hands its top widget to check while it is
// shown.
struct Kind {
  const char *name;
  // Shows the dialog and calls check(top) while it is up; returns when it is gone.
  std::function<void(std::function<void(QWidget *)>)> run;
  // A text that must appear in Chinese ("" when the kind has none of its own).
  const char *chineseProbe;
};

// The login window on one of its pages.
QWidget *loginPage(int page) {
  // The page index picks the stacked page; the kinds below use 1 for registration, 2 for
  // activation, 3 for recovery and 4 for the recovery code.
  auto *w = new loginWindow(camsData::m_currentData, nullptr);
  w->form()->stackedWidget->setCurrentIndex(page);
  return w;
}

// The contrast ratio (1 to 21) between a button's text and its ground, as drawn: the ground
// is the commonest colour, the text the pixel that differs from it the most inside the
// middle of the button, where the text sits (clear of rounded corners and borders). Taken
// from the window's screenshot: what the button draws over is part of what the user sees.
double drawnContrast(const QImage &shot, QWidget *top, QAbstractButton *button) {
  // Crops the button's rectangle out of the window's shot, in the window's coordinates, so
  // whatever lies under a translucent button is counted too.
  const QImage img = shot.copy(QRect(button->mapTo(top, QPoint(0, 0)), button->size()));
  std::map<QRgb, int> counts;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) ++counts[img.pixel(x, y)];
  // The ground is the most frequent colour; because the test is a strict >, a tie keeps the
  // earlier colour in map order.
  QRgb ground = 0;
  int most = 0;
  for (auto &c : counts)
    if (c.second > most) most = c.second, ground = c.first;
  // Relative luminance as defined by WCAG, with sRGB values linearised first; the ratio below is
  // (lighter + 0.05) / (darker + 0.05), so black on white gives 1.05 / 0.05 = 21.
  auto luminance = [](QRgb c) {
    auto lin = [](int v) {
      const double s = v / 255.0;
      return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(qRed(c)) + 0.7152 * lin(qGreen(c)) + 0.0722 * lin(qBlue(c));
  };
  const QFontMetrics fm(button->font());
  const QString text = QString(button->text()).remove(QLatin1Char('&'));
  // Turns font metrics into pixels of the crop; it is 1 when the crop is exactly as wide as the
  // button.
  const double scale = img.width() / double(qMax(1, button->width()));
  // The text box is the text's advance by its ascent, centred in the crop and then clipped to it.
  // For example, 60 px of text in a 100×30 button covers about x 20..79.
  QRect inner(0, 0, int(fm.horizontalAdvance(text) * scale), int(fm.ascent() * scale));
  inner.moveCenter(img.rect().center());
  inner &= img.rect();
  const double lg = luminance(ground);
  // Starting at 1, the ratio of a colour to itself, means a middle that holds nothing but ground
  // scores 1 and fails the ≥ 3 check.
  double best = 1;
  for (int y = inner.top(); y <= inner.bottom(); ++y)
    for (int x = inner.left(); x <= inner.right(); ++x) {
      const double l = luminance(img.pixel(x, y));
      best = std::max(best, (std::max(l, lg) + 0.05) / (std::min(l, lg) + 0.05));
    }
  return best;
}

std::vector<Kind> kinds() {
  // The widget is built inside run, placed at a fixed spot and deleted by the unique_ptr once
  // check returns.
  auto modeless = [](std::function<QWidget *()> make) {
    return [make](std::function<void(QWidget *)> check) {
      std::unique_ptr<QWidget> w(make());
      w->move(40, 40);
      w->show();
      check(w.get());
    };
  };
  // The same with a session hub holding the demo account.
  auto withHub = [](std::function<QWidget *(camsData *)> make) {
    return [make](std::function<void(QWidget *)> check) {
      // The hub is declared before the widget, so the widget is destroyed first and never outlives
      // it.
      camsData hub(nullptr, false);
      hub.m_userName = QStringLiteral("demo@orvane.test");
      hub.m_likeName = QStringLiteral("Demo Viewer");
      hub.m_signInfo = QStringLiteral("Keeping an eye on things");
      std::unique_ptr<QWidget> w(make(&hub));
      w->move(40, 40);
      w->show();
      check(w.get());
    };
  };
  return {
      {"message_box",
       [](std::function<void(QWidget *)> check) {
         // The handler has to be in place before the static call, because that call does not
         // return until the box is closed; reject closes it once the checks are done.
         apptest::whenModal([check](QWidget *w) {
           check(w);
           static_cast<QDialog *>(w)->reject();
         });
         myMessageBox::information(
             nullptr, tr("setSystemCfg", "Tip"),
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
         // The Chinese probe of this kind has to be part of the text this error code yields.
         myMessageBox::warning(nullptr, QStringLiteral("Error"), camsData::getErrorCode(1005), QMessageBox::Ok);
       },
       "已在别处登录"},
      {"input_dialog",
       [](std::function<void(QWidget *)> check) {
         apptest::whenModal([check](QWidget *w) {
           check(w);
           static_cast<QDialog *>(w)->reject();
         });
         // The result and ok are not looked at; only the drawn dialog matters here.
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
      {"login_window", modeless([] {
         auto *w = new loginWindow(camsData::m_currentData, nullptr);
         // A filled user field makes the shot show typed text beside the captions.
         w->form()->lineEdit->setText(QStringLiteral("demo@orvane.test"));
         return w;
       }),
       "本地登录"},
      {"login_registration", modeless([] { return loginPage(1); }), "注册"},
      {"login_activation", modeless([] { return loginPage(2); }), ""},
      {"login_recovery", modeless([] { return loginPage(3); }), "邮箱"},
      {"login_recovery_code", modeless([] { return loginPage(4); }), ""},
      {"find_password", modeless([] { return new findkeyWindow(nullptr); }), ""},
      {"personal_info", withHub([](camsData *) { return new personalinfo(camsData::m_currentData, nullptr); }), ""},
      {"personal_info_password", withHub([](camsData *) {
         auto *w = new personalinfo(camsData::m_currentData, nullptr);
         w->form()->stackedWidget->setCurrentIndex(1);
         return w;
       }),
       ""},
      {"user_info", withHub([](camsData *) {
         auto *w = new UserInfoShow(QStringLiteral("friend@orvane.test"), nullptr);
         w->form()->lineEdit_1->setText(QStringLiteral("Friendly Neighbour"));
         w->form()->lineEdit_2->setText(QStringLiteral("friend@orvane.test"));
         w->form()->lineEdit->setText(QStringLiteral("Sharing is caring"));
         return w;
       }),
       "用户ID"},
      {"message_over_login",
       [](std::function<void(QWidget *)> check) {
         // The login window is shown first, so the box sits over a real window; this is the case
         // the button contrast check is there for.
         loginWindow login(camsData::m_currentData, nullptr);
         login.move(40, 40);
         login.show();
         apptest::whenModal([check](QWidget *w) {
           check(w);
           static_cast<QDialog *>(w)->reject();
         });
         myMessageBox::warning(&login, tr("loginWindow", "Login failed"), camsData::getErrorCode(5002),
                               QMessageBox::Ok);
       },
       ""},
      {"manual_add_page", modeless([] {
         auto *p = new manualAddWindow(camsData::m_currentData, nullptr);
         p->setID(QStringLiteral("LANCAM1"));
         return p;
       }),
       "设备名称"},
      {"add_device_dialog", modeless([] {
         auto *d = new adddevice(camsData::m_currentData, nullptr);
         // Calls the slot by its name before the dialog is shown, so the shot has the state that
         // slot leaves.
         QMetaObject::invokeMethod(d, "on_toolButton_4_clicked");
         return d;
       }),
       "设备名称"},
      {"other_device_info", modeless([] {
         return new DevBasicInfo(QStringLiteral("PUB-CAM-7"), QStringLiteral("Gate"),
                                 QStringLiteral("friend@orvane.test"), QStringLiteral("DevList"), 3, nullptr);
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

// The parameter is true for Chinese and false for English.
class DialogScreenshots : public ::testing::TestWithParam<bool> {};

TEST_P(DialogScreenshots, EveryKindRendersItsText) {
  const bool chinese = GetParam();
  const char *lang = chinese ? "zh" : "en";
  QTranslator app, qt;
  // The translators are stack objects, so they are removed at the end before they go out of scope.
  ASSERT_NO_FATAL_FAILURE(useLanguage(chinese, app, qt));
  // As the program does: texts too wide for their widget widen it.
  textFitFilter fit(nullptr);
  qApp->installEventFilter(&fit);

  const QDir out(QString::fromStdString(orvatest::artifactDir("dialogs")));
  for (const Kind &k : kinds()) {
    SCOPED_TRACE(std::string(lang) + " " + k.name);
    // Stays false when run never reached check, for example when the modal box never appeared.
    bool checked = false;
    k.run([&](QWidget *top) {
      checked = true;
      const QImage shot = shoot(top);
      ASSERT_FALSE(shot.isNull());
      // Saved as <lang>_<kind>.png, e.g. zh_message_box.png, in <build>/test-artifacts/dialogs.
      EXPECT_TRUE(shot.save(out.filePath(QStringLiteral("%1_%2.png").arg(lang, k.name))));
      // The whole shot must hold more than 50 ink pixels, and each visible text widget more than
      // 3.
      EXPECT_GT(inkPixels(shot, shot.rect()), 50) << "nothing drawn";
      QString all;
      for (auto &[w, text] : visibleTexts(top)) {
        all += text + QLatin1Char('\n');
        EXPECT_EQ(missingGlyphs(text, w->font()), QString()) << "empty boxes in \"" << text.toStdString() << "\"";
        const QRect r(w->mapTo(top, QPoint(0, 0)), w->size());
        EXPECT_GT(inkPixels(shot, r), 3) << "no ink for \"" << text.toStdString() << "\"";
      }
      checkOneLanguage(top, chinese);
      // Checks both ways: the probe must be there in Chinese and absent in English; an empty probe
      // skips the check.
      if (*k.chineseProbe) {
        EXPECT_EQ(all.contains(QString::fromUtf8(k.chineseProbe)), chinese) << all.toStdString();
      }
      const QList<clippedText> cut = clippedTexts(top);
      EXPECT_TRUE(cut.isEmpty()) << "texts not shown whole:\n" << describeClipped(cut).toStdString();
      // The contrast check only covers tops that are QMessageBox, and each button must reach at
      // least 3:1.
      if (auto *box = qobject_cast<QMessageBox *>(top)) {
        for (QAbstractButton *b : box->buttons())
          EXPECT_GE(drawnContrast(shot, top, b), 3.0) << "button \"" << b->text().toStdString() << "\" hard to read";
      }
    });
    EXPECT_TRUE(checked);
  }
  // Removed in the reverse order of installation.
  QCoreApplication::removeTranslator(&qt);
  QCoreApplication::removeTranslator(&app);
}

// English (false) runs first; the name generator gives the suffixes English and Chinese.
INSTANTIATE_TEST_SUITE_P(Languages, DialogScreenshots, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Chinese" : "English"; });

}  // namespace
