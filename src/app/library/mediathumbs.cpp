#include "library/mediathumbs.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImageReader>
#include <QRunnable>
#include <QThread>
#include <QWidget>

namespace {
// About 700 tile pictures; tiles off screen that were seen once are made again later.
constexpr int kCacheKiB = 48 * 1024;
// Larger pictures are not ours; decoding them could take the memory of the machine.
constexpr qint64 kMaxSourcePixels = qint64(16384) * 16384;
}  // namespace

mediaThumbnails *mediaThumbnails::instance() {
  static QPointer<mediaThumbnails> one;
  if (!one) one = new mediaThumbnails(QCoreApplication::instance());
  return one;
}

mediaThumbnails::mediaThumbnails(QObject *parent) : QObject(parent), m_cache(kCacheKiB) {
  m_pool.setMaxThreadCount(qBound(1, QThread::idealThreadCount() - 1, 2));
  // Workers decode through Qt's image plug-ins: they must end before the application does.
  if (QCoreApplication::instance())
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
      m_pool.clear();
      m_pool.waitForDone();
    });
}

mediaThumbnails::~mediaThumbnails() {
  m_pool.clear();
  m_pool.waitForDone();
}

bool mediaThumbnails::lookup(const QString &key, QImage *picture, bool *failed) {
  if (failed) *failed = m_failed.contains(key);
  if (const QImage *p = m_cache.object(key)) {
    if (picture) *picture = *p;
    return true;
  }
  return false;
}

void mediaThumbnails::request(const QString &key, QWidget *who, maker make) {
  auto it = m_waiting.find(key);
  if (it != m_waiting.end()) {
    if (who && !it->contains(who)) it->append(who);
    return;
  }
  m_waiting.insert(key, {QPointer<QWidget>(who)});
  m_stale.remove(key);
  m_pool.start(QRunnable::create([this, key, make] {
    const QImage picture = make();
    QMetaObject::invokeMethod(
        this, [this, key, picture] { finished(key, picture); }, Qt::QueuedConnection);
  }));
}

void mediaThumbnails::forget(const QString &key) {
  m_cache.remove(key);
  m_failed.remove(key);
  if (m_waiting.contains(key)) m_stale.insert(key);
}

bool mediaThumbnails::waitIdle(int ms) {
  QDeadlineTimer deadline(ms);
  while (!m_waiting.isEmpty() && !deadline.hasExpired()) {
    m_pool.waitForDone(10);
    QCoreApplication::sendPostedEvents(this);
  }
  return m_waiting.isEmpty();
}

void mediaThumbnails::finished(const QString &key, const QImage &picture) {
  const QList<QPointer<QWidget>> who = m_waiting.take(key);
  ++m_made;
  if (m_stale.remove(key)) {
    // Forgotten meanwhile: what was made may be out of date; the repaint asks again.
  } else if (picture.isNull()) {
    m_failed.insert(key);
  } else {
    m_cache.insert(key, new QImage(picture), qMax(1, int(picture.sizeInBytes() / 1024)));
  }
  for (const QPointer<QWidget> &w : who)
    if (w) w->update();
}

QImage mediaThumbnails::scaledPicture(const QString &path, const QSize &size) {
  QImageReader reader(path);
  const QSize source = reader.size();
  if (!source.isValid() || qint64(source.width()) * source.height() > kMaxSourcePixels) return QImage();
  // Readers that can (PNG, JPEG) scale while decoding, so a large snapshot never lies in
  // memory whole.
  reader.setScaledSize(size);
  QImage picture = reader.read();
  if (picture.isNull()) return picture;
  if (picture.size() != size) picture = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  return picture;
}
