// Helpers of the program's GUI tests.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPointer>
#include <QTextDocument>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <ostream>
#include <gtest/gtest.h>

#include "testsupport.h"

// Qt texts in GoogleTest's messages read as text.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace apptest {

// What a label, box or tool tip shows for a text: the markup read when the format (for
// Qt::AutoText, Qt's guess) makes it rich text, the text itself otherwise.
inline QString shownText(const QString &text, Qt::TextFormat format = Qt::AutoText) {
  if (format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text))) return text;
  QTextDocument doc;
  doc.setHtml(text);
  return doc.toPlainText();
}

// Calls fn with the modal dialog once one is up (from inside its exec()); fails the
// test when none appears before the hang deadline.
inline void whenModal(std::function<void(QWidget *)> fn, QWidget *notThis = nullptr) {
  auto *timer = new QTimer;
  auto *clock = new QElapsedTimer;
  clock->start();
  QPointer<QWidget> skip(notThis);
  QObject::connect(timer, &QTimer::timeout, [timer, clock, fn, skip] {
    QWidget *w = QApplication::activeModalWidget();
    if (w && w != skip && w->isVisible()) {
      timer->stop();
      timer->deleteLater();
      delete clock;
      fn(w);
    } else if (clock->elapsed() > orvatest::kHangMs) {
      timer->stop();
      timer->deleteLater();
      delete clock;
      ADD_FAILURE() << "no modal dialog appeared";
    }
  });
  timer->start(5);
}

// Sends a mouse event with exactly the given buttons held.
inline void mouse(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held) {
  QMouseEvent e(type, pos, w->mapToGlobal(pos), button, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// Waits (processing events) until pred holds or ms passed; returns pred(). Only a wait that
// shows something does NOT happen passes a short ms of its own.
inline bool waitFor(std::function<bool()> pred, int ms = orvatest::kHangMs) {
  QElapsedTimer clock;
  clock.start();
  while (!pred() && clock.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return pred();
}

// Waits (processing events) until done() holds while the work moves on: gives up only when
// moved() has not changed for idleMs (the work hangs), so a busy machine may stretch the
// whole as far as it likes. Returns done().
inline bool waitWhileMoving(std::function<bool()> done, std::function<qint64()> moved, int idleMs = orvatest::kHangMs) {
  qint64 last = moved();
  QElapsedTimer idle;
  idle.start();
  while (!done()) {
    const qint64 now = moved();
    if (now != last) {
      last = now;
      idle.restart();
    } else if (idle.elapsed() > idleMs) {
      break;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return done();
}

// The GUI thread's watchdog: a timer that ticks every 5 ms on the GUI thread and notes the
// longest time between two ticks, i.e. the longest time the event loop (or a nested one)
// did not run. A step done directly by the test counts too: read the figure right after it.
// The figure is for the log: a busy machine stretches it, so no test bounds it by a fixed
// number (a test checks the structure instead, e.g. devicecalls.h, slicedBuild::watchSlices).
class guiWatchdog : public QObject {
 public:
  guiWatchdog() {
    m_timer.setInterval(5);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
  }
  // Starts (again) from now.
  void start() {
    m_clock.start();
    m_last = 0;
    m_longest = 0;
    m_timer.start();
  }
  // The longest stall since start(), in ms, including the time since the last tick.
  qint64 longestStallMs() {
    tick();
    return m_longest;
  }

 private:
  void tick() {
    const qint64 now = m_clock.elapsed();
    m_longest = std::max(m_longest, now - m_last);
    m_last = now;
  }
  QTimer m_timer;
  QElapsedTimer m_clock;
  qint64 m_last = 0, m_longest = 0;
};

}  // namespace apptest
