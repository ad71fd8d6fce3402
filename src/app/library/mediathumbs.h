// Tile pictures made lazily: a tile asks for its picture when it is painted (so only the
// tiles on screen cost a decode), the picture is made on a worker and kept in a bounded
// cache, and the tile is repainted when it is ready. Lists of thousands of tiles open at
// once this way.
//
// Threads: lookup/request/forget on the GUI thread only; the make functions run on the
// pool's threads and must touch nothing but their own values (QImage, QImageReader and
// QPainter on a QImage are fine there).
#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QThreadPool>
#include <functional>

class QWidget;

class mediaThumbnails : public QObject {
  Q_OBJECT
 public:
  // The one loader, made on first use and owned by the application object.
  static mediaThumbnails *instance();

  using maker = std::function<QImage()>;
  // True with the picture when it is ready. *failed (if given) tells a key whose maker
  // returned a null picture; it is not tried again until forget().
  bool lookup(const QString &key, QImage *picture, bool *failed = nullptr);
  // Starts `make` once per key (later requests only add the widget) and repaints each
  // requesting widget still alive when it is done.
  void request(const QString &key, QWidget *who, maker make);
  // Drops a key's picture, so the next lookup makes it again.
  void forget(const QString &key);

  // For tests and benchmarks: pictures being made, and waiting until none is.
  int pending() const { return m_waiting.size(); }
  bool waitIdle(int ms);
  int made() const { return m_made; }

  // A picture drawn scaled to exactly `size` (aspect ignored), read with a bounded
  // decode; null when the file is not a picture. Any thread.
  static QImage scaledPicture(const QString &path, const QSize &size);

 private:
  explicit mediaThumbnails(QObject *parent);
  ~mediaThumbnails() override;
  void finished(const QString &key, const QImage &picture);

  QThreadPool m_pool;
  QCache<QString, QImage> m_cache;  // cost in KiB
  QSet<QString> m_failed;
  QSet<QString> m_stale;  // forgotten while being made
  QHash<QString, QList<QPointer<QWidget>>> m_waiting;
  int m_made = 0;
};
