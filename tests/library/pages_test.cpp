// The four media pages over a generated tree: the current user's days newest first, the
// recordings of several devices interleaved by time, the filters, the rebuild flags,
// deletes that take the right files and prune emptied folders (the sentinel beside the
// roots survives), folder changes, and bad input listed or skipped with a notice.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <sys/stat.h>

#include "core/kit/flowlayout.h"
#include "library/localpicturepage.h"
#include "library/localvideopage.h"
#include "library/mediapagekit.h"
#include "library/picturemanage.h"
#include "library/videomanage.h"
#include "libraryfixture.h"

using namespace librarytest;

namespace {

// Sends a press then a release at (5, 5): the press carries the left button in its held-buttons
// state and the release clears it, so widgets that act on release see a complete click.
void click(QWidget *w) {
  apptest::mouse(w, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
  apptest::mouse(w, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton, Qt::NoButton);
}

// Returns the first entry whose text equals the day, or nullptr when none does; callers pass the
// result straight to click, so the day must be listed.
mydevicelist *entry(const QList<mydevicelist *> &entries, const QString &day) {
  for (mydevicelist *e : entries)
    if (e->text() == day) return e;
  return nullptr;
}

// An empty subclass, so each test below runs under libraryTest's setup and teardown.
class MediaPages : public libraryTest {};

TEST_F(MediaPages, PicturePageListsTheUsersDaysNewestFirst) {
  localPicturePage page(nullptr);
  page.resize(1000, 700);
  page.show();
  // The page starts with its rebuild flag raised; the first openPage reads the tree and lowers it,
  // as the next check shows.
  EXPECT_TRUE(page.pictureRebuild());
  page.openPage();
  EXPECT_FALSE(page.pictureRebuild());
  // 2024-03-08 is missing because opening prunes an empty day folder, while 2024-03-09 stays
  // listed although its user folder holds nothing.
  EXPECT_EQ(dayTexts(page.dayEntries()), QStringList({"2024-03-09", "2024-03-06", "2024-03-05"}));
  EXPECT_FALSE(QFileInfo::exists(pic(QStringLiteral("2024-03-08")))) << "an empty day folder goes";
  // With no day chosen the grid shows one tile per day as "day:count"; 2024-03-06 counts 7,
  // matching the seven files listed when that day is clicked.
  EXPECT_TRUE(page.shownDay().isEmpty());
  EXPECT_EQ(tileTexts(page.tileLayout()), QStringList({"2024-03-06:7", "2024-03-05:3"}))
      << "a day whose user folder is empty shows no tile";
  EXPECT_EQ(page.findChild<QLineEdit *>(QStringLiteral("lineEdit"))->text(), tree.pictureRoot);

  // Clicking a day switches the grid to its files, sorted by name, which for these time-stamped
  // names is also by time.
  click(entry(page.dayEntries(), QStringLiteral("2024-03-06")));
  EXPECT_EQ(page.shownDay(), QStringLiteral("2024-03-06"));
  EXPECT_EQ(tileTexts(page.tileLayout()),
            QStringList({"080000000.png", "090000000.png", "100000000.png", "110000000.png", "120000000.png",
                         "130000000.png", "140000000.png"}));
  click(entry(page.dayEntries(), QStringLiteral("2024-03-09")));
  EXPECT_TRUE(tileTexts(page.tileLayout()).isEmpty());
  // toolButton_12 returns from a single day to the per-day tiles: two of them, since 2024-03-09
  // has none.
  click(page.findChild<QWidget *>(QStringLiteral("toolButton_12")));
  EXPECT_EQ(tileTexts(page.tileLayout()).size(), 2);

  // Another account sees only its own days.
  logIn(QStringLiteral("demo@orvane.test"));
  localPicturePage demo(nullptr);
  demo.openPage();
  // 2024-03-06 appears for both accounts, but each page counts only its own user's files: 2 here
  // against 7 above.
  EXPECT_EQ(dayTexts(demo.dayEntries()), QStringList({"2024-03-07", "2024-03-06"}));
  EXPECT_EQ(tileTexts(demo.tileLayout()), QStringList({"2024-03-07:2", "2024-03-06:2"}));
}

TEST_F(MediaPages, PicturePageRebuildsOnlyWhenTold) {
  localPicturePage page(nullptr);
  page.openPage();
  ASSERT_EQ(page.dayEntries().size(), 3);
  // A new day written after the page was built; openPage alone must not pick it up.
  writePng(pic(QStringLiteral("2024-03-10/Location/090000000.png")), Qt::blue);
  page.openPage();
  EXPECT_EQ(page.dayEntries().size(), 3) << "no flag, no rebuild";
  // An upper-case "YES" is not the value the page compares against, so it still does not rebuild.
  appSettings().setValue(settingsKey::UpdataPicDataList, QStringLiteral("YES"));
  page.openPage();
  EXPECT_EQ(page.dayEntries().size(), 3) << "compared exactly";
  mediaStore::markRebuild(mediaKind::Picture, true);
  page.openPage();
  // After markRebuild the newest day, 2024-03-10, leads the list.
  EXPECT_EQ(dayTexts(page.dayEntries()).first(), QStringLiteral("2024-03-10"));
  // The rebuild writes the flag back as "not", which is why the unflagged opens above kept the old
  // list.
  EXPECT_EQ(appSettings().value(settingsKey::UpdataPicDataList).toString(), QStringLiteral("not"));
  // The replaced entries are released by deferred deletion, so they only leave findChildren after
  // DeferredDelete events are delivered; the four left are 2024-03-10 plus the three earlier days.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(page.findChildren<mydevicelist *>().size(), 4) << "the old entries are gone";
}

TEST_F(MediaPages, PicturePageDeletesOnlyAfterYes) {
  localPicturePage page(nullptr);
  page.openPage();
  // Shows 2024-03-05 directly, without clicking; it holds three pictures, the first being
  // 080000000.png.
  page.PictureListShow(QStringLiteral("2024-03-05"));
  auto *card = tileAt<pictureBox>(page.tileLayout(), 0);
  ASSERT_NE(card, nullptr);
  // The path is kept before the click because the card may go once the file is deleted.
  const QString file = card->imageFile();

  QString asked;
  // Cancel on the confirmation must leave both the file and its tile; asked receives the
  // question's text as the page words it.
  answerNextBox(QMessageBox::Cancel, &asked);
  card->deleteButton()->click();
  EXPECT_EQ(asked, QStringLiteral("Sure to delete picure 080000000.png ?"));
  EXPECT_TRUE(QFileInfo::exists(file));
  EXPECT_EQ(page.tileLayout()->count(), 3);

  // Ok deletes the file and removes its tile, leaving 090000000.png and 100000000.png.
  answerNextBox(QMessageBox::Ok);
  card->deleteButton()->click();
  EXPECT_FALSE(QFileInfo::exists(file));
  EXPECT_EQ(tileTexts(page.tileLayout()), QStringList({"090000000.png", "100000000.png"}));
  EXPECT_EQ(QDir(pic(QStringLiteral("2024-03-05/Location"))).count(), 4u) << ". .. and two pictures";

  // A file that went meanwhile: the card stays and the reason is told.
  auto *gone = tileAt<pictureBox>(page.tileLayout(), 0);
  // The file goes behind the page's back, so the delete meets a missing file.
  QFile::remove(gone->imageFile());
  QStringList texts;
  // Two boxes are answered: the confirmation, then a notice whose text names the file; the card is
  // kept, so two tiles remain.
  answerBoxes({QMessageBox::Ok, QMessageBox::Ok}, &texts);
  gone->deleteButton()->click();
  ASSERT_EQ(texts.size(), 2);
  EXPECT_TRUE(texts[1].contains(QStringLiteral("090000000.png"))) << texts[1].toStdString();
  EXPECT_EQ(page.tileLayout()->count(), 2);
}

TEST_F(MediaPages, PicturePageFolderChoice) {
  localPicturePage page(nullptr);
  page.openPage();
  // An empty answer stands for a cancelled folder dialog; the hub's picture path must stay the
  // generated root.
  answerNextFolderDialog(QString());
  click(page.findChild<QWidget *>(QStringLiteral("toolButton_14")));
  EXPECT_EQ(hub->getPicturePath(), tree.pictureRoot) << "cancelled";

  const QString other = dir.filePath(QStringLiteral("Elsewhere"));
  // The new root gets the same layout below it, with one user day holding one picture.
  writePng(other + QStringLiteral("/Orva Picture/2023-12-31/Location/235959999.png"), Qt::darkCyan);
  answerNextFolderDialog(other);
  click(page.findChild<QWidget *>(QStringLiteral("toolButton_14")));
  // Choosing a folder updates the hub, the saved setting and the line edit, and rebuilds at once
  // without the flag.
  EXPECT_EQ(hub->getPicturePath(), other);
  EXPECT_EQ(appSettings().value(settingsKey::picturePath).toString(), other);
  EXPECT_EQ(page.findChild<QLineEdit *>(QStringLiteral("lineEdit"))->text(), other);
  EXPECT_EQ(dayTexts(page.dayEntries()), QStringList({"2023-12-31"}));
  EXPECT_EQ(tileTexts(page.tileLayout()), QStringList({"2023-12-31:1"}));
}

// A folder chosen on the user centre's page is used by the next rebuild; the folder line
// keeps what it showed.
TEST_F(MediaPages, PicturePageTakesAFolderChosenElsewhereAtItsNextRebuild) {
  localPicturePage page(nullptr);
  page.openPage();
  const QString other = dir.filePath(QStringLiteral("Elsewhere"));
  writePng(other + QStringLiteral("/Orva Picture/2023-12-31/Location/235959999.png"), Qt::darkCyan);
  // Set through the hub rather than through the page's own button, so only a flagged rebuild reads
  // it.
  hub->setPicturePath(other);
  page.openPage();
  EXPECT_EQ(dayTexts(page.dayEntries()).size(), 3) << "no flag, no rebuild";
  mediaStore::markRebuild(mediaKind::Picture, true);
  page.openPage();
  EXPECT_EQ(dayTexts(page.dayEntries()), QStringList({"2023-12-31"}));
  EXPECT_EQ(page.findChild<QLineEdit *>(QStringLiteral("lineEdit"))->text(), tree.pictureRoot);
}

TEST_F(MediaPages, VideoPageInterleavesDevicesNewestFirst) {
  localVideoPage page(nullptr);
  page.resize(1000, 700);
  page.show();
  page.openPage();
  // Only the two days with recordings of the current user are listed; the empty 2024-03-08 folder
  // is pruned as on the picture page.
  EXPECT_EQ(dayTexts(page.dayEntries()), QStringList({"2024-03-06", "2024-03-05"}));
  EXPECT_FALSE(QFileInfo::exists(vid(QStringLiteral("2024-03-08"))));
  const QString garden = QString::fromUtf8("Garden 花园");
  // Each tile reads "date time|device name"; recordings of both devices on 2024-03-05 are merged
  // and ordered by time, newest first, alternating between the two devices by hour.
  EXPECT_EQ(tileTexts(page.tileLayout()),
            QStringList({"2024.03.06 08:15|Front door", "2024.03.05 12:00|" + garden, "2024.03.05 11:00|Front door",
                         "2024.03.05 10:00|" + garden, "2024.03.05 09:00|Front door"}));
  click(entry(page.dayEntries(), QStringLiteral("2024-03-06")));
  EXPECT_EQ(tileTexts(page.tileLayout()), QStringList({"2024.03.06 08:15|Front door"}));
  // toolButton_13 returns to all days: the five recordings of both days.
  click(page.findChild<QWidget *>(QStringLiteral("toolButton_13")));
  EXPECT_EQ(page.tileLayout()->count(), 5);

  logIn(QStringLiteral("demo@orvane.test"));
  localVideoPage demo(nullptr);
  demo.openPage();
  EXPECT_EQ(tileTexts(demo.tileLayout()), QStringList({"2024.03.06 07:00|Shop"}));

  // A recording made while the page was away shows after the writer's flag.
  const recordingFiles made =
      mediaStore::beginRecording(mediaPlace::forWriter(hub.get()), QStringLiteral("CAM-9"), QStringLiteral("Shop"),
                                 QDateTime(QDate(2024, 3, 9), QTime(18, 0, 1)));
  // Recorded the way the live view does it; no markRebuild call precedes the next openPage, so the
  // new day appearing shows that this sequence raises the flag itself.
  ASSERT_TRUE(made.ok());
  writeBytes(made.mp4, realRecording());
  mediaStore::saveThumbnail(made, testPicture(QSize(64, 36), Qt::yellow));
  mediaStore::endRecording(made);
  demo.openPage();
  EXPECT_EQ(dayTexts(demo.dayEntries()), QStringList({"2024-03-09", "2024-03-06"}));
  // Started at 18:00:01 but shown as 18:00, since the tile text carries minutes only.
  EXPECT_EQ(tileTexts(demo.tileLayout()).first(), QStringLiteral("2024.03.09 18:00|Shop"));
}

TEST_F(MediaPages, VideoPageDeletesAndPrunes) {
  localVideoPage page(nullptr);
  page.openPage();
  page.VideoListShow(QStringLiteral("2024-03-05"));
  // 2024-03-05 holds four recordings from two devices.
  ASSERT_EQ(page.tileLayout()->count(), 4);
  // Delete every recording of the day, newest first, as a user would.
  QString asked;
  // Tile 0 is always the newest remaining recording, so the loop deletes 12:00, 11:00, 10:00, then
  // 09:00 and stops at an empty grid.
  while (page.tileLayout()->count() > 0) {
    auto *tile = tileAt<movieBox>(page.tileLayout(), 0);
    answerNextBox(QMessageBox::Ok, &asked);
    tile->deleteButton()->click();
    EXPECT_EQ(asked, QStringLiteral("Sure to delete the record file?"));
  }
  EXPECT_FALSE(QFileInfo::exists(vid(QStringLiteral("2024-03-05")))) << "device, user and day folders pruned";
  EXPECT_TRUE(QFileInfo::exists(vid(QStringLiteral("2024-03-06/Location/CAM-1/08_15_00.mp4"))));
  // The top video folder beside the sentinel is kept even though pruning climbed up through the
  // emptied day.
  EXPECT_TRUE(QFileInfo(tree.videoRoot + QStringLiteral("/Orva Video")).isDir());
  EXPECT_TRUE(QFileInfo::exists(tree.sentinel));
  // The day list is not rebuilt by deletes, so the emptied day stays listed and clicking it shows
  // nothing.
  EXPECT_EQ(dayTexts(page.dayEntries()), QStringList({"2024-03-06", "2024-03-05"})) << "until the next rebuild";
  click(entry(page.dayEntries(), QStringLiteral("2024-03-05")));
  EXPECT_EQ(page.tileLayout()->count(), 0);

  // Cancel deletes nothing.
  page.VideoListShow(QString());
  answerNextBox(QMessageBox::Cancel);
  tileAt<movieBox>(page.tileLayout(), 0)->deleteButton()->click();
  EXPECT_EQ(page.tileLayout()->count(), 1);
  EXPECT_TRUE(QFileInfo::exists(vid(QStringLiteral("2024-03-06/Location/CAM-1/08_15_00.mp4"))));
}

TEST_F(MediaPages, VideoPageFolderChoice) {
  localVideoPage page(nullptr);
  page.openPage();
  const QString other = dir.filePath(QStringLiteral("Films"));
  // A file named 23_59_58 becomes "23:59" in the tile text, and the side file supplies "Porch".
  writeRecording(other + QStringLiteral("/Orva Video/2023-01-02/Location/CAM-7"), QStringLiteral("23_59_58"),
                 QStringLiteral("Porch"));
  answerNextFolderDialog(other);
  // toolButton_15 and lineEdit_2 are the video counterparts of the picture folder button and line
  // edit.
  click(page.findChild<QWidget *>(QStringLiteral("toolButton_15")));
  EXPECT_EQ(hub->getVideoPath(), other);
  EXPECT_EQ(appSettings().value(settingsKey::videoPath).toString(), other);
  EXPECT_EQ(page.findChild<QLineEdit *>(QStringLiteral("lineEdit_2"))->text(), other);
  EXPECT_EQ(tileTexts(page.tileLayout()), QStringList({"2023.01.02 23:59|Porch"}));
}

TEST_F(MediaPages, MyPicturesShowsOneTileADayNewestFirst) {
  pictureManage page(nullptr);
  EXPECT_FALSE(page.loaded());
  // Nothing is read at construction; the first show loads the grid.
  EXPECT_EQ(page.grid()->count(), 0) << "nothing is read before the first show";
  page.resize(850, 447);
  page.show();
  EXPECT_TRUE(page.loaded());
  EXPECT_EQ(tileTexts(page.grid()), QStringList({"2024-03-06:7", "2024-03-05:3"}));
  // Unlike the picture page, this page leaves the empty 2024-03-08 folder in place.
  EXPECT_TRUE(QFileInfo::exists(pic(QStringLiteral("2024-03-08")))) << "this page removes nothing";

  // A new day written after loading; hiding and showing again keeps the two tiles, so only the
  // first show reads.
  writePng(pic(QStringLiteral("2024-03-11/Location/010203004.png")), Qt::red);
  page.hide();
  page.show();
  EXPECT_EQ(page.grid()->count(), 2) << "showing it again does not reload";

  // The dialog answer is queued before the folder exists; only the click consumes it, and the
  // empty folder yields an empty grid and is saved as the picture path.
  answerNextFolderDialog(dir.filePath(QStringLiteral("empty")));
  QDir().mkpath(dir.filePath(QStringLiteral("empty")));
  click(page.findChild<QWidget *>(QStringLiteral("toolButton")));
  EXPECT_EQ(page.grid()->count(), 0);
  EXPECT_EQ(appSettings().value(settingsKey::picturePath).toString(), dir.filePath(QStringLiteral("empty")));
}

TEST_F(MediaPages, RecordFilePageFilters) {
  // Taken before construction because the date edit may be set on either side of midnight, which
  // the check on the date allows.
  const QDate before = QDate::currentDate();
  videoManage page(nullptr);
  page.resize(900, 500);
  page.show();
  // Two loads: one when the date edit was set to today and one at the first show.
  EXPECT_EQ(page.loads(), 2) << "read when today's date was set, and at the first show";
  const QString garden = QString::fromUtf8("Garden 花园");
  // This page writes dates as "2024.0306", unlike the "2024.03.06" of the video page, in the same
  // newest-first order.
  EXPECT_EQ(tileTexts(page.grid()),
            QStringList({"2024.0306 08:15|Front door", "2024.0305 12:00|" + garden, "2024.0305 11:00|Front door",
                         "2024.0305 10:00|" + garden, "2024.0305 09:00|Front door"}));
  auto *devices = page.findChild<QComboBox *>(QStringLiteral("comboBox"));
  auto *byDate = page.findChild<QCheckBox *>(QStringLiteral("checkBox"));
  auto *date = page.findChild<QDateEdit *>(QStringLiteral("dateEdit"));
  ASSERT_TRUE(devices && byDate && date);
  QStringList items;
  for (int i = 0; i < devices->count(); ++i) items << devices->itemText(i);
  // "All Devices" comes first, then each device name once.
  EXPECT_EQ(items, QStringList({"All Devices", "Front door", garden}));
  EXPECT_TRUE(date->date() == before || date->date() == QDate::currentDate()) << "today, midnight or not";
  EXPECT_FALSE(date->isEnabled());

  // Index 2 is the Garden device: its two recordings, both on 2024-03-05.
  devices->setCurrentIndex(2);
  EXPECT_EQ(tileTexts(page.grid()), QStringList({"2024.0305 12:00|" + garden, "2024.0305 10:00|" + garden}));
  // Enabling the date filter uses today's date, for which the tree holds no folder.
  byDate->click();
  EXPECT_TRUE(date->isEnabled());
  EXPECT_EQ(page.grid()->count(), 0) << "no folder of today";
  date->setDate(QDate(2024, 3, 6));
  EXPECT_EQ(page.grid()->count(), 0) << "no Garden recording that day";
  // Back to all devices with the date 2024-03-06: the single Front door recording.
  devices->setCurrentIndex(0);
  EXPECT_EQ(tileTexts(page.grid()), QStringList({"2024.0306 08:15|Front door"}));
  byDate->click();
  EXPECT_FALSE(date->isEnabled());
  EXPECT_EQ(page.grid()->count(), 5);

  // Deleting the only recording of a day prunes its folders; names stay in the list.
  answerNextBox(QMessageBox::Ok);
  // Tile 0 is the 2024-03-06 recording, the current user's only one that day; its user folder
  // goes, while the other account's folder for the same day stays.
  tileAt<movieBox>(page.grid(), 0)->deleteButton()->click();
  EXPECT_FALSE(QFileInfo::exists(vid(QStringLiteral("2024-03-06/Location"))));
  EXPECT_TRUE(QFileInfo::exists(vid(QStringLiteral("2024-03-06/demo_40orvane.test/CAM-9"))));
  EXPECT_EQ(page.grid()->count(), 4);
  EXPECT_EQ(devices->count(), 3);
}

TEST_F(MediaPages, BadInputIsListedOrSkippedWithoutANotice) {
  logIn(QString::fromUtf8("a/b ü'\"$"));
  // The user name has a slash, quotes and a non-ASCII letter; the folder made from it must not
  // contain a slash.
  const QString user = mediaStore::userFolderName(hub->getUserName());
  ASSERT_FALSE(user.contains(QLatin1Char('/')));
  const QString day = pic(QStringLiteral("2024-04-01/") + user);
  writePng(day + QString::fromUtf8("/pic ü'\"$ #1.png"), Qt::magenta);
  // Bytes that decode as no image, listed nowhere, not even as a notice.
  writeBytes(day + QStringLiteral("/garbage.png"), "this is not a picture");
  writePng(day + QStringLiteral("/-sorts-first.png"), Qt::cyan);
  // JPEG data under a .png name, which the page still shows.
  testPicture(QSize(64, 36), Qt::blue).save(day + QStringLiteral("/120000000.png"), "JPEG");
  writeBytes(day + QStringLiteral("/notes.txt"), "ignored");
  const QString cams = vid(QStringLiteral("2024-04-01/") + user);
  const QByteArray real = realRecording();
  writeRecording(cams + QStringLiteral("/CAM_2f1"), QStringLiteral("08_00_00"), QStringLiteral("Truncated"),
                 QColor(90, 90, 90), real.left(real.size() / 2));
  writeRecording(cams + QStringLiteral("/CAM_2f1"), QStringLiteral("09_00_00"), QStringLiteral("x"));
  // The side file is overwritten with bytes that give no name, so its tile shows an empty device
  // name.
  writeBytes(cams + QStringLiteral("/CAM_2f1/09_00_00"), QByteArray(40, '\xff'));
  writeRecording(cams + QStringLiteral("/CAM_2f1"), QStringLiteral("10_00_00"), QStringLiteral("thumb"));
  // A broken thumbnail does not hide the recording or its name.
  writeBytes(cams + QStringLiteral("/CAM_2f1/10_00_00.png"), "not a png");
  // A day folder that is no date and a file name that is no time.
  writeRecording(vid(QStringLiteral("holiday/") + user + QStringLiteral("/CAM-1")), QStringLiteral("copied clip"),
                 QStringLiteral("Odd names"));

  localPicturePage pictures(nullptr);
  pictures.openPage();
  pictures.PictureListShow(QStringLiteral("2024-04-01"));
  for (QLabel *l : pictures.findChildren<QLabel *>())
    EXPECT_FALSE(l->text().contains(QStringLiteral("garbage"))) << "no line names what could not be shown";
  // Sorted by name, so "-" sorts before the digits; the .txt file and the undecodable .png are
  // left out.
  EXPECT_EQ(tileTexts(pictures.tileLayout()),
            QStringList({"-sorts-first.png", "120000000.png", QString::fromUtf8("pic ü'\"$ #1.png")}))
      << "a JPEG named .png is still a picture; text is not";

  localVideoPage videos(nullptr);
  videos.openPage();
  // Days are ordered newest first by text, and "holiday" sorts after "2024-04-01", so it comes
  // first.
  EXPECT_EQ(dayTexts(videos.dayEntries()), QStringList({"holiday", "2024-04-01"}));
  EXPECT_EQ(tileTexts(videos.tileLayout()),
            QStringList({" |Odd names", "2024.04.01 10:00|thumb", "2024.04.01 09:00|", "2024.04.01 08:00|Truncated"}))
      << "a folder that is no date and a name that is no time give empty texts; a bad side file an empty name";
  // The truncated recording is listed but marked damaged.
  EXPECT_TRUE(tileAt<movieBox>(videos.tileLayout(), 3)->isDamaged());
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(tileAt<movieBox>(videos.tileLayout(), i)->isDamaged()) << i;

  // An unreadable day folder is passed over, and the rest still listed.
  permissionsCount strict;
  // Runs only when strict.effective() reports true.
  if (strict.effective()) {
    const QString locked = vid(QStringLiteral("2024-04-02"));
    QDir().mkpath(locked + QLatin1Char('/') + user);
    ::chmod(QFile::encodeName(locked).constData(), 0);
    // Built and shown while the day folder has mode 0, so its first load meets the unreadable
    // folder.
    videoManage manage(nullptr);
    manage.show();
    ::chmod(QFile::encodeName(locked).constData(), 0700);
    // Permissions are restored before the check, so a failure still leaves a tree that can be
    // removed; the four recordings of the readable folders are listed.
    EXPECT_EQ(manage.grid()->count(), 4);
  }
}

}  // namespace
