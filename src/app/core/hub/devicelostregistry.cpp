#include "core/hub/devicelostregistry.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include "core/hub/orvadevice.h"

namespace {
struct registry {
  QMutex mutex;
  QHash<quintptr, orvaDevice *> devices;  // guarded by mutex
  quintptr next = 1;                      // guarded by mutex
};
registry &theRegistry() {
  static registry *r = new registry;  // used by library threads until the process ends
  return *r;
}
}  // namespace

namespace deviceLostRegistry {

quintptr add(orvaDevice *device) {
  registry &r = theRegistry();
  QMutexLocker lock(&r.mutex);
  const quintptr key = r.next++;
  r.devices.insert(key, device);
  return key;
}

void remove(quintptr key) {
  registry &r = theRegistry();
  QMutexLocker lock(&r.mutex);
  r.devices.remove(key);
}

void reportLost(quintptr key) {
  registry &r = theRegistry();
  // The emission happens under the lock: the device cannot go meanwhile (its destructor
  // takes the same lock first), and its receivers are queued, so nothing runs here.
  QMutexLocker lock(&r.mutex);
  if (orvaDevice *d = r.devices.value(key)) emit d->LostOrFound(false);
}

}  // namespace deviceLostRegistry
