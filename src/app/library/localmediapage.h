// What the work area's picture and recording pages share: the layout (day list left,
// folder line and tiles right), the day entries, the rebuild flag and the folder choice.
// The two pages add the slots their Parts name. GUI thread only.
#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include "core/media/mediastore.h"

class FlowLayout;
class QLineEdit;
class QVBoxLayout;
class camsData;
class mydevicelist;
struct dayPageNames;

class localMediaPage : public QWidget {
  Q_OBJECT
 public:
  // The day entries of the current list, newest first.
  QList<mydevicelist *> dayEntries() const;
  FlowLayout *tileLayout() const { return m_tiles; }
  // The day shown in the tile area; empty while it shows all days.
  QString shownDay() const { return m_shownDay; }

 protected:
  localMediaPage(mediaKind kind, const dayPageNames &names, const QString &allText, const QString &caption,
                 QWidget *parent);

  mediaPlace place() const { return mediaPlace::forReader(m_data); }
  // A writer's "yes" in the kind's flag sets the rebuild flag.
  void takeWritersFlag();
  // Empties the day list (its spacer stays) and forgets its entries.
  void clearDays();
  // The user's days, newest first, empty day folders removed (what cannot be read is
  // logged).
  QStringList listDays();
  // A new entry at the end of the day list.
  mydevicelist *addDayEntry(const QString &day);
  bool isDayEntry(QObject *sender) const;
  // The folder chooser over this page; true with the folder shown and the rebuild flag set
  // when one was chosen (the caller stores it in the hub).
  bool chooseFolder(QString *folder);

  camsData *m_data;
  mediaKind m_kind;
  QLineEdit *m_folderEdit;
  QVBoxLayout *m_dayLayout;
  QWidget *m_dayArea;
  QWidget *m_tileArea;
  FlowLayout *m_tiles;
  QList<QPointer<mydevicelist>> m_days;
  QString m_shownDay;
  bool m_rebuild = true;
};
