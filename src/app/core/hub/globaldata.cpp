/*
 * Counts the users of device handles and loads the library account once. The constructor publishes
 * the object as m_data, and the destructor clears it only while it still points to this object.
 */
#include "core/hub/globaldata.h"

#include <QEventLoop>
#include <QTimer>

#include "core/startup/appsettings.h"
#include "orva/device_api.h"

globalData *globalData::m_data = nullptr;

globalData::globalData(QObject *parent) : QObject(parent) { m_data = this; }

globalData::~globalData() {
  if (m_loaded) {
    // Uninitialised only when loadData has run.
    COrvaLIB_OrvaVideoUnInit();
    m_loaded = false;
  }
  if (m_data == this) m_data = nullptr;
}

void globalData::appendLock(void *handle) {
  auto it = m_handleMap.find(handle);
  // A new handle enters with count 0 and becomes 1 just below.
  if (it == m_handleMap.end()) it = m_handleMap.insert(handle, handleLocker{false, handle, 0});
  it->count += 1;
}

void globalData::removeLock(void *handle) {
  auto it = m_handleMap.find(handle);
  // Releasing a handle that is not counted does nothing.
  if (it == m_handleMap.end()) return;
  if (it->count > 1) {
    it->count -= 1;
    return;
  }
  // The last user erases the entry and signals it; removehandle waits on that signal.
  m_handleMap.erase(it);
  emit handleReleased(handle);
}

bool globalData::removehandle(void *handle, int timeoutMs) {
  // A handle with no users returns at once.
  if (!m_handleMap.contains(handle)) return true;
  // The counts change on this thread only, so the wait runs its events until the last
  // user lets go, or the bound.
  QEventLoop loop;
  QTimer bound;
  bound.setSingleShot(true);
  connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
  connect(this, &globalData::handleReleased, &loop, [&loop, handle](void *released) {
    if (released == handle) loop.quit();
  });
  // A negative timeout becomes 0, so the loop quits on its next pass. No release can slip in
  // between the check above and exec(), since counts change on this thread only.
  bound.start(qMax(0, timeoutMs));
  loop.exec();
  // Read from the map, so after a timeout this is false while the handle is still counted.
  return !m_handleMap.contains(handle);
}

bool globalData::loadData() {
  if (m_loaded) return true;
  QString name, password;
  {
    appSettings settings;
    // Without a stored name, an empty name and an empty password are handed over.
    if (settings.contains(settingsKey::globalName)) {
      name = settings.value(settingsKey::globalName).toString();
      password = settings.value(settingsKey::globalPswd).toString();
    }
  }
  const QByteArray n = name.toUtf8();
  const QByteArray p = password.toUtf8();
  COrvaLIB_OrvaVideo_SetAccount(n.constData(), p.constData());
  m_loaded = true;
  return true;
}
