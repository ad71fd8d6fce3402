#include "messages/msgboxshow.h"

#include <QLabel>
#include <QVBoxLayout>

msgboxshow::msgboxshow(QWidget *parent) : myBaseDialog(parent) {
  setObjectName(QStringLiteral("msgboxshow"));
  setTitle(tr("Message Center"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 50, 20, 20);
  auto *text = new QLabel(tr("Alarm and system messages are not shown in this version."), this);
  text->setObjectName(QStringLiteral("label_text"));
  text->setWordWrap(true);
  layout->addWidget(text);
  resize(460, 200);
}
