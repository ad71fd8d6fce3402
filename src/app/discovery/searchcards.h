// What the LAN page and the add-device dialog share about a search and its cards. GUI
// thread.
#pragma once

#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <functional>

class QThread;
class QWidget;
class loadingWidget;
class localSearchResultWidget;
class slicedBuild;
struct deviceInfo;

namespace discovery {

// Starts `search` unless it runs, with the busy overlay over `host`, kept in *overlay
// (the caller drops it once the search ended).
void startSearch(QThread *search, QWidget *host, loadingWidget **overlay);

// The cards of a search's devices (one record per id): a LAN may answer with up to a
// thousand devices, so `make` makes and places each new id's card a slice at a time and
// `cards` keeps it; `allUp` runs once every card is up. The build replaces *build and
// starts; the overlay in *overlay goes.
void buildCards(const QList<deviceInfo> &results, QMap<QString, localSearchResultWidget *> *cards,
                std::function<localSearchResultWidget *(const QString &id)> make, std::function<void()> allUp,
                QPointer<slicedBuild> *build, loadingWidget **overlay, QObject *owner);

}  // namespace discovery
