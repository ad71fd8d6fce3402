// Busy overlays, the blocking-call helpers and the input filter.
#include <QApplication>
#include <QBitmap>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QWheelEvent>
#include <algorithm>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "apptestutil.h"
#include "core/kit/loadingwidget.h"
#include "core/kit/waiting.h"

namespace {

// Runs the given callable on the thread and keeps its return value in `result`. The destructor
// waits for the thread, because a QThread must not be destroyed while it is still running.
class workerThread : public QThread {
 public:
  explicit workerThread(std::function<int()> body) : m_body(std::move(body)) {}
  ~workerThread() override { wait(); }
  void run() override { result = m_body(); }
  // This value stays until run() stores the callable's value. Seeing -100 after a wait means the
  // body never returned.
  int result = -100;

 private:
  std::function<int()> m_body;
};

// Records every event it gets, handles none of them. It takes every kind of input
// (mouse tracking, drops) so that only the filter can keep an event away.
class recorder : public QWidget {
 public:
  // Mouse tracking lets moves with no button held reach the widget, and accepting drops lets drag
  // events reach it, so the filter is the only thing that can keep them out.
  recorder() {
    setMouseTracking(true);
    setAcceptDrops(true);
  }
  bool event(QEvent *e) override {
    seen.push_back(e->type());
    return true;
  }
  bool got(QEvent::Type t) const { return std::find(seen.begin(), seen.end(), t) != seen.end(); }
  std::vector<QEvent::Type> seen;
};

// Each test gets a new filter on the whole application. The filter is removed before it is
// deleted, and no busy count or disabled flag carries over into the next test.
class OverlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    filter = new ignoreUserInputFilter(qApp);
    qApp->installEventFilter(filter);
  }
  void TearDown() override {
    qApp->removeEventFilter(filter);
    delete filter;
  }
  ignoreUserInputFilter *filter = nullptr;
};

using EventFactory = std::function<std::unique_ptr<QEvent>()>;
// `swallowedWhileBusy` is what the filter is expected to do with this event type when its busy
// count is above zero and it is not disabled. In every other state the event must pass.
struct EventCase {
  const char *name;
  EventFactory make;
  bool swallowedWhileBusy;
};

// The mime data is static because the drag and drop events keep a pointer to it. Those events are
// built by the factories after this function has returned.
std::vector<EventCase> eventCases() {
  static QMimeData mime;
  const QPointF p(5, 5);
  auto mouse = [p](QEvent::Type t, Qt::MouseButton b, Qt::MouseButtons held) {
    return [=] { return std::make_unique<QMouseEvent>(t, p, p, b, held, Qt::NoModifier); };
  };
  // Presses, double clicks, key presses and releases (Esc too), close, quit, wheel and every drag
  // or drop event are expected to be swallowed. Button releases, moves, enter, leave, hover,
  // paint, resize and timer events must pass.
  return {
      {"MouseButtonPress", mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton), true},
      {"MouseButtonDblClick", mouse(QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton), true},
      {"MouseButtonRelease", mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton), false},
      {"MouseMove", mouse(QEvent::MouseMove, Qt::NoButton, Qt::NoButton), false},
      {"KeyPress", [] { return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"); }, true},
      {"KeyPressEsc", [] { return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier); },
       true},
      {"KeyRelease", [] { return std::make_unique<QKeyEvent>(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a"); },
       true},
      {"Close", [] { return std::make_unique<QCloseEvent>(); }, true},
      {"Quit", [] { return std::make_unique<QEvent>(QEvent::Quit); }, true},
      {"Wheel",
       [p] {
         return std::make_unique<QWheelEvent>(p, p, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                                              Qt::NoScrollPhase, false);
       },
       true},
      {"DragEnter",
       [p] {
         return std::make_unique<QDragEnterEvent>(p.toPoint(), Qt::CopyAction, &mime, Qt::NoButton, Qt::NoModifier);
       },
       true},
      {"DragMove",
       [p] {
         return std::make_unique<QDragMoveEvent>(p.toPoint(), Qt::CopyAction, &mime, Qt::NoButton, Qt::NoModifier);
       },
       true},
      {"DragLeave", [] { return std::make_unique<QDragLeaveEvent>(); }, true},
      {"Drop", [p] { return std::make_unique<QDropEvent>(p, Qt::CopyAction, &mime, Qt::NoButton, Qt::NoModifier); },
       true},
      {"Enter", [p] { return std::make_unique<QEnterEvent>(p, p, p); }, false},
      {"Leave", [] { return std::make_unique<QEvent>(QEvent::Leave); }, false},
      {"HoverMove", [p] { return std::make_unique<QHoverEvent>(QEvent::HoverMove, p, p); }, false},
      {"Paint", [] { return std::make_unique<QPaintEvent>(QRect(0, 0, 4, 4)); }, false},
      {"Resize", [] { return std::make_unique<QResizeEvent>(QSize(4, 4), QSize(2, 2)); }, false},
      {"Timer", [] { return std::make_unique<QTimerEvent>(1); }, false},
  };
}

// A plain object: the application hands it every event type without widget rules.
class objectRecorder : public QObject {
 public:
  bool event(QEvent *e) override {
    seen.push_back(e->type());
    return true;
  }
  bool got(QEvent::Type t) const { return std::find(seen.begin(), seen.end(), t) != seen.end(); }
  std::vector<QEvent::Type> seen;
};

// sendEvent runs the application's event filters before the target, so the filter decides each
// case. For example, "nested" (busy 2, not disabled) with KeyPress gives swallow = true: the
// target never records it, and the event must end up accepted.
TEST_F(OverlayTest, SwallowedAndPassedEventTable) {
  objectRecorder target;
  struct Mode {
    const char *name;
    int busy;
    bool disabled;
  } modes[] = {{"idle", 0, false}, {"busy", 1, false}, {"nested", 2, false}, {"busy-disabled", 1, true}};
  for (const Mode &m : modes) {
    filter->m_busyCount = m.busy;
    filter->m_disabled = m.disabled;
    for (const EventCase &c : eventCases()) {
      target.seen.clear();
      auto e = c.make();
      // The event is cleared first, so an accepted state afterwards can only come from the filter.
      e->ignore();
      const QEvent::Type type = e->type();
      QApplication::sendEvent(&target, e.get());
      const bool swallow = m.busy > 0 && !m.disabled && c.swallowedWhileBusy;
      EXPECT_EQ(target.got(type), !swallow) << m.name << " " << c.name;
      // isSwallowed depends only on the event type, so it is checked the same way in every mode.
      EXPECT_EQ(ignoreUserInputFilter::isSwallowed(type), c.swallowedWhileBusy) << c.name;
      if (swallow) {
        EXPECT_TRUE(e->isAccepted()) << m.name << " " << c.name;
      }
    }
  }
  // The filter goes back to idle before TearDown runs.
  filter->m_busyCount = 0;
  filter->m_disabled = false;
}

// The worker ends, and queues its finished signal to the overlay's thread, before exec() starts.
// The signal is only handled inside exec's loop, and that must still end the wait with 0.
TEST_F(OverlayTest, WorkerFinishedBeforeTheLoopStillEndsIt) {
  QWidget host;
  host.resize(300, 200);
  workerThread worker([] { return 7; });
  loadingWidget overlay(&host);
  int busyInside = -1;
  // Slots run in the order they were connected, so this one reads the busy count before
  // onThreadFinished ends the wait.
  QObject::connect(&worker, &QThread::finished, &overlay, [&] { busyInside = filter->m_busyCount; });
  QObject::connect(&worker, &QThread::finished, &overlay, &loadingWidget::onThreadFinished);
  worker.start();
  ASSERT_TRUE(worker.wait(orvatest::kHangMs));
  EXPECT_EQ(overlay.exec(), 0);
  EXPECT_TRUE(overlay.finishedByThread());
  EXPECT_EQ(busyInside, 1);
  EXPECT_EQ(filter->m_busyCount, 0);
  EXPECT_FALSE(overlay.isVisible());

  workerThread quick([] { return 8; });
  EXPECT_TRUE(runBlocking(&quick, &host));
  EXPECT_EQ(quick.result, 8);
}

// The worker is held by the semaphore. The zero timer can only fire once an event loop turns,
// which is inside runBlocking's wait, so the result is read only after the worker returned.
TEST_F(OverlayTest, ResultIsReadOnlyAfterTheWorkerEnded) {
  QWidget host;
  QSemaphore go;
  std::atomic<bool> ended{false};
  workerThread worker([&] {
    go.acquire();
    ended = true;
    return 42;
  });
  // The worker is held until the overlay's loop runs; input is blocked meanwhile.
  bool swallowedWhileWaiting = false;
  QTimer::singleShot(0, [&] {
    recorder r;
    QKeyEvent k(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QApplication::sendEvent(&r, &k);
    swallowedWhileWaiting = !r.got(QEvent::KeyPress);
    go.release();
  });
  ASSERT_TRUE(runBlocking(&worker, &host));
  EXPECT_TRUE(ended.load());
  EXPECT_TRUE(worker.isFinished());
  EXPECT_EQ(worker.result, 42);
  EXPECT_TRUE(swallowedWhileWaiting);
}

// The exit is queued from inside the outer timer, so it runs in runBlocking's own loop.
// runBlocking must then return false, leave the worker unfinished and drop the busy count back to
// 0.
TEST_F(OverlayTest, LoopEndedByTheApplicationCountsAsFailure) {
  QWidget host;
  QSemaphore go;
  workerThread worker([&] {
    go.acquire();
    return 0;
  });
  bool finished = true;
  QTimer::singleShot(0, [&] {
    QTimer::singleShot(0, [] { QCoreApplication::exit(123); });
    finished = runBlocking(&worker, &host);
  });
  EXPECT_EQ(QApplication::exec(), 123);
  EXPECT_FALSE(finished);
  EXPECT_FALSE(worker.isFinished());
  EXPECT_EQ(worker.result, -100);
  EXPECT_EQ(filter->m_busyCount, 0);
  // Without this release, the worker's destructor would wait on a thread blocked forever.
  go.release();
  worker.wait();
}

// The table has Close swallowed while busy, so the filter is disabled for the first part.
TEST_F(OverlayTest, OverlayClosedOrDestroyedEndsTheWaitAsFailure) {
  QWidget host;
  QSemaphore go;
  workerThread worker([&] {
    go.acquire();
    return 0;
  });
  filter->m_disabled = true;  // a close only reaches the overlay when nothing is filtered
  QTimer::singleShot(0, [&] {
    auto *overlay = host.findChild<loadingWidget *>();
    ASSERT_NE(overlay, nullptr);
    overlay->close();
  });
  EXPECT_FALSE(runBlocking(&worker, &host));
  go.release();
  worker.wait();
  filter->m_disabled = false;

  // The overlay is deleted from a timer that runs inside its own exec(), and exec() must still
  // return 0.
  loadingWidget *doomed = new loadingWidget(&host);
  QTimer::singleShot(0, [&] { delete doomed; });
  EXPECT_EQ(doomed->exec(), 0);
}

// The outer wait's loop runs the first timer, which starts the inner wait. The inner loop runs the
// second timer, so the busy count is 2 there, 1 after the inner wait returns and 0 at the end.
TEST_F(OverlayTest, NestedWaitsKeepInputBlockedUntilTheOuterEnds) {
  QWidget host;
  QSemaphore outerGo, innerGo;
  workerThread outer([&] {
    outerGo.acquire();
    return 1;
  });
  workerThread inner([&] {
    innerGo.acquire();
    return 2;
  });
  int busyInInner = -1, busyAfterInner = -1;
  bool innerOk = false;
  QTimer::singleShot(0, [&] {
    QTimer::singleShot(0, [&] {
      busyInInner = filter->m_busyCount;
      innerGo.release();
    });
    innerOk = runBlocking(&inner, &host);
    busyAfterInner = filter->m_busyCount;
    outerGo.release();
  });
  EXPECT_TRUE(runBlocking(&outer, &host));
  EXPECT_TRUE(innerOk);
  EXPECT_EQ(inner.result, 2);
  EXPECT_EQ(outer.result, 1);
  EXPECT_EQ(busyInInner, 2);
  EXPECT_EQ(busyAfterInner, 1);
  EXPECT_EQ(filter->m_busyCount, 0);
}

// With margins 3, 4, 5, 6 on a 300 x 200 widget, the contents rect starts at (3, 4) and is 292 x
// 190. The centre in overlay coordinates is (146, 95), so the 100 x 100 label runs from (96, 45)
// to (195, 144).
TEST_F(OverlayTest, OverlayCoversTheCallerAndCentresItsAnimation) {
  QWidget host;
  host.setContentsMargins(3, 4, 5, 6);
  host.resize(300, 200);
  host.show();
  QSemaphore go;
  workerThread worker([&] {
    go.acquire();
    return 0;
  });
  QRect overlayRect, labelRect;
  QTimer::singleShot(0, [&] {
    auto *overlay = host.findChild<loadingWidget *>();
    overlayRect = overlay->geometry();
    labelRect = overlay->findChild<QLabel *>()->geometry();
    go.release();
  });
  ASSERT_TRUE(runBlocking(&worker, &host));
  EXPECT_EQ(overlayRect, host.contentsRect());
  const QPoint c(overlayRect.width() / 2, overlayRect.height() / 2);
  EXPECT_EQ(labelRect, QRect(QPoint(c.x() - 50, c.y() - 50), QPoint(c.x() + 49, c.y() + 49)));
  EXPECT_EQ(labelRect.size(), QSize(100, 100));
}

// The mask leaves out the corner (0, 0) but keeps the centre (75, 25) and the middle of the top
// edge (75, 0), which shows a rounded box. Esc must not hide it.
TEST_F(OverlayTest, DialogOverlayIsARoundedBoxThatEscCannotClose) {
  QWidget host;
  loadingWidget2 box(&host);
  EXPECT_EQ(box.size(), QSize(150, 50));
  box.open();
  box.activateWindow();
  ASSERT_TRUE(apptest::waitFor([&] { return box.isVisible() && QApplication::activeWindow() == &box; }));
  QTest::keyClick(&box, Qt::Key_Escape);
  QCoreApplication::processEvents();
  EXPECT_TRUE(box.isVisible());
  const QRegion mask = box.mask();
  EXPECT_FALSE(mask.contains(QPoint(0, 0)));
  EXPECT_TRUE(mask.contains(QPoint(75, 25)));
  EXPECT_TRUE(mask.contains(QPoint(75, 0)));
  box.accept();

  QSemaphore go;
  workerThread worker([&] {
    go.acquire();
    return 9;
  });
  bool modalSeen = false;
  // The callback gets the modal widget. Releasing the worker from it proves the dialog was shown
  // before the worker ended.
  apptest::whenModal([&](QWidget *w) {
    modalSeen = qobject_cast<loadingWidget2 *>(w) != nullptr;
    go.release();
  });
  EXPECT_TRUE(runBlockingDialog(&worker, &host));
  EXPECT_TRUE(modalSeen);
  EXPECT_EQ(worker.result, 9);
}

// Here the wait is ended by the application exiting while the dialog is modal, and a null parent
// is passed.
TEST_F(OverlayTest, DialogWaitEndedByTheApplicationCountsAsFailure) {
  QSemaphore go;
  workerThread worker([&] {
    go.acquire();
    return 0;
  });
  bool finished = true;
  QTimer::singleShot(0, [&] {
    apptest::whenModal([](QWidget *) { QCoreApplication::exit(5); });
    finished = runBlockingDialog(&worker, nullptr);
  });
  EXPECT_EQ(QApplication::exec(), 5);
  EXPECT_FALSE(finished);
  go.release();
  worker.wait();
}

// The first call returns its own value. In the second, the application exits during the wait, so
// the third argument, -1, is returned. The semaphore is released once the overlay is destroyed, so
// the call can return.
TEST_F(OverlayTest, OneCallHelperGivesTheResultOrTheFailureCode) {
  QWidget host;
  EXPECT_EQ(runBlockingCall([] { return 3005; }, &host), 3005);
  QSemaphore go;
  int code = 0;
  QTimer::singleShot(0, [&] {
    QTimer::singleShot(0, [&] {
      // The call may end once the wait is over (the overlay goes); its result no longer counts.
      QObject::connect(host.findChild<loadingWidget *>(), &QObject::destroyed, [&] { go.release(); });
      QCoreApplication::exit(123);
    });
    code = runBlockingCall(
        [&] {
          go.acquire();
          return 0;
        },
        &host, -1);
  });
  EXPECT_EQ(QApplication::exec(), 123);
  EXPECT_EQ(code, -1);
}

TEST(WaitDialog, EndlessBarWithoutCloseButton) {
  waitDialog dlg;
  dlg.show();
  auto *bar = dlg.findChild<QProgressBar *>();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->minimum(), 0);
  // A minimum and maximum of 0 put the bar into Qt's busy, no-progress mode.
  EXPECT_EQ(bar->maximum(), 0);
  EXPECT_FALSE(bar->isTextVisible());
  EXPECT_FALSE(dlg.headWidget()->isCloseVisable());
  EXPECT_TRUE(dlg.isMoveAble());
  QTest::keyClick(&dlg, Qt::Key_Escape);
  EXPECT_TRUE(dlg.isVisible());
  MyEventFilter native;
  long result = 0;
  // With a null message, the native filter is expected to report the event as not handled.
  EXPECT_FALSE(native.nativeEventFilter("xcb_generic_event_t", nullptr, &result));
}

}  // namespace

namespace {

// Letting a worker go: whatever state it is in (never started, running, ending just as it
// is let go, already finished), it ends up deleted and out of its parent, and an end that
// comes after it was let go no longer reaches the receiver that let it go.
TEST(ReleaseWhenDone, EveryWorkerIsDeletedAndReachesNoOneAfterwards) {
  // Each case sets whether the thread starts, how long its body sleeps, and how long to wait
  // before letting it go. In "ends while it is let go" both are 20 ms, so the end and the release
  // race.
  struct Case {
    const char *name;
    bool start;
    int workMs;      // how long its call takes
    int releaseMs;   // when it is let go, after its start
    bool endsAfter;  // its end comes after it was let go
  } cases[] = {
      {"never started", false, 0, 0, true},
      {"finished before", true, 0, 100, false},
      {"ends while it is let go", true, 20, 20, false},
      {"still running", true, 200, 0, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QObject owner;
    QObject receiver;
    auto *t = new workerThread([&c] {
      QThread::msleep(ulong(c.workMs));
      return 0;
    });
    // The owner is made the parent so the test can check that releaseWhenDone takes the thread out
    // of its parent.
    t->setParent(&owner);
    int heard = 0;
    QObject::connect(t, &QThread::finished, &receiver, [&heard] { ++heard; });
    // The QPointer becomes null once the thread object is deleted, and that is how deletion is
    // detected.
    QPointer<QThread> watch(t);
    if (c.start) t->start();
    QThread::msleep(ulong(c.releaseMs));
    releaseWhenDone(t, &receiver);
    EXPECT_EQ(t->parent(), nullptr);
    EXPECT_TRUE(apptest::waitFor([&] { return watch.isNull(); })) << "deleted";
    // A count of zero is only demanded when the thread's end comes after the release. If the end
    // came before, the receiver may already have heard it.
    if (c.endsAfter) {
      EXPECT_EQ(heard, 0) << "the receiver hears nothing more";
    }
  }
}

}  // namespace
