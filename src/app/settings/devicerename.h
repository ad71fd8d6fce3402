// What the two device settings dialogs share: asking for and applying a new display name,
// and closing what is open above a dialog when its device session drops.
#pragma once

#include <QString>

class QWidget;
class orvaDevice;

// Asks for the device's new display name over `parent` ("Set Device Name"), starting from
// `current`. An empty answer is refused ("Name can not be empty!") and asked again. False
// when cancelled. GUI thread.
bool askDeviceName(QWidget *parent, const QString &current, QString *name);

// Applies a new display name: a LAN device keeps it in its local name file (localNameFile;
// the device's folder must exist), an account device by the cloud command on a worker
// behind the busy overlay over `parent`. On success the device announces the name
// (updateLikeName); on failure "Failed to set device name" is shown and the name stays.
// Nothing is shown when the wait was ended early. GUI thread.
bool renameDevice(orvaDevice *device, const QString &name, QWidget *parent);

// "<data folder>/Devices/<id>/info.text" of a LAN device (empty when the id makes no path).
QString localNameFile(const QString &deviceId);

// Writes the LAN name file `path` (one QDataStream QString, the owner's alone); false when
// its folder is missing or the file cannot be written.
bool writeLocalName(const QString &path, const QString &name);

// Closes the modal windows above `self` (busy dialogs, page dialogs, message boxes), at most
// `bound` of them; one that stays open after close() is hidden. Returns how many went.
int closeModalsAbove(QWidget *self, int bound = 16);
