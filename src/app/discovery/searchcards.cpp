/*
 * Holds the search steps that the LAN page and the add dialog share. startSearch starts the worker
 * and adds one busy overlay. Once the worker has finished, buildCards replaces any earlier slice
 * build with one that makes a card per new id, then removes the overlay.
 */
#include "discovery/searchcards.h"

#include <QThread>
#include <QWidget>

#include "core/kit/loadingwidget.h"
#include "core/kit/slicedbuild.h"
#include "discovery/localsearchresultwidget.h"
#include "discovery/localsearchthread.h"

namespace discovery {

void startSearch(QThread *search, QWidget *host, loadingWidget **overlay) {
  // A second request during a search neither restarts the search nor stacks a second overlay.
  if (search->isRunning()) return;
  search->start(QThread::InheritPriority);
  if (!*overlay) {
    *overlay = new loadingWidget(host);
    (*overlay)->setGeometry(host->contentsRect());
    (*overlay)->show();
  }
}

void buildCards(const QList<deviceInfo> &results, QMap<QString, localSearchResultWidget *> *cards,
                std::function<localSearchResultWidget *(const QString &id)> make, std::function<void()> allUp,
                QPointer<slicedBuild> *build, loadingWidget **overlay, QObject *owner) {
  // Deleting the earlier build stops it making cards from old results; the QPointer is null once
  // that build is gone, and deleting null does nothing.
  delete *build;
  *build = new slicedBuild(
      results.size(),
      [results, cards, make](int i) {
        const QString &id = results.at(i).deviceId;
        // A repeated id gets no second card; results is copied into the lambda, so it stays valid
        // after the caller returns.
        if (cards->contains(id)) return;
        localSearchResultWidget *card = make(id);
        cards->insert(id, card);
        card->show();  // polished within the slice, not all at once by the layout
      },
      owner);
  QObject::connect(*build, &slicedBuild::finished, owner, std::move(allUp));
  delete *overlay;
  *overlay = nullptr;
  (*build)->start();
}

}  // namespace discovery
