// The LAN pages under a crowd: a flood of forged search answers made into cards a slice at
// a time, and the LAN page's scroll bar after every search.
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QTranslator>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <gtest/gtest.h>

#include "apptestutil.h"
#include "core/hub/camsdata.h"
#include "core/kit/slicedbuild.h"
#include "core/kit/textfit.h"
#include "discovery/adddevice.h"
#include "discovery/localsearchresultwidget.h"
#include "discovery/localsearchthread.h"
#include "discovery/localsearchwondow.h"
#include "lanworld.h"
#include "screenshotkit.h"
#include "shell/orvadeviceinfo.h"
#include "shell/workwindow.h"
#include "simprocess.h"
#include "testsupport.h"
#include "ui_localsearchwondow.h"

namespace {

using orvatest::SimProcess;

// A host of the LAN floods the search with forged answers of 5,000 devices per request: the
// search keeps at most 1,024 of them, and each page that shows the results (the LAN page,
// the add dialog, the work area's LAN list) makes its cards a slice at a time without
// holding the window: every card is made in a slice of the sliced builder, no slice makes
// more than a quarter of them (one holds the window for about 15 ms, load only makes it
// shorter), and each card is shown within its slice (else the layout shows and styles
// them all at once).
class LanFlood : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(orvatest::hasLanPeer());
    SimProcess::Options o;
    o.args = {"--no-cloud", "--platform-device",
              "id=FLOOD,responder=1,search=flood,flood=5000,lan=" + orvatest::peerAddr() + ":9301"};
    if (const char *ns = std::getenv("ORVA_PEER_NETNS")) o.netns = ns;
    lan.reset(new SimProcess(o));
    ASSERT_TRUE(lan->start()) << lan->error();
    ASSERT_TRUE(hub.loadData());
  }
  std::unique_ptr<SimProcess> lan;
  camsData hub{nullptr, false};
};

template <class Card>
QList<QWidget *> widgets(const QList<Card *> &cards) {
  return QList<QWidget *>(cards.begin(), cards.end());
}

TEST_F(LanFlood, PagesMakeTheirCardsWithoutHoldingTheWindow) {
  struct Place {
    const char *what;
    std::function<QWidget *()> open;
    std::function<bool(QWidget *)> done;
    std::function<QList<QWidget *>(QWidget *)> cards;
  } places[] = {
      {"the LAN page", [&] { return new localSearchWondow(&hub, nullptr); },
       [](QWidget *w) {
         auto *p = static_cast<localSearchWondow *>(w);
         return p->searchThread()->isFinished() && !p->isSearching() && !p->isBuilding();
       },
       [](QWidget *w) { return widgets(static_cast<localSearchWondow *>(w)->rows().values()); }},
      {"the add dialog", [&] { return new adddevice(&hub, nullptr); },
       [](QWidget *w) {
         auto *d = static_cast<adddevice *>(w);
         return !d->isSearching() && !d->isBuilding() && !d->cards().isEmpty();
       },
       [](QWidget *w) { return widgets(static_cast<adddevice *>(w)->cards().values()); }},
      {"the work area's LAN list", [&] { return new workwindow(camsData::m_currentData, nullptr); },
       [](QWidget *w) {
         auto *k = static_cast<workwindow *>(w);
         return k->listKind() == 6 && !k->localListBuilding() && !k->entries().isEmpty() &&
                QApplication::activeModalWidget() == nullptr;
       },
       [](QWidget *w) { return widgets(static_cast<workwindow *>(w)->entries()); }},
  };
  for (const Place &p : places) {
    SCOPED_TRACE(p.what);
    std::unique_ptr<QWidget> w;
    std::vector<int> slices;  // the cards each slice made
    int unshown = 0;          // cards not shown at the end of the slice that made them
    slicedBuild::watchSlices([&](const slicedBuild *, int made) {
      slices.push_back(made);
      if (w)
        for (QWidget *card : p.cards(w.get())) unshown += !card->isVisible();
    });
    struct unwatch {
      ~unwatch() { slicedBuild::watchSlices({}); }
    } unwatchAtEnd;
    apptest::guiWatchdog watch;
    watch.start();
    QTimer::singleShot(0, [&] {
      w.reset(p.open());
      w->resize(1280, 760);
      w->show();
    });
    // However long a busy machine takes: the search ends within its own time, then every
    // slice is progress.
    ASSERT_TRUE(apptest::waitWhileMoving([&] { return w && p.done(w.get()); }, [&] { return qint64(slices.size()); }))
        << slices.size() << " slices";
    const int cards = p.cards(w.get()).size();
    EXPECT_LE(cards, 1024) << "no more devices than a search keeps";
    EXPECT_GT(cards, 512) << "the flood came";
    int made = 0, most = 0;
    for (int n : slices) made += n, most = std::max(most, n);
    EXPECT_EQ(made, cards) << "every card is made in a slice";
    EXPECT_LE(most, cards / 4) << "the most cards of one slice, of " << slices.size() << " slices";
    EXPECT_EQ(unshown, 0) << "cards left for the layout to show";
    std::printf("%s: %d cards in %zu slices, at most %d in one; longest stall %lld ms\n", p.what, cards, slices.size(),
                most, static_cast<long long>(watch.longestStallMs()));
    w.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// ---- the LAN page's scroll bar ----

// After every search the LAN page shows its first rows and its scroll bar says so: the
// thumb at the top, the rows placed where the bar's value puts them, in both languages, for
// a LAN of three devices and for a flood, also when the page was scrolled to its end
// before the search.
class LanPageScroll : public ::testing::TestWithParam<bool> {
 protected:
  struct World {
    const char *name;
    std::vector<std::string> devices;  // --platform-device values
    int atLeast;                       // rows expected
  };
  static std::vector<World> worlds() {
    std::vector<World> out;
    World three{"three devices", {}, 3};
    for (int i = 0; i < 3; ++i)
      three.devices.push_back("id=SCROLL" + std::to_string(i) + ",responder=1,lan=" + orvatest::peerAddr() + ":" +
                              std::to_string(9401 + i));
    out.push_back(three);
    out.push_back(
        {"a flood", {"id=FLOOD,responder=1,search=flood,flood=5000,lan=" + orvatest::peerAddr() + ":9301"}, 513});
    return out;
  }
  // The rows stand where the bar says, the bar is at the top, and its thumb is seen there:
  // drawn at the top of its groove, apart from the groove left below it.
  static void expectTop(localSearchWondow *page, const char *when) {
    QScrollArea *area = page->form()->scrollArea;
    QScrollBar *bar = area->verticalScrollBar();
    SCOPED_TRACE(when);
    EXPECT_EQ(bar->value(), 0) << "range " << bar->minimum() << ".." << bar->maximum();
    EXPECT_EQ(area->widget()->y(), -bar->value()) << "the rows stand where the bar puts them";
    ASSERT_GT(bar->maximum(), 0) << "more rows than the page shows";
    ASSERT_TRUE(bar->isVisible());
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.subControls = QStyle::SC_All;
    opt.orientation = Qt::Vertical;
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = opt.sliderValue = bar->value();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    const QRect groove = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarGroove, bar);
    const QRect thumb = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, bar);
    EXPECT_LE(thumb.top() - groove.top(), 2) << "the thumb stands at the top of its groove";
    ASSERT_GT(groove.bottom() - thumb.bottom(), 4) << "groove left below the thumb";
    const QImage drawn = bar->grab().toImage();
    const int x = thumb.center().x();
    const int thumbGrey = qGray(drawn.pixel(x, thumb.center().y()));
    const int grooveGrey = qGray(drawn.pixel(x, (thumb.bottom() + groove.bottom()) / 2));
    EXPECT_GE(std::abs(thumbGrey - grooveGrey), 10) << "the thumb is drawn apart from the groove below it";
  }
  static bool settled(localSearchWondow *page) {
    return page->searchThread()->isFinished() && !page->isSearching() && !page->isBuilding();
  }
};

TEST_P(LanPageScroll, TheBarShowsTheTopAfterEverySearch) {
  ASSERT_TRUE(orvatest::hasLanPeer());
  const bool chinese = GetParam();
  QTranslator app, qt;
  ASSERT_NO_FATAL_FAILURE(screenshotkit::useLanguage(chinese, app, qt));
  textFitFilter fit(nullptr);
  qApp->installEventFilter(&fit);
  camsData hub{nullptr, false};
  ASSERT_TRUE(hub.loadData());
  for (const World &world : worlds()) {
    SCOPED_TRACE(world.name);
    SimProcess::Options o;
    o.args = {"--no-cloud"};
    for (const std::string &d : world.devices) {
      o.args.push_back("--platform-device");
      o.args.push_back(d);
    }
    if (const char *ns = std::getenv("ORVA_PEER_NETNS")) o.netns = ns;
    SimProcess lan(o);
    ASSERT_TRUE(lan.start()) << lan.error();
    std::unique_ptr<localSearchWondow> page(new localSearchWondow(&hub, nullptr));
    page->resize(702, 432);
    page->show();
    ASSERT_TRUE(apptest::waitFor([&] { return page->isSearching(); }));
    ASSERT_TRUE(
        apptest::waitWhileMoving([&] { return settled(page.get()); }, [&] { return qint64(page->rows().size()); }));
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    EXPECT_GE(page->rows().size(), world.atLeast);
    expectTop(page.get(), "after the first search");
    page->grab().save(
        QString::fromStdString(orvatest::artifactDir("discovery")) +
        QStringLiteral("/lan_page_scroll_%1_%2.png")
            .arg(QLatin1String(world.atLeast > 3 ? "flood" : "three"), QLatin1String(chinese ? "zh" : "en")));

    // Scrolled to the end, then searched again.
    QScrollBar *bar = page->form()->scrollArea->verticalScrollBar();
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    page->form()->toolButton_2->click();
    ASSERT_TRUE(apptest::waitFor([&] { return page->isSearching(); }));
    ASSERT_TRUE(
        apptest::waitWhileMoving([&] { return settled(page.get()); }, [&] { return qint64(page->rows().size()); }));
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    expectTop(page.get(), "after a search from the end");
    page.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  qApp->removeEventFilter(&fit);
  QCoreApplication::removeTranslator(&qt);
  QCoreApplication::removeTranslator(&app);
}

INSTANTIATE_TEST_SUITE_P(Languages, LanPageScroll, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Chinese" : "English"; });

}  // namespace
