/*
 * Builds and serves the local media pages. buildDayPage creates a page's whole widget tree from a
 * dayPageNames set. It hands back the widgets the page fills later: the day list's layout, the
 * tile area with its FlowLayout, and the folder line. The listing helpers turn mediaStore's
 * folders into recording entries, day tiles and movie tiles. The two confirm functions ask the
 * user before deleting through mediaStore, so a page removes a tile only when they return true.
 */
#include "library/mediapagekit.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/kit/flowlayout.h"
#include "core/kit/mymessagebox.h"
#include "core/kit/plaintext.h"
#include "library/mediatiles.h"

QString mediaPages::chooseFolder(QWidget *parent, const QString &start) {
  return QFileDialog::getExistingDirectory(parent, tr("Save Directory"), start,
                                           QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
}

namespace {
// The all-days button of the date column.
const char kDateButtonStyle[] =
    "QToolButton{border:0px solid #B0B0B0;color:#808080;font:100 14pt \"微软雅黑\";}"
    "QToolButton:on{background-color:#D1D1D1;color:#F0FFFF;}"
    "QToolButton:hover{color:#F0FFFF;background:lightgray;background-color:#B0B0B0;}";
const char kFolderEditStyle[] =
    "QLineEdit{border:1px solid gray;border-radius:12px;padding:0 6px;background:white;min-height:24px;"
    "selection-background-color:lightgray;}";

// The contents widget is made without a parent; setWidget reparents it to the area, which then
// owns it. With widgetResizable the contents follow the area's size, so `initial` only holds until
// the first layout pass.
QScrollArea *makeScrollArea(QWidget *parent, const char *name, QWidget **contents, const char *contentsName,
                            const QRect &initial) {
  auto *area = new QScrollArea(parent);
  area->setObjectName(QString::fromLatin1(name));
  area->setWidgetResizable(true);
  *contents = new QWidget;
  (*contents)->setObjectName(QString::fromLatin1(contentsName));
  (*contents)->setGeometry(initial);
  area->setWidget(*contents);
  return area;
}

// A one-pixel vertical line between the columns.
QLabel *makeLine(QWidget *parent, const char *name) {
  auto *line = new QLabel(parent);
  line->setObjectName(QString::fromLatin1(name));
  line->setFixedWidth(1);
  line->setStyleSheet(QStringLiteral("background-color: rgb(218, 216, 217);"));
  return line;
}
}  // namespace

dayPageWidgets mediaPages::buildDayPage(QWidget *page, const dayPageNames &names, const QString &allText,
                                        const QString &caption, const QString &folder) {
  dayPageWidgets w;
  // Every widget and layout below hangs off `page` through parents, so the returned pointers stay
  // valid as long as the page does.
  auto *layout = new QHBoxLayout(page);
  layout->setObjectName(QString::fromLatin1(names.pageLayout));
  layout->setSpacing(1);
  layout->setContentsMargins(1, 1, 0, 0);
  layout->addWidget(makeLine(page, names.leftLine));

  auto *frame = new QFrame(page);
  frame->setObjectName(QString::fromLatin1(names.frame));
  if (names.raised) frame->setFrameShadow(QFrame::Raised);
  frame->setLineWidth(0);
  frame->setStyleSheet(QStringLiteral("background-color: rgb(228, 226, 227);"));
  auto *frameLayout = new QHBoxLayout(frame);
  frameLayout->setObjectName(QString::fromLatin1(names.frameLayout));
  frameLayout->setSpacing(1);
  frameLayout->setContentsMargins(0, 0, 0, 0);

  // The date column: "All ..." above the list of days.
  auto *dateFrame = new QFrame(frame);
  dateFrame->setObjectName(QString::fromLatin1(names.dateFrame));
  // The date column keeps 210 pixels whatever the window width; the day scroll area below is
  // capped at the same width and never scrolls sideways.
  dateFrame->setFixedWidth(210);
  auto *dateLayout = new QVBoxLayout(dateFrame);
  dateLayout->setObjectName(QString::fromLatin1(names.dateLayout));
  dateLayout->setSpacing(0);
  auto *all = new QToolButton(dateFrame);
  all->setObjectName(QString::fromLatin1(names.all));
  all->setMinimumHeight(40);
  all->setMaximumWidth(211);
  all->setStyleSheet(QString::fromUtf8(kDateButtonStyle));
  all->setText(allText);
  dateLayout->addWidget(all);
  QScrollArea *dayScroll =
      makeScrollArea(dateFrame, names.dayScroll, &w.dayArea, names.dayContents, QRect(0, 0, 186, 16));
  dayScroll->setMaximumWidth(210);
  dayScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  dayScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  w.dayLayout = new QVBoxLayout(w.dayArea);
  w.dayLayout->setObjectName(QString::fromLatin1(names.dayLayout));
  w.dayLayout->setSpacing(10);
  w.dayLayout->setContentsMargins(0, 0, 0, 0);
  // The expanding spacer pushes the day entries to the top; entries must be inserted before it so
  // it stays last.
  w.dayLayout->addItem(new QSpacerItem(20, 690, QSizePolicy::Minimum, QSizePolicy::Expanding));
  dateLayout->addWidget(dayScroll);
  frameLayout->addWidget(dateFrame);
  frameLayout->addWidget(makeLine(frame, names.middleLine));

  // The right column: the folder row above the tiles.
  auto *right = new QVBoxLayout;
  right->setObjectName(QString::fromLatin1(names.rightLayout));
  // A negative value leaves the style's default spacing, as the video page asks with -1.
  if (names.rightSpacing >= 0) right->setSpacing(names.rightSpacing);
  auto *folderFrame = new QFrame(frame);
  folderFrame->setObjectName(QString::fromLatin1(names.folderFrame));
  folderFrame->setMinimumHeight(45);
  auto *row = new QHBoxLayout(folderFrame);
  row->setObjectName(QString::fromLatin1(names.folderLayout));
  if (names.folderSpacing >= 0) row->setSpacing(names.folderSpacing);
  const QMargins m = row->contentsMargins();
  // Only the top margin is narrowed to 1; the other three keep what the style gave.
  row->setContentsMargins(m.left(), 1, m.right(), m.bottom());
  auto *label = new QLabel(caption, folderFrame);
  label->setObjectName(QString::fromLatin1(names.caption));
  label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  label->setStyleSheet(QString::fromUtf8("color:#808080;font:100 13pt \"微软雅黑\";"));
  row->addWidget(label);
  w.folderEdit = new QLineEdit(folderFrame);
  w.folderEdit->setObjectName(QString::fromLatin1(names.folderEdit));
  w.folderEdit->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  w.folderEdit->setMinimumSize(250, 26);
  // Read-only: the folder shown changes only through the button next to it.
  w.folderEdit->setReadOnly(true);
  w.folderEdit->setStyleSheet(QString::fromLatin1(kFolderEditStyle));
  w.folderEdit->setText(folder);
  row->addWidget(w.folderEdit);
  auto *chooser = new QToolButton(folderFrame);
  chooser->setObjectName(QString::fromLatin1(names.chooser));
  chooser->setText(QString());
  chooser->setIcon(QIcon(QStringLiteral(":/images/dir.png")));
  chooser->setIconSize(QSize(24, 24));
  chooser->setAutoRaise(true);
  row->addWidget(chooser);
  right->addWidget(folderFrame);
  right->addWidget(makeScrollArea(frame, names.tileScroll, &w.tileArea, names.tileContents, QRect(0, 0, 45, 16)));
  // The pictures of the chosen day (or of every day) flow in rows.
  w.tiles = new FlowLayout(w.tileArea, -1, -1, -1);
  w.tiles->setContentsMargins(0, 0, 0, 0);
  frameLayout->addLayout(right);
  layout->addWidget(frame);
  return w;
}

QList<mediaPages::listedRecording> mediaPages::listRecordings(const mediaPlace &place, const QString &onlyDay) {
  QList<listedRecording> out;
  for (const QString &day : mediaStore::dayFolders(mediaKind::Video, place.videoRoot)) {
    // An empty onlyDay lets every day through; otherwise the loop still walks all day folders and
    // keeps only the matching one.
    if (!onlyDay.isEmpty() && day != onlyDay) continue;
    for (const videoInfo &v : mediaStore::dayRecordings(place, day)) {
      const recordingEntry e = mediaStore::readRecording(v);
      // Entries that are not listable by mediaStore's rules are left out, so a day can yield no
      // entry at all.
      if (e.listable()) out.append({day, e});
    }
  }
  return out;
}

QString mediaPages::recordingDateText(const QString &day, const QTime &time) {
  // A folder name that is not a yyyy-MM-dd date gives an invalid QDate whose text is empty: a
  // folder named misc with a time of 14:30 yields " 14:30", the space kept.
  const QDate date = QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
  return QStringLiteral("%1 %2").arg(date.toString(QStringLiteral("yyyy.MM.dd")),
                                     time.toString(QStringLiteral("hh:mm")));
}

QList<pictureBoxAll *> mediaPages::makeDayTiles(const mediaPlace &place, QWidget *parent) {
  QList<pictureBoxAll *> out;
  for (const QString &day : mediaStore::userDays(mediaKind::Picture, place, false)) {
    auto *tile = new pictureBoxAll(mediaStore::pictureFolder(place, day), day, parent);
    // A tile that loads nothing already has `parent`, so it is deleted later instead of being
    // returned, and its day gets no tile.
    if (!tile->loadData()) {
      tile->deleteLater();
      continue;
    }
    tile->setFixedSize(tile->sizeHint());
    out << tile;
  }
  return out;
}

movieBox *mediaPages::makeMovieTile(const recordingEntry &entry, const QString &dateText, QWidget *parent) {
  // Without a thumbnail an empty path is passed, whatever entry.thumbnail holds.
  auto *tile = new movieBox(entry.hasThumbnail ? entry.thumbnail : QString(), entry.deviceName, dateText,
                            entry.info.path, parent);
  tile->setDamaged(entry.damaged);
  tile->setFixedSize(tile->sizeHint());
  return tile;
}

bool mediaPages::confirmRemoveSnapshot(QWidget *page, const QString &path) {
  // Cancel is the default. Any answer but Ok, closing the box included, returns false before
  // anything is removed. Only the file name, not the whole path, is shown.
  if (myMessageBox::information(page, tr("Tip"),
                                plaintext::box(tr("Sure to delete picure %1 ?").arg(QFileInfo(path).fileName())),
                                QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) != QMessageBox::Ok)
    return false;
  const removeResult r = mediaStore::removeSnapshot(path);
  // On a failed removal the error goes in a box and false comes back, so the caller keeps its
  // tile.
  if (!r.removed) myMessageBox::warning(page, tr("Error"), plaintext::box(r.error), QMessageBox::Ok);
  return r.removed;
}

bool mediaPages::confirmRemoveRecording(QWidget *page, const QString &mp4Path) {
  // Same order as confirmRemoveSnapshot, but the question names no file.
  if (myMessageBox::information(page, tr("Tip"), tr("Sure to delete the record file?"),
                                QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) != QMessageBox::Ok)
    return false;
  const removeResult r = mediaStore::removeRecording(mp4Path);
  if (!r.removed) myMessageBox::warning(page, tr("Error"), plaintext::box(r.error), QMessageBox::Ok);
  return r.removed;
}
