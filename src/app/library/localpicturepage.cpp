#include "library/localpicturepage.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include "core/hub/camsdata.h"
#include "core/kit/flowlayout.h"
#include "library/mediapagekit.h"
#include "library/mediatiles.h"
#include "library/mydevicelist.h"

localPicturePage::localPicturePage(camsData *data, QWidget *parent) : QWidget(parent), m_data(data) {
  setObjectName(QStringLiteral("page_2"));
  const dayPageWidgets w = mediaPages::buildDayPage(
      this, {"toolButton_12", "scrollArea_2", "scrollAreaWidgetContents_2", "verticalLayout_7", "label_15", "lineEdit", "toolButton_14", "scrollArea_3", "scrollAreaWidgetContents_3"},
      tr("All Pictures"), tr("My Pictures"), data ? data->getPicturePath() : QString());
  m_folderEdit = w.folderEdit;
  m_dayLayout = w.dayLayout;
  m_dayArea = w.dayArea;
  m_tileArea = w.tileArea;
  m_tiles = w.tiles;
  m_notice = w.notice;
  QMetaObject::connectSlotsByName(this);
}

mediaPlace localPicturePage::place() const { return mediaPlace::forReader(m_data); }

QList<mydevicelist *> localPicturePage::dayEntries() const {
  QList<mydevicelist *> out;
  for (const QPointer<mydevicelist> &e : m_days)
    if (e) out << e;
  return out;
}

void localPicturePage::openPage() {
  if (mediaStore::takeRebuild(mediaKind::Picture)) m_rebuild = true;
  PicturePathChang();
}

void localPicturePage::PicturePathChang() {
  if (!m_rebuild) return;
  mediaPages::clearLayout(m_dayLayout, 1);
  m_days.clear();
  PictureDateList();
  m_rebuild = false;
}

void localPicturePage::PictureDateList() {
  m_dayProblems.clear();
  const QStringList days = mediaStore::userDays(mediaKind::Picture, place(), true, &m_dayProblems);
  PictureListShowAll();
  for (const QString &day : days) {
    auto *entry = new mydevicelist(day, m_dayArea);
    entry->setObjectName(QStringLiteral("day_") + day);
    m_dayLayout->insertWidget(m_dayLayout->count() - 1, entry);
    m_days << entry;
    connect(entry, &mydevicelist::clickedWin, this, &localPicturePage::Selectedwin);
  }
}

void localPicturePage::PictureListShowAll() {
  mediaPages::clearLayout(m_tiles);
  m_shownDay.clear();
  QList<mediaProblem> problems = m_dayProblems;
  const mediaPlace p = place();
  for (const QString &day : mediaStore::userDays(mediaKind::Picture, p, false)) {
    auto *tile = new pictureBoxAll(mediaStore::pictureFolder(p, day), day, m_tileArea);
    if (!tile->loadData()) {
      if (tile->count() > 0) problems.append({tile->folder(), mediaProblem::NotAPicture});
      tile->deleteLater();
      continue;
    }
    tile->setFixedSize(tile->sizeHint());
    connect(tile, &pictureBoxAll::needDelete, this, &localPicturePage::onDayTileEmpty);
    m_tiles->addWidget(tile);
  }
  m_notice->setProblems(problems);
}

void localPicturePage::Selectedwin() {
  auto *entry = qobject_cast<mydevicelist *>(sender());
  if (!entry) return;
  for (const QPointer<mydevicelist> &e : m_days)
    if (e == entry) PictureListShow(entry->text());
}

void localPicturePage::PictureListShow(QString day) {
  mediaPages::clearLayout(m_tiles);
  m_shownDay = day;
  QList<mediaProblem> problems;
  const QString folder = mediaStore::pictureFolder(place(), day);
  for (const QString &name : mediaStore::pictureNames(folder, false, &problems)) {
    auto *card = new pictureBox(folder, QStringLiteral("%1/%2").arg(folder, name), m_tileArea);
    if (!card->loadData()) {
      problems.append({card->imageFile(), mediaProblem::NotAPicture});
      card->deleteLater();
      continue;
    }
    card->setFixedSize(card->sizeHint());
    connect(card, &pictureBox::needDelete, this, &localPicturePage::onNeedDelete);
    m_tiles->addWidget(card);
  }
  m_notice->setProblems(problems);
}

void localPicturePage::onNeedDelete() {
  auto *card = qobject_cast<pictureBox *>(sender());
  if (!card) return;
  if (!mediaPages::confirmRemoveSnapshot(this, card->imageFile())) return;
  m_tiles->removeWidget(card);
  card->hide();
  card->deleteLater();
}

void localPicturePage::onDayTileEmpty() {
  auto *tile = qobject_cast<pictureBoxAll *>(sender());
  if (!tile) return;
  m_tiles->removeWidget(tile);
  tile->hide();
  tile->deleteLater();
}

void localPicturePage::on_toolButton_12_clicked() { PictureListShowAll(); }

void localPicturePage::on_toolButton_14_clicked() {
  const QString folder = mediaPages::chooseFolder(this, m_folderEdit->text());
  if (folder.isEmpty() || !m_data) return;
  m_data->setPicturePath(folder);
  m_folderEdit->setText(folder);
  m_rebuild = true;
  PicturePathChang();
}
