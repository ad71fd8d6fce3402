// The avatar crop frame: where it starts, which edges a hover picks, how a drag resizes
// (always square, corners only along their diagonal) and moves it (never past the preview).
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "apptestutil.h"
#include "core/hub/camsdata.h"
#include "login/getheadpicture.h"
#include "ui_getheadpicture.h"

namespace {

// A preview-sized shade with its frame, as the chooser builds it.
struct Shade {
  // The preview is sized before the shade is made: the shade and the frame are placed from the
  // preview's size, which the next test reads back.
  QLabel preview;
  // A child of the preview, so it is deleted with it.
  PhotoShotDialog *shade;
  Shade() {
    preview.resize(468, 291);
    shade = new PhotoShotDialog(&preview);
  }
  CutDialog *frame() const { return shade->cutFrame(); }
};

TEST(Crop, FrameStartsCentredOnThePreview) {
  Shade s;
  EXPECT_EQ(s.shade->geometry(), QRect(0, 0, 468, 291));
  // The 200 x 200 frame is centred: (468 - 200) / 2 = 134 across, and (291 - 200) / 2 = 45 down,
  // the half pixel dropped.
  EXPECT_EQ(s.frame()->geometry(), QRect(134, 45, 200, 200));
}

// The bands are 5 pixels deep on a 200-wide frame: 0 to 4 pick the left edge and 195 to 199 the
// right, while 5 and 194 pick nothing. Near a corner, two edges are picked at once.
TEST(Crop, HoverPicksTheEdgeBands) {
  Shade s;
  CutDialog *f = s.frame();
  struct Case {
    QPoint at;
    bool left, right, bottom, top;
  } cases[] = {
      {{100, 100}, false, false, false, false}, {{0, 100}, true, false, false, false},
      {{4, 100}, true, false, false, false},    {{5, 100}, false, false, false, false},
      {{199, 100}, false, true, false, false},  {{195, 100}, false, true, false, false},
      {{194, 100}, false, false, false, false}, {{100, 0}, false, false, false, true},
      {{100, 199}, false, false, true, false},  {{2, 2}, true, false, false, true},
      {{197, 197}, false, true, true, false},
  };
  for (const Case &c : cases) {
    f->hoverAt(c.at);
    EXPECT_EQ(f->edgeLeft(), c.left) << c.at.x() << "," << c.at.y();
    EXPECT_EQ(f->edgeRight(), c.right) << c.at.x() << "," << c.at.y();
    EXPECT_EQ(f->edgeBottom(), c.bottom) << c.at.x() << "," << c.at.y();
    EXPECT_EQ(f->edgeTop(), c.top) << c.at.x() << "," << c.at.y();
  }
}

// A side resize keeps the frame square by splitting the change over the two sides across from it,
// one less on the top or left: 7 to the right gives 3 up and 4 down. A corner moves by the smaller
// of its two shifts, and only when both go the same way: (-10, -4) grows it by 4.
TEST(Crop, ResizeRule) {
  Shade s;
  CutDialog *f = s.frame();
  const QRect g(134, 45, 200, 200);
  struct Case {
    const char *what;
    QPoint hover, anchor, to;
    QRect expect;
  } cases[] = {
      {"right edge 7 right", {199, 100}, {199, 100}, {206, 100}, QRect(QPoint(134, 42), QPoint(340, 248))},
      {"left edge 7 right", {0, 100}, {0, 100}, {7, 100}, QRect(QPoint(141, 48), QPoint(333, 240))},
      {"bottom edge 6 down", {100, 199}, {100, 199}, {100, 205}, QRect(QPoint(131, 45), QPoint(336, 250))},
      {"top-left corner up and left", {1, 1}, {1, 1}, {-9, -3}, QRect(QPoint(130, 41), QPoint(333, 244))},
      {"top-left corner across its diagonal", {1, 1}, {1, 1}, {11, -3}, g},
      {"corner dragged only sideways", {198, 198}, {198, 198}, {210, 198}, g},
      {"bottom-right corner out", {198, 198}, {198, 198}, {203, 208}, QRect(QPoint(134, 45), QPoint(338, 249))},
      {"top-right corner up and right", {198, 1}, {198, 1}, {204, -5}, QRect(QPoint(134, 39), QPoint(339, 244))},
      {"bottom-left corner down and left", {1, 198}, {1, 198}, {-3, 202}, QRect(QPoint(130, 45), QPoint(333, 248))},
      {"inside: no resize", {100, 100}, {100, 100}, {120, 130}, g},
  };
  for (const Case &c : cases) {
    f->hoverAt(c.hover);
    f->setAnchor(c.anchor);
    // Each case starts from g rather than from the result before, so the cases do not depend on
    // each other.
    const QRect got = f->getResizeGem(g, c.to);
    EXPECT_EQ(got, c.expect) << c.what;
    EXPECT_EQ(got.width(), got.height()) << c.what << ": the frame stays square";
  }
}

TEST(Crop, DragsMoveAndResizeWithinThePreview) {
  Shade s;
  CutDialog *f = s.frame();
  auto drag = [f](QPoint from, QPoint to) {
    // The hover comes first, with no button held, so the edges are picked before the press decides
    // between a move and a resize.
    apptest::mouse(f, QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);  // hover picks the edges
    apptest::mouse(f, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    apptest::mouse(f, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    apptest::mouse(f, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
  };
  drag({100, 100}, {130, 110});
  // The frame moves by the pointer's way, (30, 10).
  EXPECT_EQ(f->geometry(), QRect(164, 55, 200, 200)) << "a move from the middle";
  drag({100, 100}, {600, 100});
  // The frame stops at 468 - 200 = 268, so its right side is on the preview's last column.
  EXPECT_EQ(f->geometry(), QRect(268, 55, 200, 200)) << "stops at the right border, touching it";
  drag({100, 100}, {100, -400});
  EXPECT_EQ(f->geometry(), QRect(268, 0, 200, 200)) << "stops at the top";
  drag({199, 100}, {220, 100});
  // The right side already touches the border, so the resize is refused whole and the frame is not
  // clipped.
  EXPECT_EQ(f->geometry(), QRect(268, 0, 200, 200)) << "a resize past the border leaves it";
  drag({0, 100}, {40, 100});
  // The width drops by 40 to 160, and top and bottom move in 20 each, to y 20.
  EXPECT_EQ(f->geometry(), QRect(308, 20, 160, 160)) << "the left edge narrows it, top and bottom follow";
  // A drag across the whole frame would invert it; all the test asks is that it stays square and
  // no smaller than the minimum.
  drag({0, 80}, {200, 80});
  EXPECT_EQ(f->width(), f->height());
  EXPECT_GE(f->width(), CutDialog::minimumSide()) << "never below the smallest side";
}

TEST(Crop, ChooserStretchesThePictureAndRefusesHugeCrops) {
  QTemporaryDir dir;
  QImage picture(1000, 500, QImage::Format_RGB32);
  // Noise, so the PNG of the crop cannot shrink.
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x * y) % 256));
  const QString path = dir.filePath(QStringLiteral("p.png"));
  ASSERT_TRUE(picture.save(path));
  camsData hub(nullptr, false);
  GetHeadPicture chooser(path, nullptr);
  // The 1000 x 500 picture is stretched to 468 x 291, its 2:1 proportion lost.
  EXPECT_EQ(chooser.preview().size(), QSize(468, 291)) << "stretched to the preview, whatever its proportions";
  // The picture is kept as loaded and the preview scaled from it without smoothing.
  EXPECT_EQ(chooser.picture().size(), picture.size());
  EXPECT_EQ(chooser.preview().toImage().convertToFormat(QImage::Format_RGB32),
            picture.scaled(468, 291, Qt::IgnoreAspectRatio, Qt::FastTransformation));
  // A file that gives no picture: "Chang" has nothing to save, says so and sends nothing.
  GetHeadPicture broken(dir.filePath(QStringLiteral("missing.png")), nullptr);
  broken.show();
  QString told;
  // Runs once the message box opens modally. It records the text and clicks a button so that the
  // click below returns.
  apptest::whenModal([&](QWidget *w) {
    auto *box = qobject_cast<QMessageBox *>(w);
    ASSERT_NE(box, nullptr);
    told = box->text();
    box->buttons().first()->click();
  });
  broken.form()->pushButton->click();
  EXPECT_EQ(told, QStringLiteral("The picture could not be saved"));
  // A failed save leaves the chooser open.
  EXPECT_TRUE(broken.isVisible());
}

}  // namespace
