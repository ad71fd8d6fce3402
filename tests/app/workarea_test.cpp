// The work area offscreen: the grid over every arrangement and page offset, the maximised
// tile, full screen and Esc, the selection, the selected-device bar, the entries' menus; the
// device lists against the simulated cloud (paging, failed and malformed pages, the public
// list's own paging, list switches, collect and removal) and the LAN list against the
// simulated devices of the LAN peer namespace.
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QWheelEvent>
#include <functional>
#include <memory>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QToolButton>
#include <cstring>
#include <gtest/gtest.h>

#include "apptestutil.h"
#include "conn/lansearch.h"
#include "core/hub/camsdata.h"
#include "core/hub/orvadevice.h"
#include "core/kit/loadingwidget.h"
#include "core/media/decodewidget.h"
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
#include "usercentre/getdevicelistthread.h"

namespace {

using orvatest::SimProcess;

// The cells of an arrangement as the work area's description gives them: "row,col" or
// "row,col,rows,cols" for tile k = 0, 1, ...
struct arrangement {
  int state;
  const char *cells;
};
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

QList<QVector<int>> parseCells(const char *text) {
  QList<QVector<int>> out;
  for (const QString &c : QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    QVector<int> v;
    for (const QString &n : c.split(QLatin1Char(','))) v << n.toInt();
    if (v.size() == 2) v << 1 << 1;
    out << v;
  }
  return out;
}

// Where each tile of the grid sits now: slot -> row, col, rows, cols.
QMap<int, QVector<int>> placement(workwindow &w) {
  QMap<int, QVector<int>> out;
  auto *grid = qobject_cast<QGridLayout *>(w.form()->frame->layout());
  if (!grid) return out;
  for (int i = 0; i < grid->count(); ++i) {
    auto *t = qobject_cast<playwidget *>(grid->itemAt(i)->widget());
    int r, c, rs, cs;
    grid->getItemPosition(i, &r, &c, &rs, &cs);
    if (t) out.insert(int(t->m_index), {r, c, rs, cs});
  }
  return out;
}

QSet<int> visibleTiles(workwindow &w) {
  QSet<int> out;
  for (playwidget *t : w.tiles())
    if (t && t->isVisibleTo(w.form()->frame)) out.insert(int(t->m_index));
  return out;
}

DevInf record(const char *id, int getType, int online, const char *owner, int like = 0) {
  DevInf r{};
  std::strncpy(r.device_id, id, sizeof r.device_id - 1);
  std::strncpy(r.like_name, id, sizeof r.like_name - 1);
  std::strncpy(r.owner_name, owner, sizeof r.owner_name - 1);
  r.get_type = getType;
  r.online = online;
  r.is_like = like;
  r.channel_num = 1;
  r.device_type = 1;
  return r;
}

// Answers the next modal dialog: a message box with `button`, keeping its text as shown.
void answerBox(QMessageBox::StandardButton button, QString *text = nullptr) {
  apptest::whenModal([button, text](QWidget *w) {
    auto *box = qobject_cast<QMessageBox *>(w);
    ASSERT_NE(box, nullptr) << w->metaObject()->className();
    if (text) *text = apptest::shownText(box->text(), box->textFormat());
    box->button(button)->click();
  });
}

// ---- grid ----

class Grid : public ::testing::Test {
protected:
  camsData hub{nullptr, false};
  workwindow work{nullptr};
};

TEST_F(Grid, EveryArrangementAndPageOffset) {
  for (const arrangement &a : kArrangements) {
    const QList<QVector<int>> cells = parseCells(a.cells);
    for (int offset : {0, 7, 24}) {
      work.setLayouts(workwindow::ChildState(a.state), offset);
      const QMap<int, QVector<int>> got = placement(work);
      ASSERT_EQ(got.size(), cells.size()) << std::hex << a.state << std::dec << " offset " << offset;
      QSet<int> expectVisible;
      for (int k = 0; k < cells.size(); ++k) {
        const int slot = (offset + k) % 25;
        expectVisible.insert(slot);
        EXPECT_EQ(got.value(slot), cells[k]) << std::hex << a.state << std::dec << " offset " << offset << " k " << k;
      }
      EXPECT_EQ(visibleTiles(work), expectVisible) << std::hex << a.state << std::dec << " offset " << offset;
      EXPECT_EQ(work.tileCount(), cells.size());
      EXPECT_EQ(work.pageOffset(), offset);
      ASSERT_NE(work.selectedTile(), nullptr);
      EXPECT_TRUE(expectVisible.contains(int(work.selectedTile()->m_index))) << "the selection stays on the page";
    }
  }
  // No grid: nothing shown, nothing selected, the bar off.
  work.setLayouts(workwindow::NoGrid, 0);
  EXPECT_TRUE(visibleTiles(work).isEmpty());
  EXPECT_EQ(work.selectedTile(), nullptr);
  EXPECT_EQ(work.tileCount(), 0);
  EXPECT_FALSE(work.form()->pushButton_2->isEnabled());
}

TEST_F(Grid, StartSelectionAndItsMoves) {
  EXPECT_EQ(work.arrangement(), 0x2);
  EXPECT_EQ(visibleTiles(work), (QSet<int>{0, 1, 2, 3}));
  ASSERT_NE(work.selectedTile(), nullptr);
  EXPECT_EQ(work.selectedTile()->m_index, 0u) << "tile 0 is selected at the start";
  EXPECT_TRUE(work.selectedTile()->isSelected());

  // The same arrangement and offset again changes nothing.
  const QMap<int, QVector<int>> before = placement(work);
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
  work.setCurrentSelection(work.getView(4));
  work.setLayouts(workwindow::Nine, 9);
  EXPECT_EQ(work.selectedTile()->m_index, 13u);
  work.setLayouts(workwindow::Nine, 20);
  EXPECT_EQ(work.selectedTile()->m_index, (20u + 4u) % 25u);
}

TEST_F(Grid, MaximiseRestoreAndFullScreen) {
  for (int state : {0x2, 0x8, 0x40, 0x2000}) {
    work.setLayouts(workwindow::ChildState(state), 3);
    const QMap<int, QVector<int>> before = placement(work);
    const QSet<int> shown = visibleTiles(work);
    playwidget *t = work.getView(unsigned((3 + 1) % 25));
    emit t->doubleclicked();
    EXPECT_TRUE(work.tileMaximised());
    EXPECT_EQ(visibleTiles(work), QSet<int>{int(t->m_index)}) << "the double-clicked tile alone";
    EXPECT_EQ(placement(work).size(), 1);
    emit t->doubleclicked();  // the shown tile, double-clicked again, restores
    EXPECT_FALSE(work.tileMaximised());
    EXPECT_EQ(placement(work), before) << std::hex << state;
    EXPECT_EQ(visibleTiles(work), shown);
  }
  // One view: nothing to maximise. A hidden tile: nothing either.
  work.PartOne();
  work.setFullShow(work.getView(0));
  EXPECT_FALSE(work.tileMaximised());
  work.PartFour();
  work.setFullShow(work.getView(20));
  EXPECT_FALSE(work.tileMaximised());
  // Maximised, then a new arrangement: the grid comes back whole.
  work.setFullShow(work.getView(1));
  ASSERT_TRUE(work.tileMaximised());
  work.setLayouts(workwindow::Four, 0);
  EXPECT_FALSE(work.tileMaximised());
  EXPECT_EQ(visibleTiles(work), (QSet<int>{0, 1, 2, 3}));

  // Full screen and back; Esc when not full screen does nothing.
  QWidget *frame = work.form()->frame;
  QAction *esc = nullptr;
  for (QAction *a : frame->actions())
    if (a->shortcut() == QKeySequence(Qt::Key_Escape)) esc = a;
  ASSERT_NE(esc, nullptr);
  esc->trigger();
  EXPECT_FALSE(frame->isWindow());
  EXPECT_EQ(work.form()->verticalLayout_3->indexOf(frame), 0);
  emit work.getView(0)->fullScreen();
  EXPECT_TRUE(work.gridFullScreen());
  EXPECT_TRUE(frame->isWindow());
  esc->trigger();
  EXPECT_FALSE(work.gridFullScreen());
  EXPECT_FALSE(frame->isWindow());
  EXPECT_EQ(work.form()->verticalLayout_3->indexOf(frame), 0);
  EXPECT_EQ(frame->parentWidget(), work.form()->widget);
  EXPECT_EQ(placement(work).size(), 4) << "the grid is back with its tiles";
}

TEST_F(Grid, SelectedDeviceBar) {
  hub.m_logined = true;
  hub.m_userName = QStringLiteral("me@orvane.test");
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
    orvaDevice *d = c.lan ? hub.getDevice(QStringLiteral("LANX"), QString(), 1, 1, QStringLiteral("10.0.0.1"), 9000)
                          : hub.getDevice(record("ORVCBAR", c.getType, 1, "x", c.like));
    tile->m_device = d;  // as a start leaves it
    work.setCurrentSelection(tile);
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
    tile->m_device = nullptr;
    hub.freeDevice(d);
    work.updateState();
    EXPECT_FALSE(work.form()->pushButton_2->isEnabled());
    EXPECT_TRUE(work.form()->label_2->text().isEmpty());
  }
}

// Names from the cloud or the LAN that hold markup are shown as written wherever the work
// area puts them: the selected device's name, an entry's tool tip (a LAN device's id) and
// the two delete questions.
TEST_F(Grid, OutsideNamesAreShownAsWritten) {
  hub.m_logined = true;
  hub.m_userName = QStringLiteral("me@orvane.test");
  const QString markup = QStringLiteral("<b>Porch</b><img src=\"x.png\">&amp;");
  DevInf r = record("ORVCMARK", 1, 0, "me@orvane.test");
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
      {"a LAN entry's tool tip", apptest::shownText(lanEntry->toolTip()), markup},
      {"the selected device's delete question", asked([&] { work.onDeleteDevice(); }),
       QStringLiteral("Sure to delete device \"%1\"").arg(markup)},
      {"an entry's delete question", asked([&] { work.onDeleteDevice_del(cloudEntry, 1); }),
       QStringLiteral("Sure to delete device \"%1\" ?").arg(markup)},
  };
  for (const Case &c : cases) EXPECT_EQ(c.shown, c.want) << c.place;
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
  EXPECT_EQ(line->textFormat(), Qt::PlainText);
  work.show();  // style sheet fonts apply to a polished widget
  for (const auto &c : cases) {
    hub.m_signInfo = c.text;
    work.updateSignInfo();
    EXPECT_LE(QFontMetrics(line->font()).horizontalAdvance(line->text()), line->width()) << c.text.toStdString();
    EXPECT_EQ(line->text() != c.text, c.elided) << c.text.toStdString();
    EXPECT_EQ(line->toolTip(), c.elided ? QStringLiteral("<p>%1</p>").arg(c.text.toHtmlEscaped()) : QString())
        << c.text.toStdString();
  }
}

// "View Photo" and "View Recording" show the media library's pages on the work area's stack,
// each listing the days of the current user's folder, and set the list-kind box aside.
TEST_F(Grid, ViewPhotoAndViewRecordingOpenTheLibraryPages) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString day = root.path() + QStringLiteral("/Orva Picture/2026-12-01/Location");
  ASSERT_TRUE(QDir().mkpath(day));
  QImage picture(32, 18, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  ASSERT_TRUE(picture.save(day + QStringLiteral("/101010000.png")));
  ASSERT_TRUE(QDir().mkpath(root.path() + QStringLiteral("/Orva Video")));
  hub.setPicturePath(root.path());
  hub.setVideoPath(root.path());
  work.resize(1280, 760);
  work.show();

  work.form()->pushButton_5->click();
  EXPECT_EQ(work.form()->stackedWidget->currentWidget(), work.picturePage());
  EXPECT_EQ(work.form()->comboBox->currentIndex(), -1);
  ASSERT_EQ(work.picturePage()->dayEntries().size(), 1);
  EXPECT_EQ(work.picturePage()->dayEntries().front()->text(), QStringLiteral("2026-12-01"));
  EXPECT_EQ(work.picturePage()->findChild<QLineEdit *>(QStringLiteral("lineEdit"))->text(), root.path());

  // A folder changed elsewhere (the user centre's page) is followed at the next opening.
  QTemporaryDir other;
  hub.setPicturePath(other.path());
  work.form()->pushButton_5->click();
  EXPECT_TRUE(work.picturePage()->dayEntries().isEmpty());
  EXPECT_EQ(work.picturePage()->findChild<QLineEdit *>(QStringLiteral("lineEdit"))->text(), other.path());

  work.form()->pushButton_7->click();
  EXPECT_EQ(work.form()->stackedWidget->currentWidget(), work.videoPage());
  EXPECT_TRUE(work.videoPage()->dayEntries().isEmpty());
  EXPECT_EQ(work.videoPage()->findChild<QLineEdit *>(QStringLiteral("lineEdit_2"))->text(), root.path());

  // The device-management page and the live page keep their places on the stack.
  EXPECT_EQ(work.form()->stackedWidget->indexOf(work.form()->page_4), 3);
  work.form()->pushButton_8->click();
  EXPECT_EQ(work.form()->stackedWidget->currentIndex(), 0);
}

// ---- entries ----

TEST(Entry, MenusByListKindOnlineFlagAndOwnership) {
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
    bool onlineMark, cloud;
  } cases[] = {
      {"own, online", 1, false, 1, 1, 0, "me@orvane.test", "Device Info|Share device|Collect device|Config Device|Delete device", true, true},
      {"own, offline", 1, false, 1, 0, 0, "me@orvane.test", "Device Info|Share device|Collect device|Delete device", true, true},
      {"own, collected", 1, false, 1, 1, 1, "me@orvane.test", "Device Info|Share device|remove collect|Config Device|Delete device", true, true},
      {"shared to me by another", 2, false, 2, 1, 0, "friend@orvane.test", "Device Info|Collect device|Delete device", true, false},
      {"shared list, owned by me", 2, false, 2, 1, 0, "me@orvane.test", "Device Info|Share device|Collect device|Config Device|Delete device", true, false},
      {"shared list, owned by me, offline", 2, false, 2, 0, 0, "me@orvane.test", "Device Info|Share device|Collect device|Delete device", true, false},
      {"collected, another's", 4, false, 4, 1, 1, "friend@orvane.test", "Device Info|remove collect", true, false},
      {"collected, mine", 4, false, 4, 1, 1, "me@orvane.test", "Device Info|Share device|remove collect|Config Device", true, false},
      {"collected, the last account's", 4, false, 4, 1, 1, "other@orvane.test", "Device Info|remove collect", true, false},
      {"public", 3, false, 3, 1, 0, "friend@orvane.test", "Device Info|Collect device", true, false},
      {"LAN device", 6, true, 0, 0, 0, "", "Config Device", false, false},
  };
  QWidget strip;
  for (const Case &c : cases) {
    orvaDevice *d = c.lan ? hub.getDevice(QStringLiteral("LANY"), QString(), 1, 1, QStringLiteral("10.0.0.2"), 9000)
                          : hub.getDevice(record((std::string("E") + c.what).c_str(), c.getType, c.online, c.owner, c.like));
    auto *entry = new OrvaDeviceInfo(c.kind, d, &strip);
    QStringList shown;
    for (QAction *a : entry->menu()->actions())
      if (a->isVisible() && !a->isSeparator()) shown << a->text();
    EXPECT_EQ(shown.join(QLatin1Char('|')), QString::fromUtf8(c.menu)) << c.what;
    EXPECT_EQ(entry->onlineMark()->isVisibleTo(entry), c.onlineMark) << c.what;
    EXPECT_EQ(entry->cloudButton()->isVisibleTo(entry), c.cloud) << c.what;
    EXPECT_EQ(entry->width(), 220);
    EXPECT_EQ(entry->nameLabel()->text(), d->m_likeName);
    delete entry;  // drops its device reference
    EXPECT_EQ(hub.deviceCount(), 0) << c.what;
  }
}

TEST(Entry, PictureLocationAndSelection) {
  camsData hub{nullptr, false};
  orvaDevice *d = hub.getDevice(record("EPIC", 1, 1, "x"));
  QWidget strip;
  OrvaDeviceInfo entry(1, d, &strip);
  showDevicePixmapWindow *pic = entry.pixmapWindow();
  EXPECT_EQ(pic->size(), QSize(220, 124));
  EXPECT_EQ(pic->m_image.size(), QSize(240, 135)) << "the placeholder";
  emit d->pixmapUpdate();
  EXPECT_EQ(pic->m_image.size(), QSize(240, 135)) << "a null device picture keeps the placeholder";
  QImage frame(64, 48, QImage::Format_RGB32);
  frame.fill(Qt::green);
  d->setImage(frame);
  EXPECT_EQ(pic->m_image.size(), QSize(400, 300));
  d->m_locationStr = QStringLiteral("Shenzhen");
  emit d->locationStrUpdated();
  EXPECT_EQ(pic->m_location, QStringLiteral("Shenzhen"));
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
  EXPECT_GT(sel.pixelColor(0, 60).blue(), 150) << "the blue frame";
  EXPECT_GT(sel.pixelColor(0, 60).blue(), sel.pixelColor(0, 60).green());
  EXPECT_LT(dim.pixelColor(110, 40).green(), sel.pixelColor(110, 40).green()) << "dimmed when not selected";
}

TEST(LanAnswers, OneRecordPerDeviceAndBadAnswersLeftOut) {
  auto node = [](const char *id, const char *ip, int type, int chans, bool hasChans) {
    auto *n = static_cast<orva_localsearch_data *>(calloc(1, sizeof(orva_localsearch_data)));
    std::strncpy(n->device_id, id, sizeof n->device_id - 1);
    std::strncpy(n->ip, ip, sizeof n->ip - 1);
    std::strncpy(n->sn, "SN", sizeof n->sn - 1);
    n->device_type = uint32_t(type);
    n->channel_num = uint32_t(chans);
    n->has_channel_num = hasChans;
    n->port = 9100;
    return n;
  };
  std::vector<orva_localsearch_data *> nodes = {
      node("CAM1", "10.1.1.1", 1, 0, false),  node("", "10.1.1.2", 1, 0, false),
      node("CAM1", "10.1.1.3", 1, 0, false),  node("NVR1", "10.1.1.4", 100, 4, true),
      node("CAM2", "not-an-ip", 1, 0, false),
  };
  for (size_t i = 0; i + 1 < nodes.size(); ++i) nodes[i]->next = nodes[i + 1];
  const QList<deviceInfo> got = localSearchThread::fromAnswers(nodes[0]);
  ASSERT_EQ(got.size(), 2) << "no id, a repeated id, no IPv4 address: left out";
  EXPECT_EQ(got[0].deviceId, QStringLiteral("CAM1"));
  EXPECT_EQ(got[0].ip, QStringLiteral("10.1.1.1")) << "the first answer of an id wins";
  EXPECT_EQ(got[0].channelNum, 0);
  EXPECT_EQ(got[1].deviceId, QStringLiteral("NVR1"));
  EXPECT_EQ(got[1].channelNum, 4);
  EXPECT_EQ(got[1].deviceType, 100);
  orva_localsearch_free(nodes[0]);
}

// ---- lists against the simulated cloud ----

class Lists : public ::testing::Test {
protected:
  void SetUp() override {
    orva_config(ORVA_CFG_TLS_CA_FILE, orvatest::testCaFile("ca.pem").c_str());
    ASSERT_TRUE(sim.start()) << sim.error();
    ASSERT_TRUE(sim.call("cloud.add_account", R"({"user":"friend@orvane.test","password":"friend12"})").ok);
  }
  void TearDown() override {
    work.reset();
    EXPECT_EQ(sim.call("cloud.violations").num("count"), 0);
  }
  void addDevice(const std::string &id, const std::string &owner, bool online = true, bool pub = false) {
    ASSERT_TRUE(sim.call("cloud.add_device", "{\"device_id\":\"" + id + "\",\"owner_name\":\"" + owner +
                                                 "\",\"online\":" + (online ? "true" : "false") +
                                                 ",\"public\":" + (pub ? "true" : "false") + "}")
                    .ok);
  }
  // Signs in and shows the work area, which loads its first list.
  void open() {
    QString error;
    ASSERT_TRUE(hub.login(QStringLiteral("pager@orvane.test"), QStringLiteral("pager1234"), error, &window))
        << error.toStdString();
    work.reset(new workwindow(nullptr));
    work->resize(1280, 760);
    work->show();
    // The first show loads the combo's list.
    ASSERT_TRUE(apptest::waitFor([&] { return work->listKind() != 0 && idle(); }));
  }
  bool idle() {
    return QApplication::activeModalWidget() == nullptr && (!work->listThread() || !work->listThread()->isRunning());
  }
  QStringList ids() {
    QStringList out;
    for (OrvaDeviceInfo *e : work->entries()) out << e->m_device->m_devID;
    return out;
  }
  QScrollBar *strip() { return work->form()->scrollArea->horizontalScrollBar(); }
  int listRequests() { return int(sim.call("cloud.requests", R"({"cmd":"UserDeviceList"})").num("count")); }
  OrvaDeviceInfo *entry(const QString &id) {
    for (OrvaDeviceInfo *e : work->entries())
      if (e->m_device->m_devID == id) return e;
    return nullptr;
  }

  SimProcess sim{std::vector<std::string>{"--cloud-account", "pager@orvane.test:pager1234"}};
  camsData hub{nullptr};
  QWidget window;
  std::unique_ptr<workwindow> work;
};

TEST_F(Lists, PagesOfTenByScrolling) {
  char id[8];
  for (int i = 0; i < 25; ++i) {
    std::snprintf(id, sizeof id, "P%02d", i);
    addDevice(id, "pager@orvane.test");
  }
  open();
  EXPECT_EQ(work->listKind(), 1);
  ASSERT_EQ(ids().size(), 10);
  EXPECT_EQ(ids().first(), QStringLiteral("P00"));
  ASSERT_TRUE(apptest::waitFor([&] { return strip()->maximum() > 0; })) << "ten entries are wider than the strip";
  apptest::waitFor([] { return false; }, 200);
  EXPECT_EQ(ids().size(), 10) << "the next page waits for the scroll";
  for (int expect : {20, 25}) {
    const int max = strip()->maximum();
    strip()->setValue(max);
    ASSERT_TRUE(apptest::waitFor([&] { return ids().size() == expect && idle(); })) << ids().size();
    ASSERT_TRUE(apptest::waitFor([&] { return strip()->maximum() > max; }));
  }
  EXPECT_EQ(ids().last(), QStringLiteral("P24"));
  EXPECT_EQ(work->listThread(), nullptr) << "every page fetched";
  const int asked = listRequests();
  EXPECT_EQ(asked, 3);
  strip()->setValue(0);
  strip()->setValue(strip()->maximum());
  apptest::waitFor([] { return false; }, 200);
  EXPECT_EQ(listRequests(), asked);

  // A wheel turn over the strip moves it sideways.
  strip()->setValue(0);
  QWheelEvent wheel(QPointF(10, 10), work->form()->scrollArea->viewport()->mapToGlobal(QPoint(10, 10)), QPoint(),
                    QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(work->form()->scrollArea->viewport(), &wheel);
  EXPECT_GT(strip()->value(), 0);
}

TEST_F(Lists, AFailedPageStopsPagingWithItsMessage) {
  for (int i = 0; i < 15; ++i) addDevice("F" + std::to_string(10 + i), "pager@orvane.test");
  open();
  ASSERT_EQ(ids().size(), 10);
  ASSERT_TRUE(apptest::waitFor([&] { return strip()->maximum() > 0; }));
  ASSERT_TRUE(sim.call("cloud.fault", R"({"server":"account","mode":"code","code":2,"cmd":"UserDeviceList"})").ok);
  QString text;
  answerBox(QMessageBox::Ok, &text);
  strip()->setValue(strip()->maximum());
  ASSERT_TRUE(apptest::waitFor([&] { return !text.isEmpty() && idle(); }));
  EXPECT_EQ(text, QStringLiteral("The device list could not be loaded: %1").arg(camsData::getErrorCode(2)));
  EXPECT_EQ(ids().size(), 10) << "what came stays";
  EXPECT_EQ(work->listThread(), nullptr);
  const int asked = listRequests();
  strip()->setValue(0);
  strip()->setValue(strip()->maximum());
  apptest::waitFor([] { return false; }, 200);
  EXPECT_EQ(listRequests(), asked) << "no further page";
}

TEST_F(Lists, PagesThatAreShortEmptyOversizedOrIncomplete) {
  auto rec = [](const std::string &id) {
    return "{\"device_id\":\"" + id + "\",\"like_name\":\"" + id + "\",\"online\":1,\"get_type\":1,\"channel_num\":1}";
  };
  auto body = [&](int from, int n) {
    std::string b;
    for (int i = 0; i < n; ++i) b += (i ? "," : "") + rec("M" + std::to_string(from + i));
    return b;
  };
  // A page that leaves the strip room to spare while the list has more pulls the next page
  // at once (here the account's own list, which is empty): what settles is checked, not
  // the moment between the two pages.
  struct Case {
    const char *what;
    std::string reply;  // empty: the reply is no JSON
    int entries;
    int asked;     // list requests the reload makes
    bool more;     // the list keeps its pager for further pages
    bool message;  // a failure is shown
  } cases[] = {
      {"short", "{\"code\":0,\"count\":25,\"body\":[" + body(0, 3) + "]}", 3, 2, false, false},
      {"empty", "{\"code\":0,\"count\":0,\"body\":[]}", 0, 1, false, false},
      // Ten cards fill the strip: the next page waits for the scroll.
      {"oversized", "{\"code\":0,\"count\":15,\"body\":[" + body(0, 15) + "]}", 10, 1, true, false},
      // Records the library could not read are not counted as loaded.
      {"members missing", "{\"code\":0,\"count\":3,\"body\":[{\"device_id\":\"M9\"},{\"like_name\":\"no id\"},{}]}", 1,
       2, false, false},
      {"no JSON", "", 0, 1, false, true},
  };
  open();
  for (const Case &c : cases) {
    sim.call("cloud.requests", R"({"clear":true})");
    if (c.reply.empty())
      ASSERT_TRUE(sim.call("cloud.fault", R"({"server":"account","mode":"not_json","cmd":"UserDeviceList"})").ok);
    else
      ASSERT_TRUE(sim.call("cloud.fault", "{\"server\":\"account\",\"mode\":\"reply\",\"cmd\":\"UserDeviceList\",\"reply\":" +
                                              orvatest::jsonQuote(c.reply) + "}")
                      .ok);
    QString text;
    if (c.message) answerBox(QMessageBox::Ok, &text);
    work->onUpdateList();
    ASSERT_TRUE(apptest::waitFor([&] {
      return idle() && listRequests() == c.asked && (work->listThread() != nullptr) == c.more &&
             (!c.message || !text.isEmpty());
    })) << c.what << ": " << listRequests() << " requests, " << ids().size() << " entries";
    apptest::waitFor([] { return false; }, 200);
    EXPECT_EQ(listRequests(), c.asked) << c.what << ": nothing more is asked";
    EXPECT_EQ(ids().size(), c.entries) << c.what;
    EXPECT_EQ(!text.isEmpty(), c.message) << c.what;
  }
}

// A cloud whose total is larger than what it gives never keeps the strip asking: a page that
// brings no new device ends the paging (the strip fills by itself, and a public list pulls
// its next page while its pages show few devices); the busy overlay goes and the strip
// shows what came. A reload asks again.
TEST_F(Lists, AHostileTotalEndsThePagingAtThePageThatBringsNothingNew) {
  auto record = [](const char *id, int getType, int online) {
    return std::string("{\"device_id\":\"") + id + "\",\"like_name\":\"again\",\"online\":" +
           std::to_string(online) + ",\"get_type\":" + std::to_string(getType) + ",\"channel_num\":1}";
  };
  struct Case {
    const char *what;
    std::string reply;
    bool publicList;
    int pages;
    QStringList shown;
  } cases[] = {
      {"empty pages under a total of 1,000,000", R"({"code":0,"count":1000000,"body":[]})", false, 1, {}},
      {"one device again and again under 2^31-1",
       R"({"code":0,"count":2147483647,"body":[)" + record("DUP1", 1, 1) + "]}", false, 2, {"DUP1"}},
      {"the public list, one offline device again under 2^31-1",
       R"({"code":0,"count":2147483647,"body":[)" + record("PUB1", 3, 0) + "]}", true, 2, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    sim.call("cloud.clear_faults");
    ASSERT_TRUE(sim.call("cloud.fault", "{\"server\":\"account\",\"mode\":\"reply\",\"cmd\":\"UserDeviceList\","
                                        "\"count\":-1,\"reply\":" + orvatest::jsonQuote(c.reply) + "}")
                    .ok);
    sim.call("cloud.requests", R"({"clear":true})");
    if (!work)
      open();
    else if (c.publicList)
      work->MyCollectDevice();
    else
      work->onUpdateList();
    ASSERT_TRUE(apptest::waitFor([&] { return listRequests() >= c.pages && idle(); }, 20000));
    // Nothing more is asked for, however long one waits.
    EXPECT_FALSE(apptest::waitFor([&] { return listRequests() > c.pages; }, 1500)) << listRequests();
    EXPECT_EQ(listRequests(), c.pages);
    EXPECT_EQ(ids(), c.shown);
    EXPECT_EQ(work->listThread(), nullptr) << "the paging ended";
  }
  sim.call("cloud.clear_faults");
}

TEST_F(Lists, ThePublicListPullsItsNextPageAndSwitchesCleanly) {
  char id[8];
  for (int i = 0; i < 12; ++i) {
    std::snprintf(id, sizeof id, "PUB%02d", i);
    addDevice(id, "friend@orvane.test", i >= 7, true);
  }
  open();
  work->MyCollectDevice();
  EXPECT_EQ(work->listKind(), 3);
  EXPECT_EQ(work->form()->comboBox->currentText(), QStringLiteral("Public device"));
  ASSERT_TRUE(apptest::waitFor([&] { return ids().size() == 5 && idle(); })) << ids().join(',').toStdString();
  EXPECT_EQ(ids(), (QStringList{"PUB07", "PUB08", "PUB09", "PUB10", "PUB11"})) << "offline ones are left out";
  EXPECT_EQ(work->listThread(), nullptr);

  // The combo's own choice clears the button's choice.
  work->form()->comboBox->setCurrentIndex(2);
  EXPECT_EQ(work->listKind(), 2);

  // A switch right after the public list's first page: its pull of the next page does not
  // land on the new list.
  sim.call("cloud.requests", R"({"clear":true})");
  work->MyCollectDevice();
  work->form()->comboBox->setCurrentIndex(0);
  ASSERT_TRUE(apptest::waitFor([&] { return idle(); }));
  apptest::waitFor([] { return false; }, 300);
  EXPECT_EQ(work->listKind(), 1);
  const orvatest::SimReply r = sim.call("cloud.requests", R"({"cmd":"UserDeviceList"})");
  int publicPages = 0;
  for (size_t i = 0; i < r["requests"].size(); ++i)
    publicPages += r["requests"].at(i)["request"]["body"]["get_type"].integer() == 3;
  EXPECT_EQ(publicPages, 1);
}

TEST_F(Lists, CollectAndRemoveReachTheCloudAndReloadTheList) {
  addDevice("OWN1", "pager@orvane.test");
  addDevice("OFF1", "pager@orvane.test", false);
  addDevice("FR1", "friend@orvane.test");
  ASSERT_TRUE(sim.call("cloud.share", R"({"device_id":"FR1","user":"pager@orvane.test"})").ok);
  open();
  ASSERT_EQ(ids(), (QStringList{"OFF1", "OWN1"}));

  // Collect from the entry's menu.
  QString text;
  OrvaDeviceInfo *own = entry(QStringLiteral("OWN1"));
  answerBox(QMessageBox::Ok, &text);
  // As the menu does: from the event loop.
  QMetaObject::invokeMethod(own, "onCollect", Qt::QueuedConnection);
  ASSERT_TRUE(apptest::waitFor([&] { return !text.isEmpty(); }));
  EXPECT_EQ(text, QStringLiteral("collect device successful!"));
  ASSERT_TRUE(apptest::waitFor([&] { return idle() && ids().size() == 2 && entry(QStringLiteral("OWN1")) != own; }))
      << "the list came again";
  EXPECT_EQ(entry(QStringLiteral("OWN1"))->m_device->m_isLike, 1);
  EXPECT_NE(sim.call("cloud.account", R"({"user":"pager@orvane.test"})").raw.find("OWN1"), std::string::npos);

  // Removal: Cancel keeps it; a refused removal keeps it with its message; OK removes it.
  text.clear();
  answerBox(QMessageBox::Cancel, &text);
  QMetaObject::invokeMethod(entry(QStringLiteral("OFF1")), "onDelete", Qt::QueuedConnection);
  ASSERT_TRUE(apptest::waitFor([&] { return !text.isEmpty() && idle(); }));
  EXPECT_EQ(text, QStringLiteral("Sure to delete device \"OFF1\" ?"));
  EXPECT_EQ(ids().size(), 2);
  ASSERT_TRUE(sim.call("cloud.fault", R"({"server":"account","mode":"code","code":5007,"cmd":"UserDeviceDel"})").ok);
  QString second;
  answerBox(QMessageBox::Ok);
  apptest::whenModal([&](QWidget *w) {
    auto *box = qobject_cast<QMessageBox *>(w);
    second = apptest::shownText(box->text(), box->textFormat());
    box->button(QMessageBox::Ok)->click();
  });
  QMetaObject::invokeMethod(entry(QStringLiteral("OFF1")), "onDelete", Qt::QueuedConnection);
  ASSERT_TRUE(apptest::waitFor([&] { return !second.isEmpty() && idle(); }));
  EXPECT_EQ(second, QStringLiteral("Failed to delete device"));
  EXPECT_EQ(ids().size(), 2);
  second.clear();
  answerBox(QMessageBox::Ok);
  apptest::whenModal([&](QWidget *w) {
    auto *box = qobject_cast<QMessageBox *>(w);
    second = apptest::shownText(box->text(), box->textFormat());
    box->button(QMessageBox::Ok)->click();
  });
  QMetaObject::invokeMethod(entry(QStringLiteral("OFF1")), "onDelete", Qt::QueuedConnection);
  ASSERT_TRUE(apptest::waitFor([&] { return !second.isEmpty() && idle() && ids() == QStringList{"OWN1"}; }))
      << ids().join(',').toStdString();
  EXPECT_EQ(second, QStringLiteral("Delete device success"));
  EXPECT_EQ(sim.call("cloud.device", R"({"device_id":"OFF1"})").str("device.owner_name"), "");

  // A device shared to the account: its share is removed, not the device.
  work->form()->comboBox->setCurrentIndex(2);
  ASSERT_TRUE(apptest::waitFor([&] { return idle() && ids() == QStringList{"FR1"}; }));
  second.clear();
  sim.call("cloud.requests", R"({"clear":true})");
  answerBox(QMessageBox::Ok);
  apptest::whenModal([&](QWidget *w) {
    auto *box = qobject_cast<QMessageBox *>(w);
    second = apptest::shownText(box->text(), box->textFormat());
    box->button(QMessageBox::Ok)->click();
  });
  QMetaObject::invokeMethod(entry(QStringLiteral("FR1")), "onDelShareDevice", Qt::QueuedConnection);
  ASSERT_TRUE(apptest::waitFor([&] { return !second.isEmpty() && idle() && ids().isEmpty(); }));
  EXPECT_EQ(work->listKind(), 2) << "the shared list came again";
  EXPECT_EQ(sim.call("cloud.requests", R"({"cmd":"UserDeviceShareDel"})").num("count"), 1);
  EXPECT_EQ(sim.call("cloud.requests", R"({"cmd":"UserDeviceDel"})").num("count"), 0);
  EXPECT_EQ(sim.call("cloud.device", R"({"device_id":"FR1"})").str("device.owner_name"), "friend@orvane.test");
}

// Removing a device that plays asks with the tile's number, closes the tile, removes it
// from the account and loads its list again. The tile plays the camera over the LAN road
// (the same device id as the account's entry), which is where the work area looks for it.
class PlayingRemoval : public Lists {
protected:
  SimProcess lan{lanworld::options()};
};

TEST_F(PlayingRemoval, AsksWithTheTileNumberClosesTheTileAndReloads) {
  ASSERT_TRUE(orvatest::hasLanPeer());
  ASSERT_TRUE(lan.start()) << lan.error();
  addDevice("LANCAM1", "pager@orvane.test");
  ASSERT_TRUE(sim.call("cloud.add_device", R"({"device_id":"LANCAM1","like_name":"<i>Gate</i> &lt;1&gt;"})").ok);
  addDevice("OWN2", "pager@orvane.test");
  open();
  QStringList shown = ids();
  shown.sort();
  ASSERT_EQ(shown, (QStringList{"LANCAM1", "OWN2"}));

  const lanworld::device &cam = lanworld::find("LANCAM1");
  orvaDevice *onLan = hub.getDevice(QStringLiteral("LANCAM1"), QString(), 1, 1,
                                    QString::fromStdString(orvatest::peerAddr()), cam.port);
  apptest::whenModal([&](QWidget *w) {
    auto *user = w->findChild<QLineEdit *>(QStringLiteral("lineEdit"));
    auto *pass = w->findChild<QLineEdit *>(QStringLiteral("lineEdit_2"));
    ASSERT_TRUE(user && pass) << w->metaObject()->className();
    user->setText(QString::fromUtf8(cam.user));
    pass->setText(QString::fromUtf8(cam.pass));
    static_cast<QDialog *>(w)->accept();
  });
  playwidget *tile = work->getView(2);
  tile->startPlay(onLan, false, false);
  hub.freeDevice(onLan);  // the tile holds its own use
  ASSERT_TRUE(apptest::waitFor([&] { return tile->isPlaying() && !tile->isStarting(); }, 20000));

  QString question, outcome;
  answerBox(QMessageBox::Ok, &question);
  apptest::whenModal([&](QWidget *w) {
    auto *box = qobject_cast<QMessageBox *>(w);
    outcome = apptest::shownText(box->text(), box->textFormat());
    box->button(QMessageBox::Ok)->click();
  });
  QMetaObject::invokeMethod(entry(QStringLiteral("LANCAM1")), "onDelete", Qt::QueuedConnection);
  ASSERT_TRUE(apptest::waitFor([&] { return !outcome.isEmpty() && idle() && ids() == QStringList{"OWN2"}; }, 20000))
      << ids().join(',').toStdString();
  EXPECT_EQ(question, QStringLiteral("Sure to delete device \"<i>Gate</i> &lt;1&gt;\", At window number 3 !"));
  EXPECT_EQ(outcome, QStringLiteral("Delete device success"));
  EXPECT_FALSE(tile->isPlaying()) << "the tile was closed first";
  EXPECT_EQ(sim.call("cloud.device", R"({"device_id":"LANCAM1"})").str("device.owner_name"), "");
  EXPECT_EQ(work->listKind(), 1) << "the own list came again";
}

// ---- the LAN list ----

class LanList : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(orvatest::hasLanPeer());
    ASSERT_TRUE(lan.start()) << lan.error();
    ASSERT_TRUE(hub.loadData());
  }
  QStringList ids() {
    QStringList out;
    for (OrvaDeviceInfo *e : work->entries()) out << e->m_device->m_devID;
    out.sort();
    return out;
  }
  SimProcess lan{lanworld::options()};
  camsData hub{nullptr, false};
  std::unique_ptr<workwindow> work;
};

TEST_F(LanList, LocalLoginListsTheLanAndPlaysADevice) {
  work.reset(new workwindow(nullptr));
  EXPECT_EQ(work->form()->comboBox->count(), 1);
  EXPECT_EQ(work->form()->comboBox->itemText(0), QStringLiteral("Local device"));
  EXPECT_TRUE(work->form()->label_22->isVisibleTo(work.get()));
  work->resize(1280, 760);
  work->show();
  const QStringList all{"LANCAM1", "LANNVR1", "LANREFUSE", "LANSILENT", "LANUTF8"};
  ASSERT_TRUE(apptest::waitFor([&] { return ids() == all; }, 20000)) << ids().join(',').toStdString();
  for (OrvaDeviceInfo *e : work->entries()) {
    EXPECT_TRUE(e->m_device->m_isLocal);
    EXPECT_EQ(e->m_device->m_ip.toStdString(), orvatest::peerAddr());
    EXPECT_EQ(e->listKind(), 6);
  }

  // "local update" searches again; answers that are no messages change nothing.
  ASSERT_TRUE(lan.call("platform.device.set", R"({"id":"LANCAM1","search":"stray"})").ok);
  const QList<OrvaDeviceInfo *> before = work->entries();
  work->on_label_22_linkActivated(QStringLiteral("back"));
  ASSERT_TRUE(apptest::waitFor([&] { return work->entries() != before && ids() == all; }, 20000))
      << ids().join(',').toStdString();

  // A double click plays the device on the selected tile, after asking for its login.
  OrvaDeviceInfo *cam = nullptr;
  for (OrvaDeviceInfo *e : work->entries())
    if (e->m_device->m_devID == QLatin1String("LANCAM1")) cam = e;
  ASSERT_NE(cam, nullptr);
  apptest::whenModal([](QWidget *w) {
    auto *user = w->findChild<QLineEdit *>(QStringLiteral("lineEdit"));
    auto *pass = w->findChild<QLineEdit *>(QStringLiteral("lineEdit_2"));
    ASSERT_TRUE(user && pass) << w->metaObject()->className();
    user->setText(QStringLiteral("admin"));
    pass->setText(QStringLiteral("secret"));
    static_cast<QDialog *>(w)->accept();
  });
  emit cam->doubleClicked();
  playwidget *tile = work->selectedTile();
  ASSERT_NE(tile, nullptr);
  ASSERT_TRUE(apptest::waitFor([&] { return tile->isPlaying() && !tile->isStarting(); }, 20000));
  EXPECT_EQ(tile->m_device, cam->m_device);
  EXPECT_TRUE(cam->m_device->m_connected);
  EXPECT_TRUE(apptest::waitFor([&] { return tile->surface()->frames() > 0; }));
  // A second double click of the playing device on another tile makes the first one shake.
  work->setCurrentSelection(work->getView(1));
  emit cam->doubleClicked();
  EXPECT_FALSE(work->getView(1)->isPlaying());
  // Local mode again closes every tile.
  work->setMode(2);
  ASSERT_TRUE(apptest::waitFor([&] { return !tile->isPlaying(); }));
}

// A LAN search cut short, by another list asked for while it runs or by its overlay
// closed, is let go: the work area goes on at once (the search still runs when it does),
// lists nothing of what the search finds, and the search deletes itself once it ended.
TEST_F(LanList, ASearchCutShortIsLetGoUnwaited) {
  struct Case {
    const char *what;
    std::function<void(workwindow *)> cut;
  } cases[] = {
      {"another list asked for", [](workwindow *w) { w->setMode(3); }},
      {"the overlay closed", [](workwindow *w) { w->findChild<loadingWidget *>()->close(); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    work.reset(new workwindow(nullptr));
    work->resize(1280, 760);
    // Boxes a failed cloud list may show (no account is signed in) are closed.
    QTimer boxes;
    QObject::connect(&boxes, &QTimer::timeout, [] {
      if (QWidget *w = QApplication::activeModalWidget()) w->close();
    });
    boxes.start(20);
    // The first show searches the LAN; the search is cut from inside its busy loop.
    QPointer<localSearchThread> search;
    bool cut = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      search = work->findChild<localSearchThread *>();
      if (!search || !search->isRunning() || !work->findChild<loadingWidget *>()) return;
      poll.stop();
      cut = true;
      c.cut(work.get());
    });
    poll.start(5);
    work->show();
    ASSERT_TRUE(apptest::waitFor([&] { return cut; }, 10000));
    EXPECT_TRUE(search && search->isRunning()) << "the work area went on while the search still ran";
    EXPECT_TRUE(apptest::waitFor([&] { return search.isNull(); }, 30000)) << "the search deletes itself when done";
    QCoreApplication::processEvents();
    EXPECT_TRUE(ids().isEmpty()) << ids().join(',').toStdString();
    EXPECT_TRUE(work->findChildren<loadingWidget *>().isEmpty());
    work.reset();
  }
}

}  // namespace
