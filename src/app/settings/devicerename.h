// What the two device settings dialogs share: asking for and applying a new display name,
// and closing what is open above a dialog when its device session drops.
#pragma once

#include <QString>

class QWidget;
class orvaDevice;

// Asks for the device's new display name over `parent`, starting from `current`. An empty
// answer is refused ("Name can not be empty!") and asked again. False when cancelled.
// GUI thread.
bool askDeviceName(QWidget *parent, const QString &current, QString *name);

// Applies a new display name: a LAN device keeps it in "info.text" of its device folder
// (the folder is made when missing), an account device by the cloud command on a worker
// behind the busy overlay over `parent`. On success the device announces the name
// (updateLikeName); on failure "Failed to set device name" is shown and the name stays.
// Nothing is shown when the wait was ended early. GUI thread.
bool renameDevice(orvaDevice *device, const QString &name, QWidget *parent);

// Writes the LAN name file (one QDataStream QString) in the device folder `folder`; false when the
// folder cannot be made or the file not written.
bool writeLocalName(const QString &folder, const QString &name);

// Closes the modal windows above `self` (busy dialogs, page dialogs, message boxes), at most
// `bound` of them; one that stays open after close() is hidden. Returns how many went.
int closeModalsAbove(QWidget *self, int bound = 16);
