// The picture viewer as its table says (stepping, deleting, the placeholder, the title
// strip), and the tiles: the day stack, the lazy pictures, and what a press or double
// click opens.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QScreen>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>

#include "core/media/mediastore.h"
#include "library/mediapagekit.h"
#include "library/mediathumbs.h"
#include "library/viewmp4dialog.h"
#include "library/viewpicturedialog.h"
#include "libraryfixture.h"

using namespace librarytest;

namespace {

// Each test gets a fresh temporary folder holding three small pictures whose names sort by time,
// so the viewer's newest-first list is c, b, a.
class PictureViewer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // a, b and c by time; c is the newest.
    writePng(dir.filePath(QStringLiteral("070000000.png")), Qt::red);
    writePng(dir.filePath(QStringLiteral("080000000.png")), Qt::green);
    writePng(dir.filePath(QStringLiteral("090000000.png")), Qt::blue);
  }
  // The three names match the files SetUp writes; tests compare against these rather than
  // repeating the literals.
  static QString a() { return QStringLiteral("070000000.png"); }
  static QString b() { return QStringLiteral("080000000.png"); }
  static QString c() { return QStringLiteral("090000000.png"); }
  QTemporaryDir dir;
};

// The CPU time, in tenths of a second, of this process's threads but the GUI thread: a
// decode on a worker that uses CPU is under way however long a busy machine takes.
qint64 workerCpuTenths() {
  // Clock ticks summed over every thread but the main one; a worker that is decoding makes this
  // number grow.
  qint64 ticks = 0;
  const QString gui = QString::number(::getpid());
  for (const QString &tid : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    // On Linux the main thread's task id equals the process id, and the main thread is the GUI
    // thread here, so it is skipped.
    if (tid == gui) continue;
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
    // A thread that ended between the listing and the open has no stat file left and is passed
    // over.
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QByteArray line = stat.readAll();
    // After the name in parentheses: utime and stime 12th and 13th.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() > 12) ticks += fields.at(11).toLongLong() + fields.at(12).toLongLong();
  }
  // Ticks become tenths of a second: with 100 ticks per second, 250 ticks give 25 tenths.
  return ticks * 10 / ::sysconf(_SC_CLK_TCK);
}

// Pictures are decoded on a worker: waits until the one on show came.
bool loaded(const viewPictureDialog &viewer) {
  // True once the viewer no longer reports a decode in progress, within the time waitFor allows.
  return apptest::waitFor([&] { return !viewer.isLoading(); });
}

// One row of the stepping table: the key pressed, the name that must then be shown, and whether
// Previous and Next must then be enabled.
struct step {
  enum Key { Left, Right, None } key;
  const char *shown;
  bool previous, next;
};

TEST_F(PictureViewer, StepsAsItsTableSays) {
  viewPictureDialog viewer(dir.path(), nullptr);
  viewer.resize(800, 600);
  viewer.show();
  ASSERT_TRUE(apptest::waitFor([&] { return viewer.isVisible(); }));
  viewer.activateWindow();
  // Newest first: 090000000 (c) comes before 080000000 (b) and 070000000 (a).
  EXPECT_EQ(viewer.fileNames(), QStringList({c(), b(), a()}));
  // Stepping starts on c; Right twice reaches a, a third Right stays on a; Left twice returns to
  // c, and a third Left stays on c.
  const step steps[] = {
      {step::None, "090000000.png", false, true},  {step::Right, "080000000.png", true, true},
      {step::Right, "070000000.png", true, false}, {step::Right, "070000000.png", true, false},
      {step::Left, "080000000.png", true, true},   {step::Left, "090000000.png", false, true},
      {step::Left, "090000000.png", false, true},
  };
  for (const step &s : steps) {
    // A disabled action does nothing, and the slots guard the bounds themselves.
    if (s.key == step::Right) {
      viewer.nextAction()->trigger();
      // At the last picture the disabled action alone would prove nothing, so the slot is also
      // called by name to check that Next itself keeps the index at the end.
      if (!s.next) QMetaObject::invokeMethod(&viewer, "Next");
    } else if (s.key == step::Left) {
      viewer.previousAction()->trigger();
      if (!s.previous) QMetaObject::invokeMethod(&viewer, "Previous");
    }
    EXPECT_EQ(viewer.currentName(), QLatin1String(s.shown));
    EXPECT_EQ(viewer.previousAction()->isEnabled(), s.previous) << s.shown;
    EXPECT_EQ(viewer.nextAction()->isEnabled(), s.next) << s.shown;
    // Each step starts a new decode on the worker, so the placeholder is checked only after that
    // decode ended.
    ASSERT_TRUE(loaded(viewer));
    EXPECT_FALSE(viewer.showsPlaceholder());
  }
  // The shortcuts are checked on the actions themselves; TheArrowKeysStep checks that a key really
  // reaches them.
  EXPECT_EQ(viewer.nextAction()->shortcut(), QKeySequence(Qt::Key_Right));
  EXPECT_EQ(viewer.previousAction()->shortcut(), QKeySequence(Qt::Key_Left));
  EXPECT_EQ(viewer.deleteAction()->shortcut(), QKeySequence(QKeySequence::Delete));
}

TEST_F(PictureViewer, TheArrowKeysStep) {
  viewPictureDialog viewer(dir.path(), nullptr);
  viewer.resize(800, 600);
  viewer.show();
  viewer.activateWindow();
  // A window shortcut fires only while its window is active, so the test waits for activation
  // before sending keys.
  ASSERT_TRUE(apptest::waitFor([&] { return QApplication::activeWindow() == &viewer; }));
  // A key press sent by the program goes through the shortcut map first, as typed keys do.
  auto key = [&](int k) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(&viewer, &press);
  };
  // From c one Right shows b.
  key(Qt::Key_Right);
  EXPECT_EQ(viewer.currentName(), b());
  key(Qt::Key_Left);
  // The first Left returns to c; the second finds Previous disabled and leaves c shown.
  key(Qt::Key_Left);
  EXPECT_EQ(viewer.currentName(), c());
}

TEST_F(PictureViewer, DeletingShowsTheFollower) {
  // One deletion: how many steps to take from the newest, then what must be shown, enabled and
  // left in the list.
  struct Case {
    const char *what;
    int startAt;  // steps Right before deleting
    const char *shownAfter;
    bool previous, next;
    QStringList left;
  } cases[] = {
      {"the first", 0, "080000000.png", false, true, {b(), a()}},
      {"a middle one", 1, "070000000.png", true, false, {c(), a()}},
      {"the last", 2, "080000000.png", true, false, {c(), b()}},
  };
  for (const Case &k : cases) {
    // The previous case deleted one of the three files, so SetUp writes them again before each new
    // viewer reads the folder.
    SetUp();
    viewPictureDialog viewer(dir.path(), nullptr);
    for (int i = 0; i < k.startAt; ++i) viewer.nextAction()->trigger();
    const QString doomed = viewer.currentName();
    QString asked;
    // The next message box is answered Ok and its text is kept in asked, so the question can be
    // checked after it closed.
    answerNextBox(QMessageBox::Ok, &asked);
    viewer.deleteAction()->trigger();
    EXPECT_EQ(asked, QStringLiteral("Sure to delete picure %1 ?").arg(doomed)) << k.what;
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(doomed))) << k.what;
    // Deleting c shows b, now the first; deleting b shows a, the one after it; deleting a, the
    // last, shows b, the new last.
    EXPECT_EQ(viewer.currentName(), QLatin1String(k.shownAfter)) << k.what;
    EXPECT_EQ(viewer.previousAction()->isEnabled(), k.previous) << k.what;
    EXPECT_EQ(viewer.nextAction()->isEnabled(), k.next) << k.what;
    EXPECT_EQ(viewer.fileNames(), k.left) << k.what;
  }
}

TEST_F(PictureViewer, CancelKeepsAndTheLastPictureCloses) {
  viewPictureDialog viewer(dir.path(), nullptr);
  // The question is answered Cancel, so the file and the list stay as they were.
  answerNextBox(QMessageBox::Cancel);
  viewer.deleteAction()->trigger();
  EXPECT_EQ(viewer.fileNames().size(), 3);
  EXPECT_TRUE(QFileInfo::exists(dir.filePath(c())));

  // Closing the question box any other way is a Cancel too.
  apptest::whenModal([](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
  viewer.deleteAction()->trigger();
  EXPECT_EQ(viewer.fileNames().size(), 3);

  // With a and b gone the new viewer lists c alone, so deleting it leaves nothing to show.
  QFile::remove(dir.filePath(a()));
  QFile::remove(dir.filePath(b()));
  viewPictureDialog one(dir.path(), nullptr);
  ASSERT_EQ(one.fileNames(), QStringList({c()}));
  int result = -1;
  // The deletion must run inside exec's event loop, so it is queued with a zero delay; exec then
  // returns when the last deletion closes the viewer.
  QTimer::singleShot(0, &one, [&] {
    answerNextBox(QMessageBox::Ok);
    one.deleteAction()->trigger();
  });
  result = one.exec();
  // The viewer closes itself with Rejected once its last picture is gone.
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_FALSE(QFileInfo::exists(dir.filePath(c())));
}

TEST_F(PictureViewer, AFileThatCannotBeDeletedStays) {
  viewPictureDialog viewer(dir.path(), nullptr);
  QFile::remove(dir.filePath(c()));  // gone behind the viewer's back
  QStringList texts;
  // Two boxes come: the question, answered Ok, and then the report that the deletion failed; both
  // texts are collected.
  answerBoxes({QMessageBox::Ok, QMessageBox::Ok}, &texts);
  viewer.deleteAction()->trigger();
  ASSERT_EQ(texts.size(), 2);
  // The second text, the failure report, names the file that could not be removed.
  EXPECT_TRUE(texts[1].contains(c())) << texts[1].toStdString();
  EXPECT_EQ(viewer.fileNames().size(), 3) << "the name is not dropped on a failure";
}

// File and device names that hold markup are shown as written in the library: the
// viewer's and the picture page's delete questions, the reason a deletion failed, the
// recording tile's tool tip.
TEST(MarkupNames, AreShownAsWritten) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Tags, an image reference and an entity in a file name: if any box treated it as rich text, the
  // literal name would not appear in what is shown.
  const QString name = QStringLiteral("<b>bold<img src=a.png>&amp;.png");
  ASSERT_TRUE(writePng(dir.filePath(name), Qt::red));
  viewPictureDialog viewer(dir.path(), nullptr);
  ASSERT_EQ(viewer.currentName(), name);
  QWidget page;
  const QString device = QStringLiteral("<i>Front</i> <a href=\"x\">door</a>");
  movieBox tile(QString(), device, QStringLiteral("2024.03.05 09:00"), dir.filePath(QStringLiteral("x.mp4")), &page);
  // At its size hint the tile has too little width for this device name, which is the case where
  // the tile sets a tool tip.
  tile.setFixedSize(tile.sizeHint());  // the name is cut there: the tip gives it whole
  // Runs an action with the next boxes answered as given and returns every box text joined by '|',
  // so one string can be counted.
  auto asked = [](QList<QMessageBox::StandardButton> buttons, std::function<void()> act) {
    QStringList texts;
    answerBoxes(buttons, &texts);
    act();
    return texts.join(QLatin1Char('|'));
  };
  // This file was never written, so the page's deletion fails and a second box reports why.
  const QString gone = QStringLiteral("<u>gone<br>.png");  // not there: the deletion fails
  struct Case {
    const char *place;
    QString shown;
    QString want;
    int times;  // the name is shown this often
  } cases[] = {
      {"the viewer's question", asked({QMessageBox::Cancel}, [&] { viewer.deleteAction()->trigger(); }), name, 1},
      {"the page's question and the failure",
       asked({QMessageBox::Ok, QMessageBox::Ok}, [&] { mediaPages::confirmRemoveSnapshot(&page, dir.filePath(gone)); }),
       gone, 2},
      {"the recording tile's tool tip", apptest::shownText(tile.toolTip()), device, 1},
  };
  // Each text must hold the literal name exactly as often as it was shown: once in the question
  // alone, twice for the question and the failure.
  for (const Case &c : cases) EXPECT_EQ(c.shown.count(c.want), c.times) << c.place << ": " << c.shown.toStdString();
}

TEST_F(PictureViewer, DamagedAndMissingPicturesShowThePlaceholder) {
  // The damaged file's time lies between b and c, so newest first it sits second: c,
  // 085000000.png, b, a.
  writeBytes(dir.filePath(QStringLiteral("085000000.png")), "damaged");
  viewPictureDialog viewer(dir.path(), nullptr);
  ASSERT_TRUE(loaded(viewer));
  EXPECT_FALSE(viewer.showsPlaceholder());
  viewer.nextAction()->trigger();
  EXPECT_EQ(viewer.currentName(), QStringLiteral("085000000.png"));
  ASSERT_TRUE(loaded(viewer));
  // A file that does not decode still gets its turn in the list and shows the placeholder instead
  // of failing.
  EXPECT_TRUE(viewer.showsPlaceholder());
  viewer.nextAction()->trigger();
  EXPECT_EQ(viewer.currentName(), b());
  ASSERT_TRUE(loaded(viewer));
  EXPECT_FALSE(viewer.showsPlaceholder());

  QTemporaryDir empty;
  // An empty folder leaves nothing to show: the placeholder is up from the start and every action
  // is disabled.
  viewPictureDialog none(empty.path(), nullptr);
  EXPECT_TRUE(none.showsPlaceholder());
  EXPECT_FALSE(none.previousAction()->isEnabled());
  EXPECT_FALSE(none.nextAction()->isEnabled());
  EXPECT_FALSE(none.deleteAction()->isEnabled()) << "nothing to name or remove";
  // A folder that does not exist gives an empty list, the same as an empty one.
  viewPictureDialog missing(dir.filePath(QStringLiteral("nowhere")), nullptr);
  EXPECT_TRUE(missing.fileNames().isEmpty());
}

// Pictures are read on a worker, never on the GUI thread, so the window keeps serving its
// events while a large one decodes; a large one is decoded scaled, and one beyond
// 16,384 x 16,384 pixels is not decoded at all (the placeholder shows and it stays listed).
TEST(PictureViewerLarge, LargePicturesNeverHoldTheWindow) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  struct Case {
    const char *what;
    int width, height;
    bool shown;
  } cases[] = {
      {"40,000 x 40,000: refused", 40000, 40000, false},
      {"16,000 x 12,000: decoded on a worker", 16000, 12000, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const QString name = QStringLiteral("%1x%2.png").arg(c.width).arg(c.height);
    ASSERT_TRUE(writeLargePng(dir.filePath(name), c.width, c.height));
    // The watchdog measures how long the GUI thread went without serving events; the longest stall
    // is printed for reading, not checked.
    apptest::guiWatchdog watch;
    watch.start();
    std::unique_ptr<viewPictureDialog> viewer;
    // Opened from the event loop, as a tile does.
    QTimer::singleShot(0, [&] {
      viewer.reset(new viewPictureDialog(dir.path(), nullptr));
      viewer->resize(800, 600);
      viewer->show();
    });
    // However long the decode takes a busy machine: until it ends or its worker stops working.
    ASSERT_TRUE(apptest::waitWhileMoving([&] { return viewer && !viewer->isLoading(); }, workerCpuTenths));
    // readOn gives the thread the file was read on: null would mean it was never read, the GUI
    // thread would mean it was read there.
    EXPECT_NE(viewer->readOn(), nullptr) << "the file was read";
    EXPECT_NE(viewer->readOn(), qApp->thread()) << "the file was read on the GUI thread";
    std::printf("%s: longest stall %lld ms\n", c.what, static_cast<long long>(watch.longestStallMs()));
    EXPECT_EQ(viewer->currentName(), name);
    EXPECT_EQ(viewer->showsPlaceholder(), !c.shown);
    if (c.shown) {
      // 16,000 x 12,000 scaled to 4096 x 3072 keeps the 4:3 shape, since 16000/4096 and 12000/3072
      // are both 3.90625.
      EXPECT_EQ(viewer->pictureSize(), QSize(4096, 3072)) << "a scaled decode";
    }
    // The viewer is destroyed before its file is removed, so the next case's viewer lists only the
    // next picture.
    viewer.reset();
    QFile::remove(dir.filePath(name));
  }
}

TEST_F(PictureViewer, TheTitleStripMovesAndResizes) {
  viewPictureDialog viewer(dir.path(), nullptr);
  viewer.setGeometry(100, 100, 800, 600);
  viewer.show();
  ASSERT_TRUE(apptest::waitFor([&] { return viewer.isVisible(); }));
  QWidget *strip = viewer.titleStrip();
  const QPoint inStrip = strip->geometry().center();
  // The middle of an 800 x 600 window, well below the strip at its top.
  const QPoint below(400, 300);

  // A drag below the strip does not move the window; one on the strip does.
  const QPoint before = viewer.pos();
  apptest::mouse(&viewer, QEvent::MouseButtonPress, below, Qt::LeftButton, Qt::LeftButton);
  // A move with the left button still held makes this a drag; starting outside the strip, it
  // leaves the window where it was.
  apptest::mouse(&viewer, QEvent::MouseMove, below + QPoint(30, 20), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(viewer.pos(), before);
  apptest::mouse(&viewer, QEvent::MouseButtonPress, inStrip, Qt::LeftButton, Qt::LeftButton);
  // This move is built by hand with its global position 30, 20 past the press, so the window must
  // move by exactly that offset.
  QMouseEvent move(QEvent::MouseMove, inStrip, viewer.mapToGlobal(inStrip) + QPoint(30, 20), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&viewer, &move);
  EXPECT_EQ(viewer.pos(), before + QPoint(30, 20));

  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  apptest::mouse(&viewer, QEvent::MouseButtonDblClick, below, Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(viewer.size(), QSize(800, 600)) << "outside the strip nothing changes";
  // The first double click on the strip fills the screen's available area.
  apptest::mouse(&viewer, QEvent::MouseButtonDblClick, inStrip, Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(viewer.geometry(), available);
  apptest::mouse(&viewer, QEvent::MouseButtonDblClick, inStrip, Qt::LeftButton, Qt::LeftButton);
  // The second double click leaves full screen at 1280 x 768, not at the 800 x 600 the window had
  // before.
  EXPECT_EQ(viewer.size(), QSize(1280, 768));
  EXPECT_GE(viewer.geometry().left(), 0);
  EXPECT_GE(viewer.geometry().top(), 0) << "never a negative corner";

  // The close button swaps its icon on hover and closes.
  QEvent enter(QEvent::Enter);
  // Enter and Leave are sent straight to the button; the test checks only that they are taken
  // without trouble, and then that a click closes.
  QApplication::sendEvent(viewer.closeButton(), &enter);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(viewer.closeButton(), &leave);
  viewer.closeButton()->click();
  EXPECT_FALSE(viewer.isVisible());
  // Closing by the button ends the dialog as a Rejected one.
  EXPECT_EQ(viewer.result(), QDialog::Rejected);
}

// The full-screen toggle writes its debug line; the window stays a plain rectangle until
// DrawRoundWin rounds its top corners (arcs of radius 20), the bottom ones staying square.
TEST_F(PictureViewer, TheToggleLogsItsLineAndOnlyDrawRoundWinShapesTheWindow) {
  // The handler is a lambda without captures, so it can be a plain function pointer; it reaches
  // the list through a static instead.
  static QStringList lines;
  lines.clear();
  // The library's debug category is off by default, so it is switched on for this test only.
  QLoggingCategory::setFilterRules(QStringLiteral("orva.app.library.debug=true"));
  const QtMessageHandler old =
      qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &c, const QString &m) {
        // Only debug lines of the library's category are kept, so other output on the same handler
        // is not counted.
        if (type == QtDebugMsg && c.category && QByteArray(c.category) == "orva.app.library") lines << m;
      });
  viewPictureDialog viewer(dir.path(), nullptr);
  viewer.setGeometry(100, 100, 400, 300);
  viewer.show();
  ASSERT_TRUE(apptest::waitFor([&] { return viewer.isVisible(); }));
  apptest::mouse(&viewer, QEvent::MouseButtonDblClick, QPoint(200, 150), Qt::LeftButton, Qt::LeftButton);
  EXPECT_TRUE(lines.isEmpty()) << "outside the strip: no toggle, no line";
  apptest::mouse(&viewer, QEvent::MouseButtonDblClick, viewer.titleStrip()->geometry().center(), Qt::LeftButton,
                 Qt::LeftButton);
  // The old handler and the rules are restored before the checks, so a failing check leaves no
  // test running with this handler.
  qInstallMessageHandler(old);
  QLoggingCategory::setFilterRules(QString());
  // Exactly one line came, from the double click on the strip; the one below it logged nothing.
  EXPECT_EQ(lines, QStringList{QStringLiteral("++++++++++++++++++++++++++++")});

  // The double click changed the geometry, so it is reset to 400 x 300 before the mask is read.
  viewer.setGeometry(100, 100, 400, 300);
  EXPECT_TRUE(viewer.mask().isEmpty()) << "nothing shapes the window by itself";
  viewer.DrawRoundWin();
  const QRegion mask = viewer.mask();
  // The middle, the top and left edges, and both bottom corners of a 400 x 300 window lie inside
  // the mask.
  for (QPoint in : {QPoint(200, 150), QPoint(200, 0), QPoint(0, 150), QPoint(0, 299), QPoint(399, 299)})
    EXPECT_TRUE(mask.contains(in)) << in.x() << "," << in.y();
  // Points 3 pixels in from each top corner lie outside: 3,3 is about 24 pixels from an arc's
  // centre at 20,20, beyond radius 20.
  for (QPoint out : {QPoint(3, 3), QPoint(396, 3)}) EXPECT_FALSE(mask.contains(out)) << out.x() << "," << out.y();
}

// ---- tiles ----

class MediaTiles : public libraryTest {};

// Seven pictures, one colour each, so the colour at a spot tells which file was drawn there.
TEST_F(MediaTiles, TheDayStackShowsTheFiveNewest) {
  const QString folder = dir.filePath(QStringLiteral("seven"));
  const QColor colours[7] = {Qt::red, Qt::green, Qt::blue, Qt::cyan, Qt::magenta, Qt::yellow, Qt::darkGray};
  // Names are i times 10,000,000, nine digits with leading zeros: 1 gives 010000000.png and 7
  // gives 070000000.png, the newest.
  auto name = [&](int i) { return QStringLiteral("%1/%2.png").arg(folder).arg(i * 10000000, 9, 10, QLatin1Char('0')); };
  QDir().mkpath(folder);
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(testPicture(QSize(320, 180), colours[i]).save(name(i + 1), "PNG"));
  // Colours are compared loosely, a summed channel difference under 40, since scaling and blending
  // change the exact values.
  auto near = [](QColor a, QColor b) {
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) < 40;
  };
  pictureBoxAll tile(folder, QStringLiteral("2024-03-06"), nullptr);
  ASSERT_TRUE(tile.loadData());
  EXPECT_EQ(tile.count(), 7);
  QImage stack = pictureBoxAll::drawStack(folder);
  ASSERT_EQ(stack.size(), QSize(172, 102));
  // colours[6] is file 7, the newest, and the middle of the stack shows it.
  EXPECT_TRUE(near(stack.pixelColor(80, 45), colours[6])) << "the newest on top";
  // The band of the n-th picture behind lies 3n pixels right of the top picture's edge.
  for (int n = 1; n <= 4; ++n) EXPECT_TRUE(near(stack.pixelColor(159 + 3 * n, 45), colours[6 - n])) << n;
  // Near the bottom left nothing is drawn, so the pixel keeps alpha 0.
  EXPECT_EQ(stack.pixelColor(1, 95).alpha(), 0) << "left of the pictures behind stays clear";

  // A damaged newest file: the next one is drawn on top; the count still includes it.
  writeBytes(name(8), "damaged");
  ASSERT_TRUE(tile.loadData());
  // The count is of files, so the damaged one counts even though it is not drawn.
  EXPECT_EQ(tile.count(), 8);
  stack = pictureBoxAll::drawStack(folder);
  EXPECT_TRUE(near(stack.pixelColor(80, 45), colours[6]));

  QTemporaryDir none;
  writeBytes(none.filePath(QStringLiteral("1.png")), "text");
  pictureBoxAll bad(none.path(), QStringLiteral("x"), nullptr);
  EXPECT_FALSE(bad.loadData()) << "no loadable picture";
  // A folder without a picture that loads gives a null image rather than an empty stack.
  EXPECT_TRUE(pictureBoxAll::drawStack(none.path()).isNull());
}

// A card's thumbnail is cached under "pic:" and its file path; the cache must be empty before the
// card is first shown and filled after.
TEST_F(MediaTiles, PicturesAreMadeOnlyWhenShown) {
  const QString folder = pic(QStringLiteral("2024-03-06/Location"));
  QWidget host;
  host.resize(400, 300);
  auto *card = new pictureBox(folder, folder + QStringLiteral("/080000000.png"), &host);
  ASSERT_TRUE(card->loadData());
  EXPECT_EQ(card->name(), QStringLiteral("080000000.png"));
  card->setFixedSize(card->sizeHint());
  // The card's size hint is 178 x 138, larger than the 172 x 102 picture made for it.
  EXPECT_EQ(card->size(), QSize(178, 138));
  mediaThumbnails *thumbs = mediaThumbnails::instance();
  const QString key = QStringLiteral("pic:") + card->imageFile();
  EXPECT_FALSE(thumbs->lookup(key, nullptr));
  host.show();
  // The picture is made after the host is shown and may arrive later, so the test waits for the
  // cache to hold it.
  ASSERT_TRUE(apptest::waitFor([&] { return thumbs->lookup(key, nullptr); }));
  QImage made;
  thumbs->lookup(key, &made);
  EXPECT_EQ(made.size(), QSize(172, 102));
  EXPECT_EQ(made.pixelColor(171, 50).alpha(), 0) << "the picture fills 171 x 97 of the card";

  pictureBox notPicture(folder, dir.filePath(QStringLiteral("nothing.png")), nullptr);
  // A card whose file does not exist fails to load.
  EXPECT_FALSE(notPicture.loadData());
}

TEST_F(MediaTiles, ACardOpensTheViewerOverItsWindow) {
  QWidget window;
  window.setGeometry(50, 60, 900, 640);
  const QString folder = pic(QStringLiteral("2024-03-05/Location"));
  auto *card = new pictureBox(folder, folder + QStringLiteral("/090000000.png"), &window);
  card->loadData();
  window.show();
  QString seenFolderFirst;
  QRect seenGeometry;
  // The viewer is opened modal, so its state is read inside the handler, which closes it so the
  // press can return.
  apptest::whenModal([&](QWidget *w) {
    auto *viewer = qobject_cast<viewPictureDialog *>(w);
    ASSERT_NE(viewer, nullptr);
    seenFolderFirst = viewer->currentName();
    seenGeometry = viewer->geometry();
    viewer->reject();
  });
  apptest::mouse(card, QEvent::MouseButtonPress, QPoint(20, 20), Qt::LeftButton, Qt::LeftButton);
  // The card shows 090000000.png, yet the viewer opens on the folder's newest file.
  EXPECT_EQ(seenFolderFirst, QStringLiteral("100000000.png")) << "the viewer lists the folder, newest first";
  // The viewer takes exactly the geometry of the window the card sits in.
  EXPECT_EQ(seenGeometry, window.geometry());
  // The right button and the second press of a double click open nothing.
  apptest::mouse(card, QEvent::MouseButtonPress, QPoint(20, 20), Qt::RightButton, Qt::RightButton);
  apptest::mouse(card, QEvent::MouseButtonDblClick, QPoint(20, 20), Qt::LeftButton, Qt::LeftButton);
  // No modal is open afterwards, so neither the right press nor the double click opened a viewer
  // that stayed up.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(MediaTiles, ADayTileWhoseFolderEmptiedAsksToGo) {
  const QString folder = pic(QStringLiteral("2024-03-05/Location"));
  QWidget window;
  auto *tile = new pictureBoxAll(folder, QStringLiteral("2024-03-05"), &window);
  ASSERT_TRUE(tile->loadData());
  window.show();
  QSignalSpy needDelete(tile, &pictureBoxAll::needDelete);
  apptest::whenModal([&](QWidget *w) {
    // Some pictures removed while the viewer is open: the tile recounts.
    QFile::remove(folder + QStringLiteral("/080000000.png"));
    static_cast<QDialog *>(w)->reject();
  });
  apptest::mouse(tile, QEvent::MouseButtonPress, QPoint(20, 20), Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(tile->count(), 2);
  EXPECT_EQ(needDelete.count(), 0);
  apptest::whenModal([&](QWidget *w) {
    // Every file goes this time, so the recount reaches zero.
    for (const QString &n : QDir(folder).entryList(QDir::Files)) QFile::remove(folder + QLatin1Char('/') + n);
    static_cast<QDialog *>(w)->reject();
  });
  apptest::mouse(tile, QEvent::MouseButtonPress, QPoint(20, 20), Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(tile->count(), 0);
  // needDelete is emitted once, on the count reaching zero after the viewer closed.
  EXPECT_EQ(needDelete.count(), 1);
}

TEST_F(MediaTiles, ARecordingTileOpensThePlayerOnADoubleClick) {
  QWidget window;
  window.setGeometry(30, 40, 1000, 700);
  const QString mp4 = vid(QStringLiteral("2024-03-05/Location/CAM-1/09_00_00.mp4"));
  auto *tile = new movieBox(mediaStore::thumbnailOf(mp4), QStringLiteral("Front door"),
                            QStringLiteral("2024.03.05 09:00"), mp4, &window);
  tile->setFixedSize(tile->sizeHint());
  // The size hint is 240 x 171.
  EXPECT_EQ(tile->size(), QSize(240, 171));
  window.show();
  apptest::mouse(tile, QEvent::MouseButtonPress, QPoint(20, 20), Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a single press opens nothing";
  QRect seen;
  apptest::whenModal([&](QWidget *w) {
    auto *player = qobject_cast<viewMp4Dialog *>(w);
    ASSERT_NE(player, nullptr);
    seen = player->geometry();
    // The player has no parent widget, yet its geometry is copied from the tile's window.
    EXPECT_EQ(player->parentWidget(), nullptr);
    player->reject();
  });
  apptest::mouse(tile, QEvent::MouseButtonDblClick, QPoint(20, 20), Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(seen, window.geometry());

  // Hovering shows the delete button; it asks for the tile's deletion.
  QEvent enter(QEvent::Enter);
  QApplication::sendEvent(tile, &enter);
  // The delete button is visible only while the pointer is over the tile.
  EXPECT_TRUE(tile->deleteButton()->isVisible());
  QSignalSpy needDelete(tile, &movieBox::needDelete);
  tile->deleteButton()->click();
  // The button does not delete anything itself; it emits needDelete once for whoever holds the
  // tile.
  EXPECT_EQ(needDelete.count(), 1);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(tile, &leave);
  EXPECT_FALSE(tile->deleteButton()->isVisible());
}

TEST_F(MediaTiles, ADamagedRecordingTileSaysWhyInsteadOfPlaying) {
  QWidget window;
  const QString mp4 = vid(QStringLiteral("2024-03-05/Location/CAM-1/09_00_00.mp4"));
  auto *tile = new movieBox(mediaStore::thumbnailOf(mp4), QStringLiteral("Front door"),
                            QStringLiteral("2024.03.05 09:00"), mp4, &window);
  tile->setFixedSize(tile->sizeHint());
  // A damaged tile gets a tool tip saying why, and a double click shows a message box instead of
  // the player.
  tile->setDamaged(true);
  window.show();
  EXPECT_TRUE(tile->toolTip().contains(QStringLiteral("not finished")));
  QString said;
  answerNextBox(QMessageBox::Ok, &said);
  apptest::mouse(tile, QEvent::MouseButtonDblClick, QPoint(20, 20), Qt::LeftButton, Qt::LeftButton);
  // The box's text, kept by answerNextBox, says the recording cannot be played.
  EXPECT_TRUE(said.contains(QStringLiteral("cannot be played"))) << said.toStdString();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no player was opened";
  tile->setDamaged(false);
  // "Front door" fits on the tile, so clearing the damage leaves no tool tip at all.
  EXPECT_TRUE(tile->toolTip().isEmpty()) << "the name stands whole on the tile";
}

// The device name is drawn on the tile; only a name the tile had to cut has a tool tip,
// and it gives the whole name.
TEST_F(MediaTiles, OnlyACutDeviceNameHasATip) {
  QWidget window;
  const QString longName = QStringLiteral("The camera over the back garden gate");
  // An empty name, a short one and one too long for the tile: only the long one must get a tip.
  for (const QString &name : {QString(), QStringLiteral("Front door"), longName}) {
    movieBox tile(QString(), name, QStringLiteral("2024.03.05 09:00"), vid(QStringLiteral("x.mp4")), &window);
    tile.setFixedSize(tile.sizeHint());
    window.show();
    tile.show();
    EXPECT_EQ(apptest::shownText(tile.toolTip()), name == longName ? name : QString()) << name.toStdString();
  }
}

TEST_F(MediaTiles, ADayEntryReportsClicks) {
  mydevicelist e(QStringLiteral("2024-03-05"), nullptr);
  // The entry's size is 200 x 40 straight from its constructor, without a layout.
  EXPECT_EQ(e.size(), QSize(200, 40));
  QSignalSpy clicked(&e, &mydevicelist::clickedWin);
  apptest::mouse(&e, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
  // A right press emits nothing, so the count stays 1.
  apptest::mouse(&e, QEvent::MouseButtonPress, QPoint(5, 5), Qt::RightButton, Qt::RightButton);
  EXPECT_EQ(clicked.count(), 1);
  // A double click's second press counts as a press.
  apptest::mouse(&e, QEvent::MouseButtonDblClick, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(clicked.count(), 2);
  QFocusEvent focus(QEvent::FocusIn);
  // Gaining focus emits clickedWin as a press does, so keyboard focus selects the day too.
  QApplication::sendEvent(&e, &focus);
  EXPECT_EQ(clicked.count(), 3);
}

}  // namespace
