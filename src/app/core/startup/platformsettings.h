// The platform library's settings, owned by the program's settings store.
//
// The store keeps them in its group "platform" under the library's own key names
// ("platform/conn.body_key", ...; the list is platformSettings::keys()). At start-up, before
// anything starts the library, apply() hands every one the store holds to the library with
// orva_config(). A key the store does not hold keeps the library's value: an ORVA_<KEY>
// environment variable (tests, the simulated world) or the compiled default of
// orva/config_keys.h.
//
// Two are always handed over: "logtail.enable" ("1" runs the log-tail server; "0", the
// default, keeps it off) and "logtail.challenge", the log-tail secret, which is made once per
// installation from the system's secure random source and kept in the owner-only store, so
// no other local user can work out the answer to the server's challenge.
#pragma once

#include <QString>
#include <QStringList>

class appSettings;

namespace platformSettings {

// The library keys the store may hold, in the order they are handed over.
const QStringList &keys();
// The store's key of a library key: "platform/<key>".
QString storeKey(const QString &libraryKey);
// The log-tail secret of this installation, made and stored on first use.
QString logTailSecret(appSettings &store);
// Hands the store's settings to the library; returns the keys handed over. GUI thread, once,
// before the library starts (camsData, the device library).
QStringList apply(appSettings &store);

}  // namespace platformSettings
