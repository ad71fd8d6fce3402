// What a user meets in the work area. The list chooser ("My Devices", shared, collection,
// public) in both languages, with the program's texts growing their widgets: a click
// anywhere on it opens its list (its middle, its left part, next to its arrow), opening it
// while it shows a text of no kind chooses nothing, and the text it shows keeps clear of its
// arrow; the main window comes up at its size with its texts whole. A double click on an
// offline cloud camera does nothing else (against the simulated cloud).
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QStackedWidget>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <functional>
#include <gtest/gtest.h>

#include <QToolTip>

#include "apptestutil.h"
#include "automation/clippedtexts.h"
#include "cloudworld.h"
#include "core/hub/camsdata.h"
#include "core/kit/textfit.h"
#include "live/playwidget.h"
#include "shell/mainwindow.h"
#include "screenshotkit.h"
#include "shell/orvadeviceinfo.h"
#include "shell/workwindow.h"
#include "ui_workwindow.h"
#include "usercentre/getdevicelistthread.h"

namespace {

class ListChooser : public ::testing::TestWithParam<bool> {};

TEST_P(ListChooser, AClickAnywhereOnItOpensItsList) {
  const bool chinese = GetParam();
  QTranslator app, qt;
  ASSERT_NO_FATAL_FAILURE(screenshotkit::useLanguage(chinese, app, qt));
  textFitFilter fit(nullptr);
  qApp->installEventFilter(&fit);

  camsData hub(nullptr, false);
  workwindow work(&hub, nullptr);
  work.setMode(3);
  work.resize(1280, 760);
  // The first list's load fails without a cloud (and shows nothing).
  work.show();
  ASSERT_TRUE(apptest::waitFor([&] { return work.listKind() != 0 && !work.listThread(); }));
  QComboBox *box = work.form()->comboBox;
  box->show();  // as for a signed-in account (this hub has none)
  ASSERT_EQ(box->count(), 4);
  QWindow *win = work.windowHandle();
  ASSERT_TRUE(win);

  for (int i = 0; i < box->count(); ++i) {
    // As the lists show it, without loading one.
    box->blockSignals(true);
    box->setCurrentIndex(i);
    box->blockSignals(false);
    QCoreApplication::processEvents();
    const QString text = box->itemText(i);
    SCOPED_TRACE(text.toStdString());

    QStyleOptionComboBox opt;
    opt.initFrom(box);
    opt.editable = true;
    opt.subControls = QStyle::SC_All;
    const QRect arrow = box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, box);
    EXPECT_LE(box->lineEdit()->geometry().right(), arrow.left())
        << "the text reaches over the arrow: edit " << box->lineEdit()->geometry().right() << ", arrow "
        << arrow.left();

    const int w = box->width(), h = box->height();
    for (QPoint at : {QPoint(w / 2, h / 2), QPoint(w / 5, h / 2), QPoint(arrow.center())}) {
      SCOPED_TRACE(testing::Message() << "at " << at.x() << "," << at.y() << " of " << w << " x " << h);
      QElapsedTimer held;
      held.start();
      QTest::mousePress(win, Qt::LeftButton, Qt::NoModifier, box->mapTo(&work, at));
      EXPECT_TRUE(box->view()->isVisible()) << "the press opened the list";
      const bool quick = held.elapsed() < QApplication::doubleClickInterval() / 2;
      QTest::mouseRelease(win, Qt::LeftButton, Qt::NoModifier, box->mapTo(&work, at));
      // A release right after the press leaves the list open (a late one over an item
      // picks it, as in any list box).
      if (quick) {
        EXPECT_TRUE(box->view()->isVisible()) << "the release kept it open";
      }
      box->hidePopup();
      ASSERT_TRUE(apptest::waitFor([&] { return !box->view()->isVisible(); }));
    }
    EXPECT_EQ(box->currentIndex(), i) << "opening the list chose nothing";
  }
  qApp->removeEventFilter(&fit);
  QCoreApplication::removeTranslator(&qt);
  QCoreApplication::removeTranslator(&app);
}

// Over the media and management pages, and after the side buttons and an added device, the
// chooser shows a text while no kind is chosen ("My Device", 我的设备 in Chinese, as the
// first kind "My Devices" reads there too). Opening its list with a press, in the focused
// window, chooses nothing: the page, the text and the list stay until the user picks a kind,
// and a kind picked from the open list is the one loaded.
TEST_P(ListChooser, OpeningItsListChoosesNoKindOfTheSameName) {
  const bool chinese = GetParam();
  QTranslator app, qt;
  ASSERT_NO_FATAL_FAILURE(screenshotkit::useLanguage(chinese, app, qt));
  camsData hub(nullptr, false);
  hub.m_logined = true;  // the management page and the side buttons are an account's
  hub.m_userName = QStringLiteral("me@orvane.test");
  QTemporaryDir media;
  ASSERT_TRUE(media.isValid());
  hub.m_picturePath = hub.m_videoPath = media.path();
  workwindow work(&hub, nullptr);
  work.setMode(3);  // My Devices, Devices shared to me, Collection equipment, Public device
  work.resize(1280, 760);
  work.show();
  work.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&work));
  // The lists' loads fail without a cloud (and show nothing).
  auto settled = [&] { return !work.listThread() && !QApplication::activeModalWidget(); };
  ASSERT_TRUE(apptest::waitFor(settled));
  QComboBox *box = work.form()->comboBox;
  QStackedWidget *pages = work.form()->stackedWidget;
  QWindow *win = work.windowHandle();
  struct Case {
    const char *what;
    std::function<void()> open;
    QString shown;
  } cases[] = {
      {"View Photo", [&] { work.form()->pushButton_5->click(); }, workwindow::tr("My Device")},
      {"View Recording", [&] { work.form()->pushButton_7->click(); }, workwindow::tr("My Device")},
      {"Device Manage", [&] { work.form()->pushButton_6->click(); }, workwindow::tr("My Device")},
      {"Public device", [&] { work.form()->toolButton_5->click(); }, workwindow::tr("Public device")},
      {"a device added", [&] { work.UpdataMyDevList(); }, workwindow::tr("My Devices")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    box->blockSignals(true);
    box->setCurrentIndex(0);  // the grid, as a kind picked before leaves it
    box->blockSignals(false);
    pages->setCurrentIndex(0);
    c.open();
    ASSERT_TRUE(apptest::waitFor(settled));
    QWidget *page = pages->currentWidget();
    ASSERT_EQ(box->currentIndex(), -1);
    ASSERT_EQ(box->currentText(), c.shown);
    box->setFocus(Qt::MouseFocusReason);  // where the user's last click on it left the focus
    ASSERT_TRUE(box->lineEdit()->hasFocus());

    const QPoint at = box->mapTo(&work, box->rect().center());
    QTest::mousePress(win, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(win, Qt::LeftButton, Qt::NoModifier, at);
    QCoreApplication::processEvents();
    EXPECT_TRUE(box->view()->isVisible()) << "the list stays open";
    EXPECT_EQ(box->currentIndex(), -1) << "opening the list chose " << box->currentText().toStdString();
    EXPECT_EQ(box->currentText(), c.shown);
    EXPECT_EQ(pages->currentWidget(), page) << "the page stays until a kind is picked";

    // The user picks the second kind from the open list.
    ASSERT_TRUE(box->view()->isVisible());
    box->view()->setCurrentIndex(box->model()->index(1, 0));
    QTest::keyClick(box->view(), Qt::Key_Return);
    ASSERT_TRUE(apptest::waitFor([&] { return !box->view()->isVisible(); }));
    EXPECT_EQ(box->currentIndex(), 1);
    EXPECT_EQ(pages->currentIndex(), 0) << "the grid is back";
    EXPECT_EQ(work.listKind(), 2) << "Devices shared to me";
    ASSERT_TRUE(apptest::waitFor(settled));
  }
  QCoreApplication::removeTranslator(&qt);
  QCoreApplication::removeTranslator(&app);
}

// The main window comes up 1280 x 768 in either language: the texts that grow ("View
// Recording" in English) take room across, and nothing makes the window taller.
TEST_P(ListChooser, TheMainWindowComesUpAtItsSizeWithItsTextsWhole) {
  QTranslator app, qt;
  ASSERT_NO_FATAL_FAILURE(screenshotkit::useLanguage(GetParam(), app, qt));
  textFitFilter fit(nullptr);
  qApp->installEventFilter(&fit);
  camsData hub(nullptr, false);
  {
    mainWindow w(&hub, nullptr);
    w.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.size(), QSize(1280, 768));
    const QList<clippedText> cut = clippedTexts(w.work());
    EXPECT_TRUE(cut.isEmpty()) << describeClipped(cut).toStdString();
  }
  qApp->removeEventFilter(&fit);
  QCoreApplication::removeTranslator(&qt);
  QCoreApplication::removeTranslator(&app);
}

class WorkAreaTips : public cloudtest::CloudWorld {};

// A double click on an offline cloud camera does nothing else: no tip, no tile starts.
TEST_F(WorkAreaTips, ADoubleClickOnAnOfflineCloudCameraDoesNothing) {
  addAccount("tips@orvane.test");
  addDevice("ON1", "tips@orvane.test");
  addDevice("OFF1", "tips@orvane.test", "\"online\":false");
  ASSERT_TRUE(signIn("tips@orvane.test"));
  workwindow work(hub.get(), nullptr);
  work.resize(1280, 760);
  work.show();
  // The whole list, laid out.
  OrvaDeviceInfo *off = nullptr;
  ASSERT_TRUE(apptest::waitFor(
      [&] {
        off = nullptr;
        for (OrvaDeviceInfo *e : work.entries())
          if (e->m_device && e->m_device->m_devID == QLatin1String("OFF1")) off = e;
        return off && work.entries().size() == 2 && !QApplication::activeModalWidget() &&
               (!work.listThread() || !work.listThread()->isRunning()) && off->isVisible();
      },
      orvatest::kHangMs));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  QCoreApplication::processEvents();
  const QPoint at = off->mapTo(&work, off->rect().center());
  ASSERT_EQ(work.childAt(at) == off || off->isAncestorOf(work.childAt(at)), true) << "the pointer is over the entry";
  playwidget *selected = work.selectedTile();
  ASSERT_NE(selected, nullptr);
  QToolTip::hideText();
  QTest::mouseDClick(work.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
  // Whatever the release would bring has had its turn (short: shows no tip comes).
  EXPECT_FALSE(apptest::waitFor([] { return QToolTip::isVisible(); }, 1000)) << QToolTip::text().toStdString();
  EXPECT_EQ(work.selectedTile(), selected);
  for (playwidget *t : work.tiles()) {
    if (t) {
      EXPECT_FALSE(t->isPlaying()) << "no tile took the device";
    }
  }
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no box either";
}

INSTANTIATE_TEST_SUITE_P(Languages, ListChooser, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Chinese" : "English"; });

}  // namespace
