#include "library/localvideopage.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include "core/hub/camsdata.h"
#include "core/kit/flowlayout.h"
#include "library/mediapagekit.h"
#include "library/mediatiles.h"
#include "library/mydevicelist.h"

localVideoPage::localVideoPage(camsData *data, QWidget *parent) : QWidget(parent), m_data(data) {
  setObjectName(QStringLiteral("page_3"));
  const dayPageWidgets w = mediaPages::buildDayPage(
      this, {"toolButton_13", "scrollArea_4", "scrollAreaWidgetContents_4", "verticalLayout_9", "label_16", "lineEdit_2", "toolButton_15", "scrollArea_5", "scrollAreaWidgetContents_5"},
      tr("All Videos"), tr("My Video"), data ? data->getVideoPath() : QString());
  m_folderEdit = w.folderEdit;
  m_dayLayout = w.dayLayout;
  m_dayArea = w.dayArea;
  m_tileArea = w.tileArea;
  m_tiles = w.tiles;
  m_notice = w.notice;
  QMetaObject::connectSlotsByName(this);
}

mediaPlace localVideoPage::place() const { return mediaPlace::forReader(m_data); }

QList<mydevicelist *> localVideoPage::dayEntries() const {
  QList<mydevicelist *> out;
  for (const QPointer<mydevicelist> &e : m_days)
    if (e) out << e;
  return out;
}

void localVideoPage::openPage() {
  if (mediaStore::takeRebuild(mediaKind::Video)) m_rebuild = true;
  VideoPathChang();
}

void localVideoPage::VideoPathChang() {
  if (!m_rebuild) return;
  mediaPages::clearLayout(m_dayLayout, 1);
  m_days.clear();
  VideoDateList();
  m_rebuild = false;
}

void localVideoPage::VideoDateList() {
  m_dayProblems.clear();
  const QStringList days = mediaStore::userDays(mediaKind::Video, place(), true, &m_dayProblems);
  VideoListShow(QString());
  for (const QString &day : days) {
    auto *entry = new mydevicelist(day, m_dayArea);
    entry->setObjectName(QStringLiteral("day_") + day);
    m_dayLayout->insertWidget(m_dayLayout->count() - 1, entry);
    m_days << entry;
    connect(entry, &mydevicelist::clickedWin, this, &localVideoPage::SelectedwinVideo);
  }
}

void localVideoPage::VideoListShow(QString day) {
  mediaPages::clearLayout(m_tiles);
  m_shownDay = day;
  QList<mediaProblem> problems = day.isEmpty() ? m_dayProblems : QList<mediaProblem>();
  for (const mediaPages::listedRecording &r : mediaPages::listRecordings(place(), day, &problems)) {
    movieBox *tile =
        mediaPages::makeMovieTile(r.entry, mediaPages::recordingDateText(r.day, r.entry.info.time), m_tileArea);
    connect(tile, &movieBox::needDelete, this, &localVideoPage::onNeedDeleteVideo);
    m_tiles->addWidget(tile);
  }
  m_notice->setProblems(problems);
}

void localVideoPage::SelectedwinVideo() {
  auto *entry = qobject_cast<mydevicelist *>(sender());
  if (!entry) return;
  for (const QPointer<mydevicelist> &e : m_days)
    if (e == entry) VideoListShow(entry->text());
}

void localVideoPage::onNeedDeleteVideo() {
  auto *tile = qobject_cast<movieBox *>(sender());
  if (!tile) return;
  if (!mediaPages::confirmRemoveRecording(this, tile->recording())) return;
  m_tiles->removeWidget(tile);
  tile->hide();
  tile->deleteLater();
}

void localVideoPage::on_toolButton_13_clicked() { VideoListShow(QString()); }

void localVideoPage::on_toolButton_15_clicked() {
  const QString folder = mediaPages::chooseFolder(this, m_folderEdit->text());
  if (folder.isEmpty() || !m_data) return;
  m_data->setVideoPath(folder);
  m_folderEdit->setText(folder);
  m_rebuild = true;
  VideoPathChang();
}
