#include "library/picturemanage.h"

#include <QLabel>
#include <QVBoxLayout>

#include "core/hub/camsdata.h"

pictureManage::pictureManage(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pictureManage"));
  auto *layout = new QVBoxLayout(this);
  auto *folder = new QLabel(this);
  folder->setObjectName(QStringLiteral("label_folder"));
  folder->setTextFormat(Qt::PlainText);
  folder->setWordWrap(true);
  if (camsData *hub = camsData::m_currentData) folder->setText(tr("Folder: %1").arg(hub->getPicturePath()));
  layout->addWidget(folder);
  layout->addStretch();
}
