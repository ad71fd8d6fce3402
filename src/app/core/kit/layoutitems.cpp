/*
 * Items are taken from the front, so the last `keep` items stay where they are.
 */
#include "core/kit/layoutitems.h"

#include <QLayout>
#include <QWidget>

void removeLayoutItems(QLayout *layout, int keep) {
  while (layout->count() > keep) {
    QLayoutItem *item = layout->takeAt(0);
    if (QWidget *w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
}
