// The application singleton that counts the users of each device connection handle: the
// creator of a stream-call worker registers the handle before the start (appendLock) and the
// worker lets it go in its destructor (removeLock); a device worker made with its handle
// (deviceCallThread) does both itself, from construction to destruction, and so do the
// pan/tilt queue and the SD-card replay. GUI thread only.
#pragma once

#include <QMap>
#include <QObject>

struct handleLocker {
  bool flag = false;
  void *handle = nullptr;
  int count = 0;
};

class globalData : public QObject {
  Q_OBJECT
 public:
  explicit globalData(QObject *parent = nullptr);
  ~globalData() override;

  void appendLock(void *handle);
  void removeLock(void *handle);
  // Returns once the handle has no users, or after `timeoutMs` (false then).
  bool removehandle(void *handle, int timeoutMs = 10000);
  // Hands the stored account to the device library's push service, once.
  bool loadData();

  int useCount(void *handle) const { return m_handleMap.value(handle).count; }
  bool hasHandle(void *handle) const { return m_handleMap.contains(handle); }
  // Handles counted now (none once every holder let go).
  int handleCount() const { return m_handleMap.size(); }

  static globalData *m_data;

 signals:
  // The last user of a handle let it go.
  void handleReleased(void *handle);

 private:
  bool m_loaded = false;
  QMap<void *, handleLocker> m_handleMap;
};
