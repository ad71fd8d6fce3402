#include "core/kit/waiting.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include "core/kit/busywait.h"
#include "core/kit/loadingwidget.h"

namespace {

// A thread for one blocking call: runs `call` once and keeps its integer result; its
// destructor waits for the call to end.
class oneCallThread : public QThread {
 public:
  explicit oneCallThread(std::function<int()> call, QObject *parent = nullptr);
  ~oneCallThread() override;
  // Valid once the thread finished (runBlocking() returned true).
  int result() const { return m_result; }

 protected:
  void run() override;

 private:
  std::function<int()> m_call;
  int m_result = 0;
};

oneCallThread::oneCallThread(std::function<int()> call, QObject *parent) : QThread(parent), m_call(std::move(call)) {}

oneCallThread::~oneCallThread() { wait(); }

void oneCallThread::run() { m_result = m_call ? m_call() : 0; }

}  // namespace

bool runBlocking(QThread *worker, QWidget *overlayParent) {
  if (!worker) return false;
  // On the heap: the parent may go during the loop and take its overlay with it, which
  // ends the wait (a failure) instead of freeing a stack object twice.
  QPointer<loadingWidget> overlay = new loadingWidget(overlayParent);
  if (overlayParent) overlay->setGeometry(overlayParent->contentsRect());
  QObject::connect(worker, &QThread::finished, overlay.data(), &loadingWidget::onThreadFinished);
  worker->start(QThread::InheritPriority);
  overlay->exec();
  const bool byThread = overlay && overlay->finishedByThread();
  delete overlay.data();
  if (!byThread || !worker->isFinished()) return false;
  // finished() is emitted from the worker's last moments; wait for them to pass.
  worker->wait();
  return true;
}

int runBlockingCall(std::function<int()> call, QWidget *overlayParent, int failure) {
  oneCallThread worker(std::move(call));
  if (runBlocking(&worker, overlayParent)) return worker.result();
  worker.wait();
  return failure;
}

bool runBlockingDialog(QThread *worker, QWidget *parent) {
  if (!worker) return false;
  loadingWidget2 box(parent);
  bool ended = false;
  QObject::connect(worker, &QThread::finished, &box, [&box, &ended] {
    ended = true;
    box.accept();
  });
  worker->start(QThread::InheritPriority);
  box.exec();
  if (!ended || !worker->isFinished()) return false;
  worker->wait();
  return true;
}

void releaseWhenDone(QThread *worker, QObject *receiver) {
  if (!worker) return;
  worker->setParent(nullptr);
  if (receiver) QObject::disconnect(worker, nullptr, receiver, nullptr);
  // Connected before the look at its state: a worker that ends in between still posts
  // its deletion; one that ended before is deleted here (posting it twice is harmless).
  QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
  if (!worker->isRunning()) worker->deleteLater();
}

waitEnd runCancellable(QThread *worker, QWidget *parent, int boundMs) {
  if (!worker) return waitEnd::Interrupted;
  cancellableBusyDialog box(parent);
  if (parent) {
    const QPoint c = parent->mapToGlobal(parent->rect().center());
    box.move(c - QPoint(box.width() / 2, box.height() / 2));
  }
  waitEnd how = waitEnd::Interrupted;
  QObject::connect(worker, &QThread::finished, &box, [&] {
    how = waitEnd::Finished;
    box.done(QDialog::Accepted);
  });
  QObject::connect(&box, &cancellableBusyDialog::cancelRequested, &box, [&] {
    if (how != waitEnd::Interrupted) return;
    how = waitEnd::Cancelled;
    box.done(QDialog::Rejected);
  });
  QTimer bound;
  bound.setSingleShot(true);
  QObject::connect(&bound, &QTimer::timeout, &box, [&] {
    if (how != waitEnd::Interrupted) return;
    how = waitEnd::TimedOut;
    box.done(QDialog::Rejected);
  });
  worker->start(QThread::InheritPriority);
  if (boundMs > 0) bound.start(boundMs);
  box.exec();
  if (how == waitEnd::Finished) worker->wait();
  return how;
}
