#include "library/videomanage.h"

#include <QLabel>
#include <QVBoxLayout>

#include "core/hub/camsdata.h"

videoManage::videoManage(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("videoManage"));
  auto *layout = new QVBoxLayout(this);
  auto *folder = new QLabel(this);
  folder->setObjectName(QStringLiteral("label_folder"));
  folder->setTextFormat(Qt::PlainText);
  folder->setWordWrap(true);
  if (camsData *hub = camsData::m_currentData) folder->setText(tr("Folder: %1").arg(hub->getVideoPath()));
  layout->addWidget(folder);
  layout->addStretch();
}
