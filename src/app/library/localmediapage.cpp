/*
 * Builds a media page's shared layout over the current hub's picture or video folder and keeps
 * track of the day entries. The entries are held as QPointer, so entries deleted with the layout
 * become null, and dayEntries and isDayEntry skip them. m_rebuild starts true, and takeWritersFlag
 * or a chosen folder sets it again.
 */
#include "library/localmediapage.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include "core/hub/camsdata.h"
#include "core/kit/layoutitems.h"
#include "library/mediapagekit.h"
#include "library/mydevicelist.h"

localMediaPage::localMediaPage(mediaKind kind, const dayPageNames &names, const QString &allText,
                               const QString &caption, QWidget *parent)
    : QWidget(parent), m_data(camsData::m_currentData), m_kind(kind) {
  // With no hub, the folder is empty; otherwise the kind chooses the picture or the video path.
  const QString folder = !m_data                      ? QString()
                         : kind == mediaKind::Picture ? m_data->getPicturePath()
                                                      : m_data->getVideoPath();
  const dayPageWidgets w = mediaPages::buildDayPage(this, names, allText, caption, folder);
  m_folderEdit = w.folderEdit;
  m_dayLayout = w.dayLayout;
  m_dayArea = w.dayArea;
  m_tileArea = w.tileArea;
  m_tiles = w.tiles;
}

QList<mydevicelist *> localMediaPage::dayEntries() const {
  QList<mydevicelist *> out;
  for (const QPointer<mydevicelist> &e : m_days)
    if (e) out << e;
  return out;
}

void localMediaPage::takeWritersFlag() {
  if (mediaStore::takeRebuild(m_kind)) m_rebuild = true;
}

void localMediaPage::clearDays() {
  // Keeping the last item leaves the trailing spacer, and addDayEntry inserts each new entry
  // before it with count() - 1.
  removeLayoutItems(m_dayLayout, 1);
  m_days.clear();
}

QStringList localMediaPage::listDays() { return mediaStore::userDays(m_kind, place(), true); }

mydevicelist *localMediaPage::addDayEntry(const QString &day) {
  auto *entry = new mydevicelist(day, m_dayArea);
  // The object name is "day_" followed by the day, so an entry can be found by its day.
  entry->setObjectName(QStringLiteral("day_") + day);
  m_dayLayout->insertWidget(m_dayLayout->count() - 1, entry);
  m_days << entry;
  return entry;
}

bool localMediaPage::isDayEntry(QObject *sender) const {
  // A deleted entry's pointer is null, so it can never match a sender.
  for (const QPointer<mydevicelist> &e : m_days)
    if (e && e == sender) return true;
  return false;
}

bool localMediaPage::chooseFolder(QString *folder) {
  *folder = mediaPages::chooseFolder(this, m_folderEdit->text());
  // A cancelled chooser gives an empty folder and nothing changes; with no hub the result is also
  // false, even though *folder already holds the choice.
  if (folder->isEmpty() || !m_data) return false;
  m_folderEdit->setText(*folder);
  m_rebuild = true;
  return true;
}
