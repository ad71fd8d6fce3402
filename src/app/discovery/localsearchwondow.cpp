#include "discovery/localsearchwondow.h"

#include <QBoxLayout>
#include <QScrollBar>
#include <QTimer>

#include "core/hub/camsdata.h"
#include "core/kit/layoutitems.h"
#include "core/kit/loadingwidget.h"
#include "core/kit/slicedbuild.h"
#include "core/kit/waiting.h"
#include "discovery/getdevicestatethread.h"
#include "discovery/localsearchresultwidget.h"
#include "discovery/localsearchthread.h"
#include "discovery/searchcards.h"
#include "ui_localsearchwondow.h"

localSearchWondow::localSearchWondow(camsData *data, QWidget *parent)
    : QFrame(parent), ui(new Ui::localSearchWondow), m_data(data) {
  ui->setupUi(this);
  connect(ui->toolButton, &QToolButton::clicked, this, &localSearchWondow::back);
  QTimer::singleShot(0, this, &localSearchWondow::localSearch);
  connect(ui->toolButton_2, &QToolButton::clicked, this, &localSearchWondow::localSearch);
  m_thread = new localSearchThread(this);
  connect(m_thread, &QThread::finished, this, &localSearchWondow::onSearchFinished);
}

localSearchWondow::~localSearchWondow() {
  // Workers still running delete themselves once done, so nobody waits for them here.
  for (getDeviceStateThread *t : findChildren<getDeviceStateThread *>(QString(), Qt::FindDirectChildrenOnly))
    releaseWhenDone(t, this);
  releaseWhenDone(m_thread, this);
  delete ui;
}

void localSearchWondow::localSearch() { discovery::startSearch(m_thread, this, &m_loading); }

void localSearchWondow::onSearchFinished() {
  if (m_layout) {
    removeLayoutItems(m_layout, 1);
    delete m_layout;
    m_layout = nullptr;
    m_rows.clear();
  }
  // The new rows are seen from the first, whatever the bar showed of the last search.
  ui->scrollArea->verticalScrollBar()->setValue(0);
  m_layout = new QBoxLayout(QBoxLayout::TopToBottom, ui->scrollAreaWidgetContents);
  m_layout->setContentsMargins(0, 0, 0, 0);
  m_layout->setSpacing(10);
  m_layout->addStretch();
  // The worker keeps one record per id. A LAN may answer with up to a thousand devices:
  // their rows are made a slice at a time, and their states are asked for once all are up.
  const QList<deviceInfo> results = m_thread->results;
  QStringList ids;
  for (const deviceInfo &d : results) ids.append(d.deviceId);
  discovery::buildCards(
      results, &m_rows,
      [this](const QString &id) {
        auto *row = new localSearchResultWidget(id, ui->scrollAreaWidgetContents);
        connect(row, &localSearchResultWidget::needAdd, this, &localSearchWondow::onNeedAdd);
        m_layout->insertWidget(m_layout->count() - 1, row);
        return row;
      },
      [this, ids] {
        if (m_data && m_data->isLogined() && !ids.isEmpty()) {
          auto *state = new getDeviceStateThread(ids, this);
          connect(state, &QThread::finished, this, &localSearchWondow::onStateFinished);
          state->start(QThread::InheritPriority);
        }
      },
      &m_build, &m_loading, this);
}

void localSearchWondow::onStateFinished() {
  auto *state = qobject_cast<getDeviceStateThread *>(sender());
  if (!state) return;
  if (state->m_ok) discovery::applyStates(state->records(), m_rows);
  ++m_stateResults;
  state->deleteLater();
}

void localSearchWondow::onNeedAdd() {
  if (auto *row = qobject_cast<localSearchResultWidget *>(sender())) emit needAdd(row->m_deviceId);
}

void localSearchWondow::resizeEvent(QResizeEvent *event) {
  QFrame::resizeEvent(event);
  if (m_loading) m_loading->setGeometry(contentsRect());
}
