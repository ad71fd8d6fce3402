#include "core/kit/slicedbuild.h"

#include <QElapsedTimer>
#include <QTimer>

slicedBuild::slicedBuild(int count, std::function<void(int)> make, QObject *parent)
    : QObject(parent), m_count(count), m_make(std::move(make)) {}

void slicedBuild::start() { slice(); }

void slicedBuild::slice() {
  QElapsedTimer clock;
  clock.start();
  do {
    if (m_next >= m_count) break;
    m_make(m_next++);
  } while (clock.elapsed() < kSliceMs);
  if (m_next < m_count) {
    QTimer::singleShot(0, this, &slicedBuild::slice);
    return;
  }
  emit finished();
}
