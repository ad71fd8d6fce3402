// The LAN search page of the main window: one card per device the LAN search found, with
// the cloud's online and added state, and the request to add a card's device by id.
//
// The search and the state look-ups run on workers; the page keeps its event loop and its
// buttons meanwhile (the overlay is shown, not waited in). Leaving the page during a search
// never waits for it: running workers are handed over to delete themselves when done.
#pragma once

#include <QFrame>
#include <QMap>
#include <QPointer>
#include <QString>

#include "core/kit/slicedbuild.h"

class QBoxLayout;
class camsData;
class loadingWidget;
class localSearchResultWidget;
class localSearchThread;

namespace Ui {
class localSearchWondow;
}

class localSearchWondow : public QFrame {
  Q_OBJECT
 public:
  localSearchWondow(camsData *data, QWidget *parent);
  ~localSearchWondow() override;

  // For tests: the cards by device id, the search worker, whether a search is shown.
  const QMap<QString, localSearchResultWidget *> &rows() const { return m_rows; }
  localSearchThread *searchThread() const { return m_thread; }
  bool isSearching() const { return m_loading != nullptr; }
  // The rows of the last search are still being made (a slice at a time).
  bool isBuilding() const { return m_build && !m_build->isDone(); }
  // State look-ups finished since construction.
  int stateResults() const { return m_stateResults; }
  Ui::localSearchWondow *form() const { return ui; }

 signals:
  void back();
  void needAdd(const QString &deviceId);

 private slots:
  void localSearch();
  void onSearchFinished();
  void onStateFinished();
  void onNeedAdd();

 protected:
  void resizeEvent(QResizeEvent *event) override;

 private:
  Ui::localSearchWondow *ui;
  camsData *m_data;
  QBoxLayout *m_layout = nullptr;
  QMap<QString, localSearchResultWidget *> m_rows;
  localSearchThread *m_thread;
  loadingWidget *m_loading = nullptr;
  QPointer<slicedBuild> m_build;
  int m_stateResults = 0;
};
