// The frameless windows' chrome (core/kit/windowchrome.h) on every window that uses it, as
// a table: a drag on the title strip moves the window by the pointer's way, a press
// anywhere else does not; the outline cuts the corners it should; the close button lights
// up under the pointer.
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

#include "apptestutil.h"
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
};

template <class W>
W *as(QWidget *w) {
  return static_cast<W *>(w);
}

TEST(WindowChrome, EveryFramelessWindowDragsByItsStripAndShowsItsOutline) {
  QTemporaryDir pictures;
  ASSERT_TRUE(pictures.isValid());
  const Window windows[] = {
      {"login window", [](QWidget *p) { return new loginWindow(p); },
       [](QWidget *w) { return as<loginWindow>(w)->form()->frametitle; }, nullptr, Window::AllCorners},
      {"personal information", [](QWidget *p) { return new personalinfo(p); },
       [](QWidget *w) { return as<personalinfo>(w)->form()->horizontalFrame_2; },
       [](QWidget *w) -> QAbstractButton * { return as<personalinfo>(w)->form()->toolButton_4; }, Window::TopCorners},
      {"message centre", [](QWidget *p) { return new msgboxshow(p); },
       [](QWidget *w) { return as<msgboxshow>(w)->form()->horizontalFrame_2; },
       [](QWidget *w) -> QAbstractButton * { return as<msgboxshow>(w)->form()->toolButton_4; }, Window::TopCorners},
      {"add device", [](QWidget *p) { return new adddevice(p); },
       [](QWidget *w) { return as<adddevice>(w)->form()->verticalFrame; },
       [](QWidget *w) -> QAbstractButton * { return as<adddevice>(w)->form()->toolButton; }, Window::TopCorners},
      {"SD-card replay", [](QWidget *p) { return new SDCardReplay(nullptr, QDate::currentDate(), p); },
       [](QWidget *w) { return w->findChild<QFrame *>(QStringLiteral("title")); },
       [](QWidget *w) -> QAbstractButton * { return w->findChild<QToolButton *>(QStringLiteral("toolButton_close")); },
       Window::None},
      {"picture viewer", [&](QWidget *p) { return new viewPictureDialog(pictures.path(), p); },
       [](QWidget *w) { return as<viewPictureDialog>(w)->titleStrip(); },
       [](QWidget *w) -> QAbstractButton * { return as<viewPictureDialog>(w)->closeButton(); }, Window::None},
      {"player", [&](QWidget *p) { return new viewMp4Dialog(pictures.filePath(QStringLiteral("none.mp4")), p); },
       [](QWidget *w) { return as<viewMp4Dialog>(w)->titleBar(); },
       [](QWidget *w) -> QAbstractButton * { return as<viewMp4Dialog>(w)->closeButton(); }, Window::None},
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

    // A press on the strip, then the pointer 40 right and 25 down: the window follows.
    w->move(100, 100);
    const QPoint on = strip->mapTo(w.get(), strip->rect().center());
    apptest::mouse(w.get(), QEvent::MouseButtonPress, on, Qt::LeftButton, Qt::LeftButton);
    apptest::mouse(w.get(), QEvent::MouseMove, on + QPoint(40, 25), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(w->pos(), QPoint(140, 125)) << "moved by the pointer's way";
    // The window is under the pointer again: a further move goes on from there.
    apptest::mouse(w.get(), QEvent::MouseMove, on + QPoint(-10, 0), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(w->pos(), QPoint(130, 125));
    apptest::mouse(w.get(), QEvent::MouseButtonRelease, on, Qt::LeftButton, Qt::NoButton);

    // A press below the strip, or a right press on it, moves nothing.
    w->move(100, 100);
    const QPoint below(w->width() / 2, w->height() - 5);
    ASSERT_FALSE(QRect(strip->mapTo(w.get(), QPoint()), strip->size()).contains(below));
    apptest::mouse(w.get(), QEvent::MouseButtonPress, below, Qt::LeftButton, Qt::LeftButton);
    apptest::mouse(w.get(), QEvent::MouseMove, below + QPoint(40, 25), Qt::NoButton, Qt::LeftButton);
    apptest::mouse(w.get(), QEvent::MouseButtonRelease, below + QPoint(40, 25), Qt::LeftButton, Qt::NoButton);
    apptest::mouse(w.get(), QEvent::MouseButtonPress, on, Qt::RightButton, Qt::RightButton);
    apptest::mouse(w.get(), QEvent::MouseMove, on + QPoint(40, 25), Qt::NoButton, Qt::RightButton);
    EXPECT_EQ(w->pos(), QPoint(100, 100)) << "only a left press on the strip drags";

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

// A drag that waits for the platform's drag distance (the settings dialogs): short of it
// the window stays, past it the window follows, and the release leaves it where it is.
TEST(WindowChrome, ADragAfterTheDragDistanceWaitsForIt) {
  const int d = QApplication::startDragDistance();
  QWidget w(nullptr, Qt::Window | Qt::FramelessWindowHint);
  w.resize(300, 200);
  QFrame strip(&w);
  strip.setGeometry(0, 0, 300, 30);
  w.show();
  struct Case {
    const char *what;
    QPoint way;
    bool follows;
  } cases[] = {
      {"one short of the distance", {d - 1, 0}, false},
      {"the distance exactly", {d, 0}, true},
      {"diagonally past it", {d, d}, true},
  };
  for (const Case &c : cases) {
    titleDrag drag(true);
    w.move(100, 100);
    const QPoint at(150, 15);
    QMouseEvent press(QEvent::MouseButtonPress, at, w.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(drag.press(&w, &strip, &press)) << c.what;
    QMouseEvent move(QEvent::MouseMove, at + c.way, w.mapToGlobal(at + c.way), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    EXPECT_EQ(drag.move(&w, &move), c.follows) << c.what;
    EXPECT_EQ(w.pos(), QPoint(100, 100) + (c.follows ? c.way : QPoint())) << c.what;
    const QPoint back = c.follows ? at : at + c.way;
    QMouseEvent release(QEvent::MouseButtonRelease, back, w.mapToGlobal(back), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    EXPECT_EQ(drag.release(&w, &release), c.follows) << c.what;
    EXPECT_EQ(w.pos(), QPoint(100, 100) + (c.follows ? c.way : QPoint())) << c.what;
    EXPECT_FALSE(drag.pressed()) << c.what;
  }
}

}  // namespace
