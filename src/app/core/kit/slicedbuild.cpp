/*
 * make runs over the indexes in time-boxed slices. Each slice reschedules the next through a
 * zero-delay timer until all items are made, then finished is emitted.
 */
#include "core/kit/slicedbuild.h"

#include <QElapsedTimer>
#include <QTimer>

namespace {
std::function<void(const slicedBuild *, int)> g_sliceWatch;
}

void slicedBuild::watchSlices(std::function<void(const slicedBuild *, int)> watch) { g_sliceWatch = std::move(watch); }

slicedBuild::slicedBuild(int count, std::function<void(int)> make, QObject *parent)
    : QObject(parent), m_count(count), m_make(std::move(make)) {}

void slicedBuild::start() { slice(); }

void slicedBuild::slice() {
  QElapsedTimer clock;
  clock.start();
  const int first = m_next;
  do {
    // Checked before make, so a count of zero or less makes nothing and start still emits
    // finished.
    if (m_next >= m_count) break;
    m_make(m_next++);
  } while (clock.elapsed() < kSliceMs);
  if (g_sliceWatch) g_sliceWatch(this, m_next - first);
  if (m_next < m_count) {
    QTimer::singleShot(0, this, &slicedBuild::slice);
    return;
  }
  emit finished();
}
