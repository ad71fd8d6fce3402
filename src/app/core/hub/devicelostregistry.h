// The devices the session library may report as lost, by a key that is never reused: the
// library gets the key as its user pointer, so a report that comes after the device went
// (the session is cleaned later, on the logout thread) finds nothing instead of freed
// memory. Any thread.
#pragma once

#include <QtGlobal>

class orvaDevice;

namespace deviceLostRegistry {
// Registers a device; the key to hand the library.
quintptr add(orvaDevice *device);
// Forgets the key; a report running at the same time has finished when this returns.
void remove(quintptr key);
// Emits LostOrFound(false) on the device of the key, when it is still registered.
void reportLost(quintptr key);
}  // namespace deviceLostRegistry
