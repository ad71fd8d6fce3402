#include "replay/cloudreplay.h"

#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

#include "device/orvadevice.h"

cloudReplay::cloudReplay(orvaDevice *device, const QDate &day, QWidget *parent) : myBaseDialog(parent) {
  setObjectName(QStringLiteral("cloudReplay"));
  setTitle(tr("Cloud replay"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 50, 20, 20);
  auto *text = new QLabel(tr("The cloud recordings of \"%1\" on %2 are not shown in this version.")
                              .arg(device ? device->m_likeName : QString(), QLocale().toString(day, QLocale::ShortFormat)),
                          this);
  text->setObjectName(QStringLiteral("label_text"));
  text->setTextFormat(Qt::PlainText);
  text->setWordWrap(true);
  layout->addWidget(text, 0, Qt::AlignCenter);
}
