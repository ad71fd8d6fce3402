// The frameless windows' chrome (core/kit/windowchrome.h) on every window that uses it, as
// a table: a left press on the title strip, then the left button alone held, moves the
// window by the pointer's way; another button held with it, a press anywhere else or of
// another button does not, and the release moves nothing; the outline cuts the corners it
// should; the close button lights up under the pointer.
#include <QApplication>
#include <QBitmap>
#include <QDate>
#include <QFrame>
#include <QIcon>
#include <QTemporaryDir>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "apptestutil.h"
#include "core/hub/camsdata.h"
#include "core/kit/videoflaptoolbutton.h"
#include "core/kit/windowchrome.h"
#include "discovery/adddevice.h"
#include "library/viewmp4dialog.h"
#include "library/viewpicturedialog.h"
#include "login/loginwindow.h"
#include "login/personalinfo.h"
#include "messages/msgboxshow.h"
#include "replay/sdcardreplay.h"
#include "ui_adddevice.h"
#include "ui_loginwindow.h"
#include "ui_msgboxshow.h"
#include "ui_personalinfo.h"

namespace {

QImage picture(const QIcon &icon) { return icon.pixmap(24, 24).toImage(); }

// One window: how to make it, its title strip, its close button (null: none to light),
// which corners its outline cuts (none: it has no outline).
struct Window {
  const char *name;
  std::function<QWidget *(QWidget *parent)> make;
  std::function<QWidget *(QWidget *)> strip;
  std::function<QAbstractButton *(QWidget *)> close;
  enum Outline { None, TopCorners, AllCorners } outline;
  bool whateverHeld = false;
};

// One drag: the button pressed, on the title strip or below it, the moves and the release.
struct Step {
  QPoint way;
  Qt::MouseButtons held;
};
struct Drag {
  const char *what;
  Qt::MouseButton button;
  bool onStrip;
  std::vector<Step> moves;
  QPoint releaseWay;
  QPoint moved;
  QPoint movedWhateverHeld;  // for the login window, which follows whatever is held
};

template <class W>
W *as(QWidget *w) {
  return static_cast<W *>(w);
}

TEST(WindowChrome, EveryFramelessWindowDragsByItsStripAndShowsItsOutline) {
  QTemporaryDir pictures;
  ASSERT_TRUE(pictures.isValid());
  const Window windows[] = {
      {"login window", [](QWidget *p) { return new loginWindow(camsData::m_currentData, p); },
       [](QWidget *w) { return as<loginWindow>(w)->form()->frametitle; }, nullptr, Window::AllCorners, true},
      {"personal information", [](QWidget *p) { return new personalinfo(camsData::m_currentData, p); },
       [](QWidget *w) { return as<personalinfo>(w)->form()->horizontalFrame_2; },
       [](QWidget *w) -> QAbstractButton * { return as<personalinfo>(w)->form()->toolButton_4; }, Window::TopCorners},
      {"message centre", [](QWidget *p) { return new msgboxshow(p); },
       [](QWidget *w) { return as<msgboxshow>(w)->form()->horizontalFrame_2; },
       [](QWidget *w) -> QAbstractButton * { return as<msgboxshow>(w)->form()->toolButton_4; }, Window::TopCorners},
      {"add device", [](QWidget *p) { return new adddevice(camsData::m_currentData, p); },
       [](QWidget *w) { return as<adddevice>(w)->form()->verticalFrame; },
       [](QWidget *w) -> QAbstractButton * { return as<adddevice>(w)->form()->toolButton; }, Window::TopCorners},
      {"SD-card replay", [](QWidget *p) { return new SDCardReplay(nullptr, QDate::currentDate(), p); },
       [](QWidget *w) { return w->findChild<QFrame *>(QStringLiteral("title")); },
       [](QWidget *w) -> QAbstractButton * { return w->findChild<QToolButton *>(QStringLiteral("toolButton_close")); },
       Window::None},
      {"picture viewer", [&](QWidget *p) { return new viewPictureDialog(pictures.path(), p); },
       [](QWidget *w) { return as<viewPictureDialog>(w)->titleStrip(); },
       [](QWidget *w) -> QAbstractButton * { return as<viewPictureDialog>(w)->closeButton(); }, Window::None},
      {"player",
       [&](QWidget *p) {
         // The tiles give the player their window's geometry.
         auto *player = new viewMp4Dialog(pictures.filePath(QStringLiteral("none.mp4")), p);
         player->resize(800, 560);
         return player;
       },
       [](QWidget *w) { return as<viewMp4Dialog>(w)->titleBar(); },
       [](QWidget *w) -> QAbstractButton * { return as<viewMp4Dialog>(w)->closeButton(); }, Window::None},
  };
  // The pointer's ways (window coordinates, from the press) while buttons are held, where
  // it is let go, and where the window ends from where it was.
  const Qt::MouseButtons left = Qt::LeftButton;
  const Drag drags[] = {
      {"left alone", Qt::LeftButton, true, {{{40, 25}, left}, {{-10, 0}, left}}, {-10, 0}, {30, 25}, {30, 25}},
      {"left and right", Qt::LeftButton, true, {{{40, 25}, left | Qt::RightButton}}, {40, 25}, {0, 0}, {40, 25}},
      {"left and middle", Qt::LeftButton, true, {{{40, 25}, left | Qt::MiddleButton}}, {40, 25}, {0, 0}, {40, 25}},
      {"left alone again after left and right",
       Qt::LeftButton,
       true,
       {{{40, 25}, left | Qt::RightButton}, {{20, 10}, left}},
       {20, 10},
       {20, 10},
       {60, 35}},
      {"released away from the last move", Qt::LeftButton, true, {{{40, 25}, left}}, {80, 50}, {40, 25}, {40, 25}},
      {"right on the strip", Qt::RightButton, true, {{{40, 25}, Qt::RightButton}}, {40, 25}, {0, 0}, {0, 0}},
      {"left below the strip", Qt::LeftButton, false, {{{40, 25}, left}}, {40, 25}, {0, 0}, {0, 0}},
  };
  const QImage plain = picture(QIcon(QStringLiteral(":/images/45_10.png")));
  const QImage lit = picture(QIcon(QStringLiteral(":/images/45_16.png")));
  ASSERT_NE(plain, lit);
  QWidget owner;
  for (const Window &c : windows) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<QWidget> w(c.make(&owner));
    w->show();
    QCoreApplication::processEvents();
    QWidget *strip = c.strip(w.get());
    ASSERT_NE(strip, nullptr);
    ASSERT_FALSE(strip->size().isEmpty());

    const QPoint on = strip->mapTo(w.get(), strip->rect().center());
    const QPoint below(w->width() / 2, w->height() - 5);
    ASSERT_FALSE(QRect(strip->mapTo(w.get(), QPoint()), strip->size()).contains(below));
    for (const Drag &d : drags) {
      SCOPED_TRACE(d.what);
      w->move(100, 100);
      const QPoint at = d.onStrip ? on : below;
      apptest::mouse(w.get(), QEvent::MouseButtonPress, at, d.button, d.button);
      // Each way is the pointer's from the press, with the window where it is now.
      for (const Step &step : d.moves)
        apptest::mouse(w.get(), QEvent::MouseMove, at + step.way, Qt::NoButton, step.held);
      apptest::mouse(w.get(), QEvent::MouseButtonRelease, at + d.releaseWay, d.button, Qt::NoButton);
      EXPECT_EQ(w->pos(), QPoint(100, 100) + (c.whateverHeld ? d.movedWhateverHeld : d.moved));
    }
    // Held since the last left press on the strip, the drag goes on after a release.
    w->move(100, 100);
    apptest::mouse(w.get(), QEvent::MouseButtonPress, on, Qt::LeftButton, Qt::LeftButton);
    apptest::mouse(w.get(), QEvent::MouseButtonRelease, on, Qt::LeftButton, Qt::NoButton);
    apptest::mouse(w.get(), QEvent::MouseMove, on + QPoint(15, 5), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(w->pos(), QPoint(115, 105)) << "the release ended nothing";
    apptest::mouse(w.get(), QEvent::MouseButtonPress, below, Qt::LeftButton, Qt::LeftButton);
    apptest::mouse(w.get(), QEvent::MouseMove, below + QPoint(15, 5), Qt::NoButton, Qt::LeftButton);
    apptest::mouse(w.get(), QEvent::MouseButtonRelease, below + QPoint(15, 5), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(w->pos(), QPoint(115, 105)) << "a press elsewhere ended it";

    // The outline: rounded corners cut away, square ones whole.
    if (c.outline != Window::None) {
      const QRegion outline = w->mask();
      const int r = w->width() - 1, b = w->height() - 1;
      EXPECT_FALSE(outline.contains(QPoint(0, 0)));
      EXPECT_FALSE(outline.contains(QPoint(r, 0)));
      EXPECT_TRUE(outline.contains(QPoint(w->width() / 2, b / 2)));
      const bool square = c.outline == Window::TopCorners;
      EXPECT_EQ(outline.contains(QPoint(0, b)), square);
      EXPECT_EQ(outline.contains(QPoint(r, b)), square);
    }

    // The close button lights up under the pointer.
    if (c.close) {
      QAbstractButton *close = c.close(w.get());
      ASSERT_NE(close, nullptr);
      QEvent enter(QEvent::Enter), leave(QEvent::Leave);
      QApplication::sendEvent(close, &enter);
      EXPECT_EQ(picture(close->icon()), lit);
      QApplication::sendEvent(close, &leave);
      EXPECT_EQ(picture(close->icon()), plain);
    }
  }
}

// The outline follows the size asked, whatever it is: the corners of the rounding are
// cut, the middle of every edge is kept, and with a top arc the bottom corners are square.
TEST(WindowChrome, OutlinesCutTheirCornersAtEverySize) {
  struct Case {
    QSize size;
    qreal rx, ry;
    int topArc;
  } cases[] = {
      {{1024, 768}, 5, 10, 20}, {{411, 563}, 10, 10, 0}, {{551, 417}, 20, 20, 15},
      {{300, 200}, 15, 20, 20}, {{60, 60}, 15, 15, 20},
  };
  for (const Case &c : cases) {
    const QRegion outline(roundedMask(c.size, c.rx, c.ry, c.topArc));
    const int r = c.size.width() - 1, b = c.size.height() - 1;
    const std::string what = std::to_string(c.size.width()) + "x" + std::to_string(c.size.height());
    EXPECT_FALSE(outline.contains(QPoint(0, 0))) << what;
    EXPECT_FALSE(outline.contains(QPoint(r, 0))) << what;
    EXPECT_EQ(outline.contains(QPoint(0, b)), c.topArc > 0) << what;
    EXPECT_EQ(outline.contains(QPoint(r, b)), c.topArc > 0) << what;
    for (QPoint edge : {QPoint(r / 2, 0), QPoint(0, b / 2), QPoint(r, b / 2), QPoint(r / 2, b)})
      EXPECT_TRUE(outline.contains(edge)) << what;
  }
}

// A drag that waits for the platform's drag distance (the settings dialogs): a press of any
// button on the strip arms it; short of the distance the window stays, past it the window
// follows while the left button is among those held, and the release leaves it where the
// pointer is.
TEST(WindowChrome, ADragAfterTheDragDistanceWaitsForIt) {
  const int d = QApplication::startDragDistance();
  QWidget w(nullptr, Qt::Window | Qt::FramelessWindowHint);
  w.resize(300, 200);
  QFrame strip(&w);
  strip.setGeometry(0, 0, 300, 30);
  w.show();
  const Qt::MouseButtons left = Qt::LeftButton, both = Qt::LeftButton | Qt::RightButton;
  struct Case {
    const char *what;
    Qt::MouseButton button;
    QPoint way;
    Qt::MouseButtons held;
    bool follows;
  } cases[] = {
      {"one short of the distance", Qt::LeftButton, {d - 1, 0}, left, false},
      {"the distance exactly", Qt::LeftButton, {d, 0}, left, true},
      {"diagonally past it", Qt::LeftButton, {d, d}, left, true},
      {"the left with the right held", Qt::LeftButton, {d, 0}, both, true},
      {"a right press, then the left held too", Qt::RightButton, {d, 0}, both, true},
      {"a right press, the right alone held", Qt::RightButton, {d, 0}, Qt::RightButton, false},
  };
  for (const Case &c : cases) {
    titleDrag drag(true);
    w.move(100, 100);
    const QPoint at(150, 15);
    QMouseEvent press(QEvent::MouseButtonPress, at, w.mapToGlobal(at), c.button, c.button, Qt::NoModifier);
    EXPECT_TRUE(drag.press(&w, &strip, &press)) << c.what;
    QMouseEvent move(QEvent::MouseMove, at + c.way, w.mapToGlobal(at + c.way), Qt::NoButton, c.held, Qt::NoModifier);
    EXPECT_EQ(drag.move(&w, &move), c.follows) << c.what;
    EXPECT_EQ(w.pos(), QPoint(100, 100) + (c.follows ? c.way : QPoint())) << c.what;
    // Let go 5 right of the last place: a drag under way makes its last move there.
    const QPoint back = (c.follows ? at : at + c.way) + QPoint(5, 0);
    QMouseEvent release(QEvent::MouseButtonRelease, back, w.mapToGlobal(back), c.button, Qt::NoButton, Qt::NoModifier);
    EXPECT_EQ(drag.release(&w, &release), c.follows) << c.what;
    EXPECT_EQ(w.pos(), QPoint(100, 100) + (c.follows ? c.way + QPoint(5, 0) : QPoint())) << c.what;
    EXPECT_FALSE(drag.pressed()) << c.what;
  }
  // A press below the strip arms nothing.
  titleDrag drag(true);
  QMouseEvent press(QEvent::MouseButtonPress, QPoint(150, 100), w.mapToGlobal(QPoint(150, 100)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  EXPECT_FALSE(drag.press(&w, &strip, &press));
  EXPECT_FALSE(drag.pressed());
}

}  // namespace
