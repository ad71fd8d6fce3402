/*
 * Runs the recording page on top of localMediaPage, like the picture page but with one flat tile
 * list. VideoListShow fills m_tiles with the recordings of one day or, for an empty day name, of
 * every day. VideoPathChang rebuilds the day list only while m_rebuild is set.
 */
#include "library/localvideopage.h"

#include <QLineEdit>

#include "core/hub/camsdata.h"
#include "core/kit/flowlayout.h"
#include "core/kit/layoutitems.h"
#include "library/mediapagekit.h"
#include "library/mediatiles.h"
#include "library/mydevicelist.h"

// The two -1 values keep the style's spacing for the right column and the folder row, and false
// leaves the frame unraised. toolButton_13 is the all-days button and toolButton_15 the folder
// button, which the on_ slots follow.
localVideoPage::localVideoPage(QWidget *parent)
    : localMediaPage(mediaKind::Video,
                     {"horizontalLayout_6",
                      "label_14",
                      "formFrame_2",
                      "horizontalLayout_5",
                      "formFrame_3",
                      "verticalLayout_8",
                      "toolButton_13",
                      "scrollArea_4",
                      "scrollAreaWidgetContents_4",
                      "verticalLayout_9",
                      "label_13",
                      "verticalLayout_11",
                      "frame2",
                      "horizontalLayout_8",
                      "label_16",
                      "lineEdit_2",
                      "toolButton_15",
                      "scrollArea_5",
                      "scrollAreaWidgetContents_5",
                      -1,
                      -1,
                      false},
                     tr("All Videos"), tr("My Video"), parent) {
  setObjectName(QStringLiteral("page_3"));
  QMetaObject::connectSlotsByName(this);
}

void localVideoPage::openPage() {
  takeWritersFlag();
  VideoPathChang();
}

void localVideoPage::VideoPathChang() {
  if (!m_rebuild) return;
  clearDays();
  VideoDateList();
  // Cleared only after the rebuild, so later openPage calls skip it until something sets the flag
  // again.
  m_rebuild = false;
}

void localVideoPage::VideoDateList() {
  const QStringList days = listDays();
  VideoListShow(QString());
  for (const QString &day : days)
    connect(addDayEntry(day), &mydevicelist::clickedWin, this, &localVideoPage::SelectedwinVideo);
}

void localVideoPage::VideoListShow(QString day) {
  removeLayoutItems(m_tiles);
  // m_shownDay stays empty for the all-days view.
  m_shownDay = day;
  for (const mediaPages::listedRecording &r : mediaPages::listRecordings(place(), day)) {
    movieBox *tile =
        mediaPages::makeMovieTile(r.entry, mediaPages::recordingDateText(r.day, r.entry.info.time), m_tileArea);
    connect(tile, &movieBox::needDelete, this, &localVideoPage::onNeedDeleteVideo);
    m_tiles->addWidget(tile);
  }
}

void localVideoPage::SelectedwinVideo() {
  // isDayEntry checks the sender before it is cast to mydevicelist.
  if (isDayEntry(sender())) VideoListShow(static_cast<mydevicelist *>(sender())->text());
}

void localVideoPage::onNeedDeleteVideo() {
  auto *tile = qobject_cast<movieBox *>(sender());
  if (!tile) return;
  if (!mediaPages::confirmRemoveRecording(this, tile->recording())) return;
  m_tiles->removeWidget(tile);
  tile->hide();
  // Deferred deletion: the tile is the sender of the signal being handled, and it is hidden and
  // out of the layout before it goes.
  tile->deleteLater();
}

void localVideoPage::on_toolButton_13_clicked() { VideoListShow(QString()); }

void localVideoPage::on_toolButton_15_clicked() {
  QString folder;
  if (!chooseFolder(&folder)) return;
  m_data->setVideoPath(folder);
  // Returns on a cancelled choice; rebuilds only if m_rebuild is set by then.
  VideoPathChang();
}
