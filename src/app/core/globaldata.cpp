/*
 * Owns the device library's video layer and counts the users of library handles. appendLock and
 * removeLock keep a count per handle, and removehandle waits for that count to run out. loadData
 * hands the stored account to the library once, and the destructor undoes it.
 */
#include "core/globaldata.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>

#include "core/appsettings.h"
#include "orva/device_api.h"

globalData *globalData::m_data = nullptr;

globalData::globalData(QObject *parent) : QObject(parent) { m_data = this; }

globalData::~globalData() {
  if (m_loaded) {
    COrvaLIB_OrvaVideoUnInit();
    m_loaded = false;
  }
  if (m_data == this) m_data = nullptr;
}

void globalData::appendLock(void *handle) {
  auto it = m_handleMap.find(handle);
  // A handle seen for the first time starts at 0 and is raised to 1 below.
  if (it == m_handleMap.end()) it = m_handleMap.insert(handle, handleLocker{false, handle, 0});
  it->count += 1;
}

void globalData::removeLock(void *handle) {
  auto it = m_handleMap.find(handle);
  if (it == m_handleMap.end()) return;
  // The last release removes the entry, which is what removehandle waits for. An unknown handle is
  // ignored.
  if (it->count <= 1)
    m_handleMap.erase(it);
  else
    it->count -= 1;
}

// Returns false when timeoutMs runs out while the handle is still counted. A negative timeout
// gives a deadline that never expires.
bool globalData::removehandle(void *handle, int timeoutMs) {
  // The counts change on this thread only, so the wait must let events run.
  QDeadlineTimer deadline(timeoutMs);
  while (m_handleMap.contains(handle)) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    QThread::msleep(10);
  }
  return true;
}

bool globalData::loadData() {
  if (m_loaded) return true;
  QString name, password;
  {
    appSettings settings;
    // Without a stored name both name and password stay empty, and the library is given empty
    // strings.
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
