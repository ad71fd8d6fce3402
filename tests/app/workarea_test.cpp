// The work area offscreen: the grid over every arrangement and page offset, the maximised
// tile, full screen and Esc, the selection, the selected-device bar, the entries' menus.
// The device lists are workarea_lists_test.cpp's.
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QLineEdit>
#include <functional>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QToolButton>
#include <cstring>
#include <gtest/gtest.h>

#include "apptestutil.h"
#include "core/hub/camsdata.h"
#include "core/hub/orvadevice.h"
#include "core/kit/loadingwidget.h"
#include "core/media/decodewidget.h"
#include "core/media/mediastore.h"
#include "core/startup/appsettings.h"
#include "discovery/localsearchthread.h"
#include "lanworld.h"
#include "library/localpicturepage.h"
#include "library/localvideopage.h"
#include "library/mydevicelist.h"
#include "live/playwidget.h"
#include "orva/config.h"
#include "orva/config_keys.h"
#include "shell/orvadeviceinfo.h"
#include "shell/workwindow.h"
#include "simprocess.h"
#include "ui_workwindow.h"
#include "workarea_fixture.h"

namespace {

using workareatest::answerBox;

// The cells of an arrangement as the work area's description gives them: "row,col" or
// "row,col,rows,cols" for tile k = 0, 1, ...
struct arrangement {
  // The ChildState value handed to setLayouts. Most rows are single bits; 0x3 and 0x4000 are not,
  // and they check that any other value falls back to the 25-tile grid.
  int state;
  // The tiles in order k = 0, 1, ... For example, "0,0,2,2 0,2" puts tile 0 over two rows and two
  // columns from the top-left corner, and tile 1 in the single cell at row 0, column 2.
  const char *cells;
};
// The grid test expects tile k of a row at slot (offset + k) % 25, and the row's cell count is the
// tile count the work area must report.
const arrangement kArrangements[] = {
    {0x1, "0,0"},
    {0x2, "0,0 0,1 1,0 1,1"},
    {0x4, "0,0,2,2 0,2 1,2 2,0 2,1 2,2"},
    {0x8, "0,0 0,1 0,2 1,0 1,1 1,2 2,0 2,1 2,2"},
    {0x10, "0,0,3,3 0,3 1,3 2,3 3,0 3,1 3,2 3,3"},
    {0x20, "0,0,2,2 0,2,2,2 2,0 2,1 2,2 2,3 3,0 3,1 3,2 3,3"},
    {0x40, "0,0 0,1 0,2 0,3 1,0 1,1,2,2 1,3 2,0 2,3 3,0 3,1 3,2 3,3"},
    {0x80, "0,0 0,1 0,2 0,3 1,0 1,1 1,2 1,3 2,0 2,1 2,2 2,3 3,0 3,1 3,2 3,3"},
    {0x100, "0,0,4,4 0,4 1,4 2,4 3,4 4,0 4,1 4,2 4,3 4,4"},
    {0x200, "0,0,2,2 0,2,2,2 0,4 1,4 2,0,2,2 2,2,2,2 2,4 3,4 4,0 4,1 4,2 4,3 4,4"},
    {0x400, "0,0,3,3 0,3,2,2 2,3 2,4 3,0 3,1 3,2 3,3 3,4 4,0 4,1 4,2 4,3 4,4"},
    {0x800, "0,0,3,3 0,3 0,4 1,3 1,4 2,3 2,4 3,0 3,1 3,2 3,3 3,4 4,0 4,1 4,2 4,3 4,4"},
    {0x1000, "0,0,2,2 0,2,2,2 0,4 1,4 2,0 2,1 2,2 2,3 2,4 3,0 3,1 3,2 3,3 3,4 4,0 4,1 4,2 4,3 4,4"},
    {0x2000, "0,0,2,2 0,2 0,3 0,4 1,2 1,3 1,4 2,0 2,1 2,2 2,3 2,4 3,0 3,1 3,2 3,3 3,4 4,0 4,1 4,2 4,3 4,4 "},
    // Any other value: the 25-tile grid.
    {0x3, "0,0 0,1 0,2 0,3 0,4 1,0 1,1 1,2 1,3 1,4 2,0 2,1 2,2 2,3 2,4 3,0 3,1 3,2 3,3 3,4 4,0 4,1 4,2 4,3 4,4"},
    {0x4000, "0,0 0,1 0,2 0,3 0,4 1,0 1,1 1,2 1,3 1,4 2,0 2,1 2,2 2,3 2,4 3,0 3,1 3,2 3,3 3,4 4,0 4,1 4,2 4,3 4,4"},
};

// Turns one cells string into a four-number vector per tile, kept in tile order, so index k lines
// up with the k used for the expected slot.
QList<QVector<int>> parseCells(const char *text) {
  QList<QVector<int>> out;
  // SkipEmptyParts drops empty pieces, so the trailing space in the 0x2000 row adds no tile.
  for (const QString &c : QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    QVector<int> v;
    for (const QString &n : c.split(QLatin1Char(','))) v << n.toInt();
    // A cell given as two numbers spans one row and one column. "1,2" becomes {1, 2, 1, 1}, the
    // same shape getItemPosition fills in.
    if (v.size() == 2) v << 1 << 1;
    out << v;
  }
  return out;
}

// Where each tile of the grid sits now: slot -> row, col, rows, cols.
QMap<int, QVector<int>> placement(workwindow &w) {
  // Slot -> row, col, rows, cols for each tile the layout holds now. A hidden tile that is still
  // in the layout counts; one taken out does not.
  QMap<int, QVector<int>> out;
  auto *grid = qobject_cast<QGridLayout *>(w.form()->frame->layout());
  // When the frame's layout is not a QGridLayout, the map comes back empty and the size checks
  // fail instead of crashing.
  if (!grid) return out;
  // Walks the layout's items rather than tiles(), so a maximised tile shows up here as a single
  // entry.
  for (int i = 0; i < grid->count(); ++i) {
    auto *t = qobject_cast<playwidget *>(grid->itemAt(i)->widget());
    int r, c, rs, cs;
    grid->getItemPosition(i, &r, &c, &rs, &cs);
    // Keyed by m_index, the tile's slot among the 25, so results compare by slot whatever order
    // the layout stores its items in.
    if (t) out.insert(int(t->m_index), {r, c, rs, cs});
  }
  return out;
}

// isVisibleTo the frame ignores whether the window itself is shown, so this works on a work area
// that was never shown.
QSet<int> visibleTiles(workwindow &w) {
  QSet<int> out;
  // Null entries of tiles() are skipped.
  for (playwidget *t : w.tiles())
    if (t && t->isVisibleTo(w.form()->frame)) out.insert(int(t->m_index));
  return out;
}

// Builds a cloud record for hub.getDevice. The id also serves as the like name, so the shown name
// equals the id unless a test overwrites it.
DevInf record(const char *id, int getType, int online, const char *owner, int like = 0) {
  // Value-initialising zeroes every field, so the string arrays start terminated and unset flags
  // are 0.
  DevInf r{};
  // Copying at most size - 1 bytes leaves the zeroed last byte in place, so a long id is cut short
  // but stays terminated.
  std::strncpy(r.device_id, id, sizeof r.device_id - 1);
  std::strncpy(r.like_name, id, sizeof r.like_name - 1);
  std::strncpy(r.owner_name, owner, sizeof r.owner_name - 1);
  r.get_type = getType;
  r.online = online;
  r.is_like = like;
  // Every record has one channel and device type 1; the tests vary only get_type, online, owner
  // and the collect flag.
  r.channel_num = 1;
  r.device_type = 1;
  return r;
}

// ---- grid ----

class Grid : public ::testing::Test {
 protected:
  // Declared before the work area, so it is built first and destroyed last; the work area is given
  // its address.
  camsData hub{nullptr, false};
  workwindow work{&hub, nullptr};
};

// Offsets 0, 7 and 24 cover the first page, a middle one and wrap-around. At offset 24 the
// four-tile arrangement uses slots 24, 0, 1 and 2.
TEST_F(Grid, EveryArrangementAndPageOffset) {
  for (const arrangement &a : kArrangements) {
    const QList<QVector<int>> cells = parseCells(a.cells);
    for (int offset : {0, 7, 24}) {
      work.setLayouts(workwindow::ChildState(a.state), offset);
      const QMap<int, QVector<int>> got = placement(work);
      // std::hex prints the state as the table writes it, for example 2000; std::dec switches back
      // for the offset.
      ASSERT_EQ(got.size(), cells.size()) << std::hex << a.state << std::dec << " offset " << offset;
      QSet<int> expectVisible;
      for (int k = 0; k < cells.size(); ++k) {
        // Example: arrangement 0x4 at offset 7 puts tile 0, the 2x2 cell at 0,0, at slot 7, and
        // tiles 1 to 5 at slots 8 to 12.
        const int slot = (offset + k) % 25;
        expectVisible.insert(slot);
        EXPECT_EQ(got.value(slot), cells[k]) << std::hex << a.state << std::dec << " offset " << offset << " k " << k;
      }
      EXPECT_EQ(visibleTiles(work), expectVisible) << std::hex << a.state << std::dec << " offset " << offset;
      EXPECT_EQ(work.tileCount(), cells.size());
      EXPECT_EQ(work.pageOffset(), offset);
      ASSERT_NE(work.selectedTile(), nullptr);
      // Whichever tile was selected under the previous arrangement, setLayouts must leave the
      // selection on a slot of the new page.
      EXPECT_TRUE(expectVisible.contains(int(work.selectedTile()->m_index))) << "the selection stays on the page";
    }
  }
  // No grid: nothing shown, nothing selected, the bar off.
  work.setLayouts(workwindow::NoGrid, 0);
  // NoGrid shows no tiles at all.
  EXPECT_TRUE(visibleTiles(work).isEmpty());
  EXPECT_EQ(work.selectedTile(), nullptr);
  EXPECT_EQ(work.tileCount(), 0);
  // pushButton_2 is a bar button that is enabled only with a selected device (see
  // SelectedDeviceBar), so with no selection it must be off.
  EXPECT_FALSE(work.form()->pushButton_2->isEnabled());
}

TEST_F(Grid, StartSelectionAndItsMoves) {
  // A freshly built work area starts on the four-tile arrangement at offset 0.
  EXPECT_EQ(work.arrangement(), 0x2);
  EXPECT_EQ(visibleTiles(work), (QSet<int>{0, 1, 2, 3}));
  ASSERT_NE(work.selectedTile(), nullptr);
  EXPECT_EQ(work.selectedTile()->m_index, 0u) << "tile 0 is selected at the start";
  EXPECT_TRUE(work.selectedTile()->isSelected());

  // The same arrangement and offset again changes nothing.
  const QMap<int, QVector<int>> before = placement(work);
  // The layout object is kept to prove that repeating the arrangement does not rebuild the layout.
  QLayout *layout = work.form()->frame->layout();
  work.setLayouts(workwindow::Four, 0);
  EXPECT_EQ(work.form()->frame->layout(), layout);
  EXPECT_EQ(placement(work), before);

  // One view after four: tile 2 selected before, tile 0 afterwards (2 is not visible).
  work.setCurrentSelection(work.getView(2));
  work.PartOne();
  EXPECT_EQ(visibleTiles(work), (QSet<int>{0}));
  EXPECT_EQ(work.selectedTile()->m_index, 0u);
  EXPECT_FALSE(work.getView(2)->isSelected());

  // A page change within one arrangement keeps the selection's place on the page.
  work.setLayouts(workwindow::Nine, 0);
  // The selection sits at place 4 of the nine-tile page at offset 0.
  work.setCurrentSelection(work.getView(4));
  work.setLayouts(workwindow::Nine, 9);
  // Offset 9 keeps place 4: 9 + 4 = 13.
  EXPECT_EQ(work.selectedTile()->m_index, 13u);
  work.setLayouts(workwindow::Nine, 20);
  // Place 4 again, counted from offset 20: (20 + 4) % 25 = 24.
  EXPECT_EQ(work.selectedTile()->m_index, (20u + 4u) % 25u);
}

TEST_F(Grid, MaximiseRestoreAndFullScreen) {
  // At offset 3, slot (3 + 1) % 25 = 4 is tile k = 1 of each arrangement, so the double-clicked
  // tile is always on the page.
  for (int state : {0x2, 0x8, 0x40, 0x2000}) {
    work.setLayouts(workwindow::ChildState(state), 3);
    const QMap<int, QVector<int>> before = placement(work);
    const QSet<int> shown = visibleTiles(work);
    playwidget *t = work.getView(unsigned((3 + 1) % 25));
    // Emits the tile's signal directly instead of sending mouse events; the work area's handler
    // for it decides what happens.
    emit t->doubleclicked();
    EXPECT_TRUE(work.tileMaximised());
    EXPECT_EQ(visibleTiles(work), QSet<int>{int(t->m_index)}) << "the double-clicked tile alone";
    EXPECT_EQ(placement(work).size(), 1);
    emit t->doubleclicked();  // the shown tile, double-clicked again, restores
    EXPECT_FALSE(work.tileMaximised());
    // Restoring must give back every cell with its span, not just the same set of tiles.
    EXPECT_EQ(placement(work), before) << std::hex << state;
    EXPECT_EQ(visibleTiles(work), shown);
  }
  // One view: nothing to maximise. A hidden tile: nothing either.
  work.PartOne();
  work.setFullShow(work.getView(0));
  EXPECT_FALSE(work.tileMaximised());
  work.PartFour();
  // Slot 20 is not on the four-tile page, so it cannot be maximised.
  work.setFullShow(work.getView(20));
  EXPECT_FALSE(work.tileMaximised());
  // Maximised, then a new arrangement: the grid comes back whole.
  work.setFullShow(work.getView(1));
  ASSERT_TRUE(work.tileMaximised());
  // A new arrangement while maximised must clear the flag and show all four tiles.
  work.setLayouts(workwindow::Four, 0);
  EXPECT_FALSE(work.tileMaximised());
  EXPECT_EQ(visibleTiles(work), (QSet<int>{0, 1, 2, 3}));

  // Full screen and back; Esc when not full screen does nothing.
  QWidget *frame = work.form()->frame;
  QAction *esc = nullptr;
  // The Esc action is found by its shortcut among the frame's actions; the last match wins.
  for (QAction *a : frame->actions())
    if (a->shortcut() == QKeySequence(Qt::Key_Escape)) esc = a;
  ASSERT_NE(esc, nullptr);
  // Esc outside full screen must leave the frame as a child at index 0 of verticalLayout_3.
  esc->trigger();
  EXPECT_FALSE(frame->isWindow());
  EXPECT_EQ(work.form()->verticalLayout_3->indexOf(frame), 0);
  // A tile's fullScreen signal turns the frame into a top-level window.
  emit work.getView(0)->fullScreen();
  EXPECT_TRUE(work.gridFullScreen());
  EXPECT_TRUE(frame->isWindow());
  esc->trigger();
  EXPECT_FALSE(work.gridFullScreen());
  EXPECT_FALSE(frame->isWindow());
  // Back from full screen, the frame must return to the same layout place and the same parent
  // widget, with its four tiles still in the grid.
  EXPECT_EQ(work.form()->verticalLayout_3->indexOf(frame), 0);
  EXPECT_EQ(frame->parentWidget(), work.form()->widget);
  EXPECT_EQ(placement(work).size(), 4) << "the grid is back with its tiles";
}

TEST_F(Grid, SelectedDeviceBar) {
  // Signed in, so account rights can apply. The own-device row passes with owner "x", so in these
  // cases the bar's rights come from get_type, not the owner's name.
  hub.m_logined = true;
  hub.m_userName = QStringLiteral("me@orvane.test");
  // Each flag is the expected state of one bar control, or of whether the selected device counts
  // as collected.
  struct Case {
    const char *what;
    bool lan;
    int getType, like;
    bool praise, share, alarm, del, state, config, menu, collected;
  } cases[] = {
      {"own cloud device", false, 1, 1, true, true, true, true, true, true, true, true},
      {"shared cloud device", false, 2, 0, true, false, false, false, true, false, true, false},
      {"public device", false, 3, 0, true, false, false, false, true, false, true, false},
      {"LAN device", true, 0, 0, false, false, false, false, false, true, true, false},
  };
  playwidget *tile = work.getView(0);
  for (const Case &c : cases) {
    // Every pass builds a fresh device: the same cloud id is freed at the end of each pass, and
    // the LAN one is made from an address and port.
    orvaDevice *d = c.lan ? hub.getDevice(QStringLiteral("LANX"), QString(), 1, 1, QStringLiteral("10.0.0.1"), 9000)
                          : hub.getDevice(record("ORVCBAR", c.getType, 1, "x", c.like));
    tile->m_device = d;  // as a start leaves it
    work.setCurrentSelection(tile);
    // updateState recomputes the bar from the selected tile's device.
    work.updateState();
    EXPECT_EQ(work.form()->pushButton->isEnabled(), c.praise) << c.what;
    EXPECT_EQ(work.form()->pushButton_2->isEnabled(), c.praise) << c.what;
    EXPECT_EQ(work.form()->pushButton_3->isEnabled(), c.share) << c.what;
    EXPECT_EQ(work.alarmAction()->isVisible(), c.alarm) << c.what;
    EXPECT_EQ(work.deleteAction()->isVisible(), c.del) << c.what;
    EXPECT_EQ(work.stateAction()->isVisible(), c.state) << c.what;
    EXPECT_EQ(work.configAction()->isVisible(), c.config) << c.what;
    EXPECT_EQ(work.form()->toolButton_4->isEnabled(), c.menu) << c.what;
    EXPECT_EQ(work.selectedDeviceCollected(), c.collected) << c.what;
    EXPECT_EQ(work.form()->label_2->text(), d->m_likeName) << c.what;
    // The tile's pointer is cleared before the device is freed, so updateState never reads a freed
    // device.
    tile->m_device = nullptr;
    hub.freeDevice(d);
    work.updateState();
    EXPECT_FALSE(work.form()->pushButton_2->isEnabled());
    // With no device, the bar switches off and the name label is emptied.
    EXPECT_TRUE(work.form()->label_2->text().isEmpty());
  }
}

// Names from the cloud or the LAN that hold markup are shown as written wherever the work
// area puts them: the selected device's name, an entry's name and the two delete
// questions.
TEST_F(Grid, OutsideNamesAreShownAsWritten) {
  hub.m_logined = true;
  hub.m_userName = QStringLiteral("me@orvane.test");
  // A tag, an image with a source and an entity, so any rich-text rendering would differ from the
  // raw string.
  const QString markup = QStringLiteral("<b>Porch</b><img src=\"x.png\">&amp;");
  DevInf r = record("ORVCMARK", 1, 0, "me@orvane.test");
  // The like name is a char array, so the markup goes in as UTF-8, cut to fit and terminated.
  std::strncpy(r.like_name, markup.toUtf8().constData(), sizeof r.like_name - 1);
  orvaDevice *cloud = hub.getDevice(r);
  orvaDevice *lan = hub.getDevice(markup, QString(), 1, 1, QStringLiteral("10.0.0.9"), 9000);
  playwidget *tile = work.getView(0);
  tile->m_device = cloud;  // as a start leaves it
  work.setCurrentSelection(tile);
  work.updateState();
  QWidget strip;
  auto *lanEntry = new OrvaDeviceInfo(6, lan, &strip);
  auto *cloudEntry = new OrvaDeviceInfo(1, hub.getDevice(cloud), &strip);
  // Arranges through the fixture's answerBox for the next message box to be answered Cancel and
  // its text captured, runs the action, and returns that text.
  auto asked = [](std::function<void()> act) {
    QString text;
    answerBox(QMessageBox::Cancel, &text);
    act();
    return text;
  };
  struct Case {
    const char *place;
    QString shown, want;
  } cases[] = {
      {"the selected device's name",
       apptest::shownText(work.form()->label_2->text(), work.form()->label_2->textFormat()), markup},
      {"an entry's name", apptest::shownText(cloudEntry->nameLabel()->text(), cloudEntry->nameLabel()->textFormat()),
       markup},
      {"the selected device's delete question", asked([&] { work.onDeleteDevice(); }),
       QStringLiteral("Sure to delete device \"%1\"").arg(markup)},
      {"an entry's delete question", asked([&] { work.onDeleteDevice_del(cloudEntry, 1); }),
       QStringLiteral("Sure to delete device \"%1\" ?").arg(markup)},
  };
  // The case values are worked out while the array is built, in order, so the selected device's
  // question is asked before the entry's.
  for (const Case &c : cases) EXPECT_EQ(c.shown, c.want) << c.place;
  // Both entries are deleted before the cloud device is freed.
  delete lanEntry;
  delete cloudEntry;
  tile->m_device = nullptr;
  hub.freeDevice(cloud);
  work.updateState();
}

// The user panel's signature line fits the panel: smaller type first, then elided with the
// whole text as its tool tip.
TEST_F(Grid, SignatureLineFitsThePanel) {
  const QString longest = QStringLiteral("A signature far longer than the panel could ever show on one line of text");
  const struct {
    QString text;
    bool elided;
  } cases[] = {
      {QStringLiteral("Hi"), false},
      {QStringLiteral("This is my character signature!"), false},
      {QStringLiteral("签名：看好家里的每一个角落"), false},
      {longest, true},
      {QStringLiteral("<img src=x> <b>markup</b> ") + longest, true},  // shown and tipped as text
  };
  QLabel *line = work.form()->label_7;
  // Plain text, so a signature's markup is never interpreted in the line.
  EXPECT_EQ(line->textFormat(), Qt::PlainText);
  work.show();  // style sheet fonts apply to a polished widget
  for (const auto &c : cases) {
    hub.m_signInfo = c.text;
    work.updateSignInfo();
    // In every case the shown text must fit the label's width in the label's own font.
    EXPECT_LE(QFontMetrics(line->font()).horizontalAdvance(line->text()), line->width()) << c.text.toStdString();
    // The text counts as elided exactly when it differs from the signature.
    EXPECT_EQ(line->text() != c.text, c.elided) << c.text.toStdString();
    // An elided line's tip is the whole signature, HTML-escaped and wrapped in a paragraph, so
    // markup shows as text; an unelided line has no tip.
    EXPECT_EQ(line->toolTip(), c.elided ? QStringLiteral("<p>%1</p>").arg(c.text.toHtmlEscaped()) : QString())
        << c.text.toStdString();
  }
}

// "View Photo" and "View Recording" show the media library's pages on the work area's stack,
// each listing the days of the current user's folder, and set the list-kind box aside. The
// folder lines show the folders the work area was built with.
TEST_F(Grid, ViewPhotoAndViewRecordingOpenTheLibraryPages) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString day = root.path() + QStringLiteral("/Orva Picture/2026-12-01/Location");
  ASSERT_TRUE(QDir().mkpath(day));
  QImage picture(32, 18, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  ASSERT_TRUE(picture.save(day + QStringLiteral("/101010000.png")));
  // The video folder exists but is empty, so the recording page must list no days.
  ASSERT_TRUE(QDir().mkpath(root.path() + QStringLiteral("/Orva Video")));
  // The folders at the start are kept; the folder lines must still show them after the hub's paths
  // change.
  const QString picturesAtStart = hub.getPicturePath(), videosAtStart = hub.getVideoPath();
  hub.setPicturePath(root.path());
  hub.setVideoPath(root.path());
  work.resize(1280, 760);
  work.show();

  // pushButton_5 is "View Photo".
  work.form()->pushButton_5->click();
  EXPECT_EQ(work.form()->stackedWidget->currentWidget(), work.picturePage());
  // -1 means no list kind is chosen while the library page is up.
  EXPECT_EQ(work.form()->comboBox->currentIndex(), -1);
  ASSERT_EQ(work.picturePage()->dayEntries().size(), 1);
  EXPECT_EQ(work.picturePage()->dayEntries().front()->text(), QStringLiteral("2026-12-01"));
  // The folder line shows the folder at the work area's build, not the temporary root.
  EXPECT_EQ(work.picturePage()->findChild<QLineEdit *>(QStringLiteral("lineEdit"))->text(), picturesAtStart);

  // A folder changed elsewhere (the user centre's page) is listed at the next rebuild.
  QTemporaryDir other;
  hub.setPicturePath(other.path());
  work.form()->pushButton_5->click();
  // Without a rebuild mark, the page keeps its day list even though the folder changed.
  EXPECT_EQ(work.picturePage()->dayEntries().size(), 1) << "no rebuild asked for";
  mediaStore::markRebuild(mediaKind::Picture, true);
  work.form()->pushButton_5->click();
  // After markRebuild the page lists the new, empty folder, while its folder line keeps its old
  // text.
  EXPECT_TRUE(work.picturePage()->dayEntries().isEmpty());
  EXPECT_EQ(work.picturePage()->findChild<QLineEdit *>(QStringLiteral("lineEdit"))->text(), picturesAtStart);

  // pushButton_7 is "View Recording".
  work.form()->pushButton_7->click();
  EXPECT_EQ(work.form()->stackedWidget->currentWidget(), work.videoPage());
  EXPECT_TRUE(work.videoPage()->dayEntries().isEmpty());
  EXPECT_EQ(work.videoPage()->findChild<QLineEdit *>(QStringLiteral("lineEdit_2"))->text(), videosAtStart);

  // The device-management page and the live page keep their places on the stack.
  EXPECT_EQ(work.form()->stackedWidget->indexOf(work.form()->page_4), 3);
  // pushButton_8 takes the stack back to the live page at index 0.
  work.form()->pushButton_8->click();
  EXPECT_EQ(work.form()->stackedWidget->currentIndex(), 0);
}

// The form's pages as the work area holds them: the picture and recording pages named and
// nested as the form gives them, their date columns 210 pixels wide and their folder lines
// read-only; the device strip's height and scroll bars; the management page's buttons.
// InitPicAndVideoInfo shows the hub's two folders.
TEST_F(Grid, TheFormsPagesAsBuilt) {
  // Each row gives an object's name, its exact class, and the object name of its parent.
  const struct {
    const char *name, *className, *parent;
  } tree[] = {
      {"horizontalLayout_2", "QHBoxLayout", "page_2"},
      {"label_10", "QLabel", "page_2"},
      {"formFrame001", "QFrame", "page_2"},
      {"horizontalLayout", "QHBoxLayout", "formFrame001"},
      {"formFrame", "QFrame", "formFrame001"},
      {"verticalLayout_6", "QVBoxLayout", "formFrame"},
      {"toolButton_12", "QToolButton", "formFrame"},
      {"scrollArea_2", "QScrollArea", "formFrame"},
      {"verticalLayout_7", "QVBoxLayout", "scrollAreaWidgetContents_2"},
      {"label_9", "QLabel", "formFrame001"},
      {"verticalLayout_10", "QVBoxLayout", "horizontalLayout"},
      {"frame1", "QFrame", "formFrame001"},
      {"horizontalLayout_7", "QHBoxLayout", "frame1"},
      {"label_15", "QLabel", "frame1"},
      {"lineEdit", "QLineEdit", "frame1"},
      {"toolButton_14", "QToolButton", "frame1"},
      {"scrollArea_3", "QScrollArea", "formFrame001"},
      {"horizontalLayout_6", "QHBoxLayout", "page_3"},
      {"label_14", "QLabel", "page_3"},
      {"formFrame_2", "QFrame", "page_3"},
      {"horizontalLayout_5", "QHBoxLayout", "formFrame_2"},
      {"formFrame_3", "QFrame", "formFrame_2"},
      {"verticalLayout_8", "QVBoxLayout", "formFrame_3"},
      {"toolButton_13", "QToolButton", "formFrame_3"},
      {"scrollArea_4", "QScrollArea", "formFrame_3"},
      {"verticalLayout_9", "QVBoxLayout", "scrollAreaWidgetContents_4"},
      {"label_13", "QLabel", "formFrame_2"},
      {"verticalLayout_11", "QVBoxLayout", "horizontalLayout_5"},
      {"frame2", "QFrame", "formFrame_2"},
      {"horizontalLayout_8", "QHBoxLayout", "frame2"},
      {"label_16", "QLabel", "frame2"},
      {"lineEdit_2", "QLineEdit", "frame2"},
      {"toolButton_15", "QToolButton", "frame2"},
      {"scrollArea_5", "QScrollArea", "formFrame_2"},
  };
  for (const auto &t : tree) {
    // findChild searches the whole tree, so each name must be unique under the work area.
    QObject *o = work.findChild<QObject *>(QLatin1String(t.name));
    ASSERT_NE(o, nullptr) << t.name;
    // The class name must match exactly, so a subclass fails.
    EXPECT_STREQ(o->metaObject()->className(), t.className) << t.name;
    ASSERT_NE(o->parent(), nullptr) << t.name;
    // A nested layout's parent is its outer layout, as for verticalLayout_10 under
    // horizontalLayout.
    EXPECT_EQ(o->parent()->objectName(), QLatin1String(t.parent)) << t.name;
  }
  // The picture page sits at index 1 and the recording page at index 2, between the live page and
  // the management page.
  EXPECT_EQ(work.form()->stackedWidget->indexOf(work.picturePage()), 1);
  EXPECT_EQ(work.form()->stackedWidget->indexOf(work.videoPage()), 2);
  for (const char *column : {"formFrame", "formFrame_3"}) {
    auto *w = work.findChild<QWidget *>(QLatin1String(column));
    EXPECT_EQ(w->minimumWidth(), 210) << column;
    EXPECT_EQ(w->maximumWidth(), 210) << column;
  }
  for (const char *line : {"lineEdit", "lineEdit_2"})
    EXPECT_TRUE(work.findChild<QLineEdit *>(QLatin1String(line))->isReadOnly()) << line;
  // The device strip may vary only between 184 and 186 pixels high.
  EXPECT_EQ(work.form()->frame_2->minimumHeight(), 184);
  EXPECT_EQ(work.form()->frame_2->maximumHeight(), 186);
  EXPECT_EQ(work.form()->scrollArea->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(work.form()->toolButton_17->minimumSize(), QSize(200, 40));
  EXPECT_EQ(work.form()->toolButton_17->maximumSize(), QSize(200, 40));
  for (QToolButton *b : {work.form()->toolButton_18, work.form()->toolButton_16})
    EXPECT_EQ(b->minimumSize(), QSize(200, 40)) << b->objectName().toStdString();

  // Set directly rather than through the setters, so only InitPicAndVideoInfo can carry them to
  // the folder lines.
  hub.m_picturePath = QStringLiteral("/pictures/here");
  hub.m_videoPath = QStringLiteral("/videos/there");
  work.InitPicAndVideoInfo();
  EXPECT_EQ(work.findChild<QLineEdit *>(QStringLiteral("lineEdit"))->text(), QStringLiteral("/pictures/here"));
  EXPECT_EQ(work.findChild<QLineEdit *>(QStringLiteral("lineEdit_2"))->text(), QStringLiteral("/videos/there"));
}

// ---- entries ----

TEST(Entry, MenusByListKindOnlineFlagAndOwnership) {
  // Each entry test uses its own hub, so the device count starts at zero.
  camsData hub{nullptr, false};
  hub.m_logined = true;
  hub.m_userName = QStringLiteral("me@orvane.test");
  // A stale "last account" setting must not give rights: they follow the signed-in account.
  appSettings().setValue(settingsKey::lastID, QStringLiteral("other@orvane.test"));
  struct Case {
    const char *what;
    int kind;
    bool lan;
    int getType, online, like;
    const char *owner;
    const char *menu;  // visible actions in menu order
    // onlineMark and cloud give whether the entry shows its online mark and its cloud button.
    bool onlineMark, cloud;
  } cases[] = {
      {"own, online", 1, false, 1, 1, 0, "me@orvane.test",
       "Device Info|Share device|Collect device|Config Device|Delete device", true, true},
      {"own, offline", 1, false, 1, 0, 0, "me@orvane.test", "Device Info|Share device|Collect device|Delete device",
       true, true},
      {"own, collected", 1, false, 1, 1, 1, "me@orvane.test",
       "Device Info|Share device|remove collect|Config Device|Delete device", true, true},
      {"shared to me by another", 2, false, 2, 1, 0, "friend@orvane.test", "Device Info|Collect device|Delete device",
       true, false},
      {"shared list, owned by me", 2, false, 2, 1, 0, "me@orvane.test",
       "Device Info|Share device|Collect device|Config Device|Delete device", true, false},
      {"shared list, owned by me, offline", 2, false, 2, 0, 0, "me@orvane.test",
       "Device Info|Share device|Collect device|Delete device", true, false},
      {"collected, another's", 4, false, 4, 1, 1, "friend@orvane.test", "Device Info|remove collect", true, false},
      {"collected, mine", 4, false, 4, 1, 1, "me@orvane.test", "Device Info|Share device|remove collect|Config Device",
       true, false},
      {"collected, the last account's", 4, false, 4, 1, 1, "other@orvane.test", "Device Info|remove collect", true,
       false},
      {"public", 3, false, 3, 1, 0, "friend@orvane.test", "Device Info|Collect device", true, false},
      {"LAN device", 6, true, 0, 0, 0, "", "Config Device", false, false},
  };
  QWidget strip;
  for (const Case &c : cases) {
    orvaDevice *d =
        c.lan ? hub.getDevice(QStringLiteral("LANY"), QString(), 1, 1, QStringLiteral("10.0.0.2"), 9000)
              : hub.getDevice(record((std::string("E") + c.what).c_str(), c.getType, c.online, c.owner, c.like));
    auto *entry = new OrvaDeviceInfo(c.kind, d, &strip);
    QStringList shown;
    for (QAction *a : entry->menu()->actions())
      if (a->isVisible() && !a->isSeparator()) shown << a->text();
    EXPECT_EQ(shown.join(QLatin1Char('|')), QString::fromUtf8(c.menu)) << c.what;
    EXPECT_EQ(entry->onlineMark()->isVisibleTo(entry), c.onlineMark) << c.what;
    EXPECT_EQ(entry->cloudButton()->isVisibleTo(entry), c.cloud) << c.what;
    // Every entry is 220 pixels wide, whatever its list kind.
    EXPECT_EQ(entry->width(), 220);
    EXPECT_EQ(entry->nameLabel()->text(), d->m_likeName);
    delete entry;  // drops its device reference
    // The test never frees d itself, so the count returning to 0 shows the entry took over the
    // reference that getDevice returned.
    EXPECT_EQ(hub.deviceCount(), 0) << c.what;
  }
}

TEST(Entry, PictureLocationAndSelection) {
  camsData hub{nullptr, false};
  orvaDevice *d = hub.getDevice(record("EPIC", 1, 1, "x"));
  QWidget strip;
  OrvaDeviceInfo entry(1, d, &strip);
  showDevicePixmapWindow *pic = entry.pixmapWindow();
  // The picture window is 220 x 124, and its placeholder image is 240 x 135.
  EXPECT_EQ(pic->size(), QSize(220, 124));
  EXPECT_EQ(pic->m_image.size(), QSize(240, 135)) << "the placeholder";
  emit d->pixmapUpdate();
  // A pixmapUpdate with no device picture must keep the placeholder.
  EXPECT_EQ(pic->m_image.size(), QSize(240, 135)) << "a null device picture keeps the placeholder";
  QImage frame(64, 48, QImage::Format_RGB32);
  frame.fill(Qt::green);
  d->setImage(frame);
  // A 64 x 48 frame ends up as a 400 x 300 image, so the stored image is scaled rather than kept
  // at the frame's size.
  EXPECT_EQ(pic->m_image.size(), QSize(400, 300));
  d->m_locationStr = QStringLiteral("Shenzhen");
  emit d->locationStrUpdated();
  EXPECT_EQ(pic->m_location, QStringLiteral("Shenzhen"));
  // The renamed like name must reach the entry's label.
  d->updateLikeName(QStringLiteral("Gate"));
  EXPECT_EQ(entry.nameLabel()->text(), QStringLiteral("Gate"));
  entry.setSelected(true);
  EXPECT_TRUE(pic->m_selected);
  entry.setSelected(false);
  EXPECT_FALSE(pic->m_selected);
  // Painting: unselected and not hovered is dimmed; selected shows the blue frame.
  const QImage dim = pic->grab().toImage();
  entry.setSelected(true);
  const QImage sel = pic->grab().toImage();
  // Pixel (0, 60) is on the left edge, halfway down the 124-pixel height, where the selection
  // frame is drawn.
  EXPECT_GT(sel.pixelColor(0, 60).blue(), 150) << "the blue frame";
  EXPECT_GT(sel.pixelColor(0, 60).blue(), sel.pixelColor(0, 60).green());
  // Pixel (110, 40) lies inside the green picture, which is darker while unselected.
  EXPECT_LT(dim.pixelColor(110, 40).green(), sel.pixelColor(110, 40).green()) << "dimmed when not selected";
}

}  // namespace
