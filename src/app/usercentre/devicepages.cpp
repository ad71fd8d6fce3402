/*
 * Builds a plain device page that lists each device as its nickname and id in one plain-text
 * label. On first show it schedules load, which runs one local pager page by page through
 * runBlocking. It stops when runBlocking reports false, when the cloud's total is reached or after
 * 20 pages, then shows the names or "No device".
 */
#include "usercentre/devicepages.h"

#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "core/kit/waiting.h"
#include "usercentre/getdevicelistthread.h"

deviceListPageStandIn::deviceListPageStandIn(int getType, QWidget *parent) : QWidget(parent), m_getType(getType) {
  auto *layout = new QVBoxLayout(this);
  m_list = new QLabel(this);
  m_list->setObjectName(QStringLiteral("label_devices"));
  m_list->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_list->setTextFormat(Qt::PlainText);
  m_list->setStyleSheet(QStringLiteral("color:#606060;font:100 13pt;"));
  layout->addWidget(m_list, 1);
}

void deviceListPageStandIn::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  if (m_loaded) return;
  m_loaded = true;
  QTimer::singleShot(0, this, &deviceListPageStandIn::load);
}

void deviceListPageStandIn::load() {
  // The pager lives on the stack; its destructor waits for the thread before load returns.
  getDeviceListThread pages(m_getType, this);
  // Every page, at most 20 of them.
  for (int i = 0; i < 20; ++i) {
    if (!runBlocking(&pages, this)) break;
    for (const DevInf &r : qAsConst(pages.devList))
      m_names << QStringLiteral("%1  (%2)").arg(QString::fromUtf8(r.like_name, int(qstrnlen(r.like_name, sizeof r.like_name))),
                                                QString::fromUtf8(r.device_id, int(qstrnlen(r.device_id, sizeof r.device_id))));
    pages.clearList();
    if (pages.loadedCount >= pages.totalCount) break;
  }
  m_list->setText(m_names.isEmpty() ? tr("No device") : m_names.join(QLatin1Char('\n')));
}
