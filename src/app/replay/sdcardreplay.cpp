#include "replay/sdcardreplay.h"

#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

#include "device/orvadevice.h"

SDCardReplay::SDCardReplay(orvaDevice *device, const QDate &day, QWidget *parent) : myBaseDialog(parent) {
  setObjectName(QStringLiteral("SDCardReplay"));
  setTitle(tr("SD card replay"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 50, 20, 20);
  auto *text = new QLabel(tr("The SD card recordings of \"%1\" on %2 are not shown in this version.")
                              .arg(device ? device->m_likeName : QString(), QLocale().toString(day, QLocale::ShortFormat)),
                          this);
  text->setObjectName(QStringLiteral("label_text"));
  text->setTextFormat(Qt::PlainText);
  text->setWordWrap(true);
  layout->addWidget(text, 0, Qt::AlignCenter);
}
