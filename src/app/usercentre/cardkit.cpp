/*
 * Helpers for cards: escaping outside text, drawing a device picture, eliding label text and
 * showing positioned tool tips. setElidedText keeps the whole text in the label's fullText
 * property, and an event filter on each label rebuilds the shown text from it on every resize or
 * font change.
 */
#include "usercentre/cardkit.h"
#include "core/kit/plaintext.h"

#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <QToolTip>
#include <QVariant>

#include "core/hub/orvadevice.h"

namespace cardkit {

QString boxText(const QString &text) { return plaintext::box(text); }

bool showDevicePicture(QLabel *label, const orvaDevice *device) {
  if (!label || !device || device->m_image.isNull()) return false;
  // The image is stretched to the label's current size, ignoring its aspect ratio; a later resize
  // does not redraw it.
  label->setPixmap(QPixmap::fromImage(device->m_image.scaled(label->size(), Qt::IgnoreAspectRatio)));
  return true;
}

namespace {
void elideNow(QLabel *label) {
  const QString full = label->property("fullText").toString();
  const int width = label->contentsRect().width();
  // A width of zero or less, as before the first layout, shows the full text uncut.
  label->setText(width > 0 ? label->fontMetrics().elidedText(full, Qt::ElideRight, width) : full);
}

// Re-cuts the text of the labels it watches when they are resized.
class elideFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::Resize || event->type() == QEvent::FontChange)
      if (auto *label = qobject_cast<QLabel *>(watched)) elideNow(label);
    // Returning false lets the label handle the event as usual.
    return false;
  }
};
}  // namespace

void setElidedText(QLabel *label, const QString &text) {
  if (!label) return;
  label->setTextFormat(Qt::PlainText);
  // The label may shrink below its text; the card's layout, not the text, sets its width.
  label->setMinimumWidth(1);
  label->setSizePolicy(QSizePolicy::Ignored, label->sizePolicy().verticalPolicy());
  // An invalid fullText marks a label not yet set up, so the filter is installed only once; as a
  // child of the label, it is deleted with it.
  if (!label->property("fullText").isValid()) label->installEventFilter(new elideFilter(label));
  label->setProperty("fullText", text);
  elideNow(label);
}

// pos is mapped to screen coordinates because QToolTip::showText takes global positions.
void tip(QWidget *at, const QPoint &pos, const QString &text) { QToolTip::showText(at->mapToGlobal(pos), text, at); }

}  // namespace cardkit
