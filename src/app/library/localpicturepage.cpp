/*
 * Runs the snapshot page on top of localMediaPage: openPage and the folder button both lead to
 * PicturePathChang, which rebuilds the day list only while m_rebuild is set. The right side shows
 * either one stacked tile per day, with m_shownDay empty, or the cards of the clicked day. The
 * delete slots take single tiles out of m_tiles without rebuilding the rest.
 */
#include "library/localpicturepage.h"

#include <QLineEdit>

#include "core/hub/camsdata.h"
#include "core/kit/flowlayout.h"
#include "core/kit/layoutitems.h"
#include "library/mediapagekit.h"
#include "library/mediatiles.h"
#include "library/mydevicelist.h"

// In the dayPageNames order, toolButton_12 is the all-days button and toolButton_14 the folder
// button, which the on_ slots below are named after; 0 and 7 are the right column's and the folder
// row's spacing, and true draws the frame raised.
localPicturePage::localPicturePage(QWidget *parent)
    : localMediaPage(mediaKind::Picture,
                     {"horizontalLayout_2",
                      "label_10",
                      "formFrame001",
                      "horizontalLayout",
                      "formFrame",
                      "verticalLayout_6",
                      "toolButton_12",
                      "scrollArea_2",
                      "scrollAreaWidgetContents_2",
                      "verticalLayout_7",
                      "label_9",
                      "verticalLayout_10",
                      "frame1",
                      "horizontalLayout_7",
                      "label_15",
                      "lineEdit",
                      "toolButton_14",
                      "scrollArea_3",
                      "scrollAreaWidgetContents_3",
                      0,
                      7,
                      true},
                     tr("All Pictures"), tr("My Pictures"), parent) {
  setObjectName(QStringLiteral("page_2"));
  // Connects only children that exist when it runs, so it has to stay after the base construction.
  QMetaObject::connectSlotsByName(this);
}

void localPicturePage::openPage() {
  takeWritersFlag();
  PicturePathChang();
}

void localPicturePage::PicturePathChang() {
  if (!m_rebuild) return;
  clearDays();
  PictureDateList();
  // Cleared only after the rebuild, so later openPage calls skip the rebuild until something sets
  // the flag again.
  m_rebuild = false;
}

void localPicturePage::PictureDateList() {
  const QStringList days = listDays();
  PictureListShowAll();
  for (const QString &day : days)
    connect(addDayEntry(day), &mydevicelist::clickedWin, this, &localPicturePage::Selectedwin);
}

void localPicturePage::PictureListShowAll() {
  removeLayoutItems(m_tiles);
  m_shownDay.clear();
  for (pictureBoxAll *tile : mediaPages::makeDayTiles(place(), m_tileArea)) {
    connect(tile, &pictureBoxAll::needDelete, this, &localPicturePage::onDayTileEmpty);
    m_tiles->addWidget(tile);
  }
}

void localPicturePage::Selectedwin() {
  // isDayEntry guards the static_cast: only a sender that is a day entry is read as a
  // mydevicelist.
  if (isDayEntry(sender())) PictureListShow(static_cast<mydevicelist *>(sender())->text());
}

void localPicturePage::PictureListShow(QString day) {
  removeLayoutItems(m_tiles);
  m_shownDay = day;
  const QString folder = mediaStore::pictureFolder(place(), day);
  for (const QString &name : mediaStore::pictureNames(folder, false)) {
    auto *card = new pictureBox(folder, QStringLiteral("%1/%2").arg(folder, name), m_tileArea);
    // A card whose picture does not load is dropped here and leaves no gap in the flow.
    if (!card->loadData()) {
      card->deleteLater();
      continue;
    }
    card->setFixedSize(card->sizeHint());
    connect(card, &pictureBox::needDelete, this, &localPicturePage::onNeedDelete);
    m_tiles->addWidget(card);
  }
}

void localPicturePage::onNeedDelete() {
  auto *card = qobject_cast<pictureBox *>(sender());
  if (!card) return;
  if (!mediaPages::confirmRemoveSnapshot(this, card->imageFile())) return;
  m_tiles->removeWidget(card);
  card->hide();
  // deleteLater because the card sent the signal being handled; hiding it and taking it out of
  // m_tiles first lets the flow close up at once.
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
  QString folder;
  if (!chooseFolder(&folder)) return;
  m_data->setPicturePath(folder);
  // Returns on a cancelled choice before the stored path changes; the lists are rebuilt only if
  // m_rebuild is set by then.
  PicturePathChang();
}
