#include "core/kit/clicktip.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

namespace {

// Waits on the application for the release of the held button, then shows the tip (after
// the release itself was handled) and goes.
class tipOnRelease : public QObject {
 public:
  tipOnRelease(QWidget *w, const QPoint &at, const QString &text) : QObject(qApp), m_widget(w), m_at(at), m_text(text) {
    qApp->installEventFilter(this);
  }
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() != QEvent::MouseButtonRelease || m_done) return false;
    m_done = true;
    QTimer::singleShot(0, this, [this] {
      if (m_widget) QToolTip::showText(m_at, m_text, m_widget);
      deleteLater();
    });
    return false;
  }

 private:
  QPointer<QWidget> m_widget;
  QPoint m_at;
  QString m_text;
  bool m_done = false;
};

}  // namespace

void showTipAfterClick(QWidget *w, const QPoint &at, const QString &text) {
  if (!w) return;
  if (QGuiApplication::mouseButtons() == Qt::NoButton) {
    QToolTip::showText(at, text, w);
    return;
  }
  new tipOnRelease(w, at, text);
}
