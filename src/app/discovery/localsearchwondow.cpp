#include "discovery/localsearchwondow.h"

#include <QPushButton>
#include <QVBoxLayout>

localSearchWondow::localSearchWondow(camsData *data, QWidget *parent) : QFrame(parent), m_data(data) {
  setObjectName(QStringLiteral("localSearchWondow"));
  auto *layout = new QVBoxLayout(this);
  auto *backButton = new QPushButton(QIcon(QStringLiteral(":/images/42_32.png")), tr("Return"), this);
  backButton->setObjectName(QStringLiteral("pushButton_back"));
  connect(backButton, &QPushButton::clicked, this, &localSearchWondow::back);
  layout->addWidget(backButton, 0, Qt::AlignLeft);
  layout->addStretch();
}
