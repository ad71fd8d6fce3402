// What the four local media pages share: the folder chooser, emptying a tile area, the
// recording listing and the confirmed deletions. GUI thread only.
#pragma once

#include <QCoreApplication>
#include <QLabel>
#include <QList>

#include "core/media/mediastore.h"

class FlowLayout;
class QLayout;
class QLineEdit;
class QVBoxLayout;
class movieBox;
class pictureBoxAll;

// The widgets of a work-area media page (day list left, folder line and tiles right).
struct dayPageWidgets {
  QLineEdit *folderEdit = nullptr;
  QVBoxLayout *dayLayout = nullptr;  // ends with a spacer that stays last
  QWidget *dayArea = nullptr;
  QWidget *tileArea = nullptr;
  FlowLayout *tiles = nullptr;
};
// Their object names, in the order of the page's tree: the page's layout, the line at its
// left, the frame of the rest and its layout; the date column's frame, its layout, the
// all-days button, the day scroll area, its contents and their layout; the line between;
// the right column's layout, the folder row's frame and its layout, the caption, the folder
// line, the folder button, the tile scroll area and its contents. Then the right column's
// and the folder row's spacing (-1: the style's) and whether the frame is drawn raised.
struct dayPageNames {
  const char *pageLayout, *leftLine, *frame, *frameLayout;
  const char *dateFrame, *dateLayout, *all, *dayScroll, *dayContents, *dayLayout;
  const char *middleLine;
  const char *rightLayout, *folderFrame, *folderLayout, *caption, *folderEdit, *chooser, *tileScroll, *tileContents;
  int rightSpacing, folderSpacing;
  bool raised;
};

class mediaPages {
  Q_DECLARE_TR_FUNCTIONS(mediaPages)
 public:
  // The platform's folder chooser titled "Save Directory" (folders only, links not
  // resolved), starting at `start`; empty when cancelled.
  static QString chooseFolder(QWidget *parent, const QString &start);
  // Lays out a work-area media page on `page`.
  static dayPageWidgets buildDayPage(QWidget *page, const dayPageNames &names, const QString &allText,
                                     const QString &caption, const QString &folder);

  struct listedRecording {
    QString day;  // the day folder's name
    recordingEntry entry;
  };
  // The recordings the pages list (mediaStore's rules), newest day first and newest first
  // within a day; only the day `onlyDay` when it is not empty.
  static QList<listedRecording> listRecordings(const mediaPlace &place, const QString &onlyDay);
  // One stacked tile per snapshot day of the place's user, newest day first, each loaded
  // and fixed to its size (days whose folder holds no picture are left out).
  static QList<pictureBoxAll *> makeDayTiles(const mediaPlace &place, QWidget *parent);
  // A recording tile; its thumbnail is read when it is first shown (black without one).
  static movieBox *makeMovieTile(const recordingEntry &entry, const QString &dateText, QWidget *parent);
  // "yyyy.MM.dd hh:mm" of a recording; the day part is empty when the folder is not a date.
  static QString recordingDateText(const QString &day, const QTime &time);

  // Ask "Sure to delete ..." over `page`, then delete; a failure is told in a box. True
  // when the file is gone.
  static bool confirmRemoveSnapshot(QWidget *page, const QString &path);
  static bool confirmRemoveRecording(QWidget *page, const QString &mp4Path);
};
