// scripts/at-time sets the wall clock of a test run (this binary runs under it, at a moment
// just before a year's end): the clock reads that moment in this process and in a child,
// and a wait for a wall-clock deadline lasts its time, neither ending at once nor waiting
// out the shift (what libfaketime does with glibc's condition variables).
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/time.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMutex>
#include <QProcess>
#include <QWaitCondition>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>

namespace {

// The moment CMake starts this binary at, in UTC.
const QDateTime kStart(QDate(2031, 12, 31), QTime(23, 59, 58), Qt::UTC);

TEST(ClockShift, EveryClockReadsTheMoment) {
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  EXPECT_GE(now, kStart.toSecsSinceEpoch());
  EXPECT_LT(now, kStart.addSecs(3600).toSecsSinceEpoch()) << "started near that moment";
  timeval tv{};
  gettimeofday(&tv, nullptr);
  EXPECT_LE(std::abs(qint64(tv.tv_sec) - now), 1);
  EXPECT_LE(std::abs(qint64(std::time(nullptr)) - now), 1);
  const auto sys =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  EXPECT_LE(std::abs(qint64(sys.count()) - now), 1);

  QProcess child;
  child.start(QStringLiteral("date"), {QStringLiteral("+%s")});
  ASSERT_TRUE(child.waitForFinished(60000));
  const qint64 childNow = child.readAllStandardOutput().trimmed().toLongLong();
  EXPECT_GE(childNow, now);
  EXPECT_LT(childNow, kStart.addSecs(3600).toSecsSinceEpoch()) << "a child shares the clock";
}

TEST(ClockShift, WallClockDeadlinesLastTheirTime) {
  const int ms = 300;
  QElapsedTimer t;
  {
    std::mutex m;
    std::condition_variable cv;
    std::unique_lock<std::mutex> lock(m);
    t.start();
    cv.wait_until(lock, std::chrono::system_clock::now() + std::chrono::milliseconds(ms));
    EXPECT_GE(t.elapsed(), ms - 5) << "std::condition_variable, system clock";
  }
  {
    pthread_cond_t c = PTHREAD_COND_INITIALIZER;  // the wall clock
    pthread_mutex_t m = PTHREAD_MUTEX_INITIALIZER;
    timespec at{};
    clock_gettime(CLOCK_REALTIME, &at);
    at.tv_nsec += ms * 1000000L;
    at.tv_sec += at.tv_nsec / 1000000000L;
    at.tv_nsec %= 1000000000L;
    pthread_mutex_lock(&m);
    t.start();
    EXPECT_EQ(pthread_cond_timedwait(&c, &m, &at), ETIMEDOUT);
    EXPECT_GE(t.elapsed(), ms - 5) << "pthread, wall clock";
    pthread_mutex_unlock(&m);
  }
  {
    QMutex m;
    QWaitCondition w;  // the monotonic clock
    QMutexLocker lock(&m);
    t.start();
    EXPECT_FALSE(w.wait(&m, QDeadlineTimer(ms)));
    EXPECT_GE(t.elapsed(), ms - 5) << "QWaitCondition";
  }
}

}  // namespace
