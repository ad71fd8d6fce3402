#include "library/mediapagekit.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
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
QScrollArea *makeScrollArea(QWidget *parent, const char *name, QWidget **contents, const char *contentsName) {
  auto *area = new QScrollArea(parent);
  area->setObjectName(QString::fromLatin1(name));
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  *contents = new QWidget;
  (*contents)->setObjectName(QString::fromLatin1(contentsName));
  area->setWidget(*contents);
  return area;
}
}  // namespace

dayPageWidgets mediaPages::buildDayPage(QWidget *page, const dayPageNames &names, const QString &allText,
                                        const QString &caption, const QString &folder) {
  dayPageWidgets w;
  auto *layout = new QHBoxLayout(page);

  auto *left = new QVBoxLayout;
  auto *all = new QToolButton(page);
  all->setObjectName(QString::fromLatin1(names.all));
  all->setText(allText);
  all->setMinimumWidth(200);
  left->addWidget(all);
  QScrollArea *dayScroll = makeScrollArea(page, names.dayScroll, &w.dayArea, names.dayContents);
  dayScroll->setFixedWidth(220);
  w.dayLayout = new QVBoxLayout(w.dayArea);
  w.dayLayout->setObjectName(QString::fromLatin1(names.dayLayout));
  w.dayLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
  left->addWidget(dayScroll);
  layout->addLayout(left);

  auto *right = new QVBoxLayout;
  auto *row = new QHBoxLayout;
  auto *label = new QLabel(caption, page);
  label->setObjectName(QString::fromLatin1(names.caption));
  label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  row->addWidget(label);
  w.folderEdit = new QLineEdit(page);
  w.folderEdit->setObjectName(QString::fromLatin1(names.folderEdit));
  w.folderEdit->setReadOnly(true);
  w.folderEdit->setMinimumWidth(250);
  w.folderEdit->setText(folder);
  row->addWidget(w.folderEdit);
  auto *chooser = new QToolButton(page);
  chooser->setObjectName(QString::fromLatin1(names.chooser));
  chooser->setIcon(QIcon(QStringLiteral(":/images/dir.png")));
  chooser->setIconSize(QSize(24, 24));
  chooser->setAutoRaise(true);
  row->addWidget(chooser);
  right->addLayout(row);
  right->addWidget(makeScrollArea(page, names.tileScroll, &w.tileArea, names.tileContents));
  w.tiles = new FlowLayout(w.tileArea, -1, -1, -1);
  w.tiles->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(right, 1);
  return w;
}

QList<mediaPages::listedRecording> mediaPages::listRecordings(const mediaPlace &place, const QString &onlyDay,
                                                              QList<mediaProblem> *problems) {
  QList<listedRecording> out;
  for (const QString &day : mediaStore::dayFolders(mediaKind::Video, place.videoRoot, problems)) {
    if (!onlyDay.isEmpty() && day != onlyDay) continue;
    for (const videoInfo &v : mediaStore::dayRecordings(place, day, problems)) {
      const recordingEntry e = mediaStore::readRecording(v, problems);
      if (e.listable()) out.append({day, e});
    }
  }
  return out;
}

QString mediaPages::recordingDateText(const QString &day, const QTime &time) {
  const QDate date = QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
  return QStringLiteral("%1 %2").arg(date.toString(QStringLiteral("yyyy.MM.dd")),
                                     time.toString(QStringLiteral("hh:mm")));
}

QList<pictureBoxAll *> mediaPages::makeDayTiles(const mediaPlace &place, QWidget *parent,
                                                QList<mediaProblem> *problems) {
  QList<pictureBoxAll *> out;
  for (const QString &day : mediaStore::userDays(mediaKind::Picture, place, false, problems)) {
    auto *tile = new pictureBoxAll(mediaStore::pictureFolder(place, day), day, parent);
    if (!tile->loadData()) {
      if (tile->count() > 0 && problems) problems->append({tile->folder(), mediaProblem::NotAPicture});
      tile->deleteLater();
      continue;
    }
    tile->setFixedSize(tile->sizeHint());
    out << tile;
  }
  return out;
}

movieBox *mediaPages::makeMovieTile(const recordingEntry &entry, const QString &dateText, QWidget *parent) {
  auto *tile = new movieBox(entry.hasThumbnail ? entry.thumbnail : QString(), entry.deviceName, dateText,
                            entry.info.path, parent);
  tile->setDamaged(entry.damaged);
  tile->setFixedSize(tile->sizeHint());
  return tile;
}

bool mediaPages::confirmRemoveSnapshot(QWidget *page, const QString &path) {
  if (myMessageBox::information(page, tr("Tip"),
                                plaintext::box(tr("Sure to delete picure %1 ?").arg(QFileInfo(path).fileName())),
                                QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) != QMessageBox::Ok)
    return false;
  const removeResult r = mediaStore::removeSnapshot(path);
  if (!r.removed) myMessageBox::warning(page, tr("Error"), plaintext::box(r.error), QMessageBox::Ok);
  return r.removed;
}

bool mediaPages::confirmRemoveRecording(QWidget *page, const QString &mp4Path) {
  if (myMessageBox::information(page, tr("Tip"), tr("Sure to delete the record file?"),
                                QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) != QMessageBox::Ok)
    return false;
  const removeResult r = mediaStore::removeRecording(mp4Path);
  if (!r.removed) myMessageBox::warning(page, tr("Error"), plaintext::box(r.error), QMessageBox::Ok);
  return r.removed;
}
