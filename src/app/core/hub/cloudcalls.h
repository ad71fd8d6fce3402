// One-call worker threads for the cloud account commands the windows make. Each holds its
// own copy of its texts (UTF-8), waits (bounded) for the service-address search to be over,
// makes its one call and keeps the result; the GUI thread reads `result` only after the
// thread finished (runCloudCall, core/kit/waiting.h). A destructor waits for a thread that
// still runs.
#pragma once

#include <QByteArray>
#include <QString>
#include <QThread>
#include <memory>

#include "core/kit/waiting.h"
#include "orva/cloud.h"

class QWidget;

// True once the service-address search is over (waited for, bounded); a command sent
// before it would go to no server. Worker threads only.
bool cloudAddressesReady();

// The base of the workers named after one cloud command (COrvaUserReg_Multi_Thread runs
// COrvaUserReg). They have no constructor of their own: the creator makes one with its
// parent and fills the public fields, in the command's order (texts as UTF-8 copies the
// worker owns, so one let go early reads nothing of its creator's); `result` comes last,
// -1 until the call returned. run() makes the call once the addresses are known (else
// result stays -1). Secrets are wiped when the worker is deleted. The destructor waits.
class cloudCommandThread : public QThread {
 public:
  using QThread::QThread;
  ~cloudCommandThread() override;

 protected:
  void run() final;
  virtual void call() = 0;
};

// Waits for a cloud command worker made with new behind the busy overlay over
// `overlayParent`, deletes it and returns its result. When the wait ended first, the
// worker is let go (it deletes itself once its call returned) and -1 is returned.
template <class Worker>
int runCloudCallAndDelete(Worker *worker, QWidget *overlayParent) {
  if (!runBlocking(worker, overlayParent)) {
    releaseWhenDone(worker);
    return -1;
  }
  const int result = worker->result;
  delete worker;
  return result;
}

// User type 1: e-mail address, 2: phone number. The password is wiped when deleted.
class COrvaUserReg_Multi_Thread : public cloudCommandThread {
 public:
  using cloudCommandThread::cloudCommandThread;
  ~COrvaUserReg_Multi_Thread() override;
  QByteArray m_user;
  QByteArray m_password;
  int m_type = 0;
  QByteArray m_coreCode;
  int result = -1;

 protected:
  void call() override;
};

class COrvaUserRegCheck_Multi_Thread : public cloudCommandThread {
 public:
  using cloudCommandThread::cloudCommandThread;
  QByteArray m_user;
  QByteArray m_code;
  int result = -1;

 protected:
  void call() override;
};

class COrvaUserForgetPwd_Multi_Thread : public cloudCommandThread {
 public:
  using cloudCommandThread::cloudCommandThread;
  QByteArray m_user;
  int result = -1;

 protected:
  void call() override;
};

// The new password is wiped when deleted.
class COrvaUserForgetPwdCheck_Multi_Thread : public cloudCommandThread {
 public:
  using cloudCommandThread::cloudCommandThread;
  ~COrvaUserForgetPwdCheck_Multi_Thread() override;
  QByteArray m_user;
  QByteArray m_code;
  QByteArray m_password;
  int result = -1;

 protected:
  void call() override;
};

class COrvaUserDevAdd_Multi_Thread : public cloudCommandThread {
 public:
  using cloudCommandThread::cloudCommandThread;
  QByteArray m_id;
  QByteArray m_name;
  int result = -1;

 protected:
  void call() override;
};

// Collect (like 1) or uncollect (0) a device.
class COrvaUserSetLike_Multi_Thread : public cloudCommandThread {
 public:
  using cloudCommandThread::cloudCommandThread;
  QByteArray m_id;
  int m_like = 0;
  int result = -1;

 protected:
  void call() override;
};

// Share a device with a user ("xxxx": the public square): action 1 share, 2 stop.
class COrvaUserDevShare_Multi_Thread : public cloudCommandThread {
 public:
  using cloudCommandThread::cloudCommandThread;
  QByteArray m_id;
  QByteArray m_user;
  int m_action = 0;
  int result = -1;

 protected:
  void call() override;
};

// A new name for one of the account's devices.
class COrvaUserDevEdit_Multi_Thread : public cloudCommandThread {
 public:
  using cloudCommandThread::cloudCommandThread;
  QByteArray m_id;
  QByteArray m_name;
  int result = -1;

 protected:
  void call() override;
};

// The cloud alarm-storage period code of a device; the call gets the worker's own code.
class COrvaRecordSet_Multi_Thread : public cloudCommandThread {
 public:
  using cloudCommandThread::cloudCommandThread;
  QByteArray m_id;
  int m_code = 0;
  int result = -1;

 protected:
  void call() override;
};

// One device's recipients into *m_list, a slot of the creator's on the heap that outlives
// the worker (runCloudListCall); the creator frees the list with COrvaFreeUserDevShareList.
class COrvaUserDevShareList_Multi_Thread : public cloudCommandThread {
 public:
  using cloudCommandThread::cloudCommandThread;
  QByteArray m_id;
  ShareUserList **m_list = nullptr;
  int result = -1;

 protected:
  void call() override;
};

// runCloudCallAndDelete for the share-list worker: *slot holds the list it got (null on
// failure). When the wait ended first, the worker takes the slot along and frees it, with
// any list it still gets, once it is gone; slot is left empty and -1 returned.
int runCloudListCall(COrvaUserDevShareList_Multi_Thread *worker, QWidget *overlayParent,
                     std::unique_ptr<ShareUserList *> &slot);

// The base of the other account workers, made with their values: run() as above, then the
// code call() returned in result.
class cloudCallThread : public QThread {
  Q_OBJECT
 public:
  explicit cloudCallThread(QObject *parent);
  ~cloudCallThread() override;
  int result = -1;

 protected:
  void run() final;
  virtual int call() = 0;
};

class COrvaUserSetLikeName_Multi_Thread : public cloudCallThread {
  Q_OBJECT
 public:
  COrvaUserSetLikeName_Multi_Thread(const QString &likeName, QObject *parent);

 protected:
  int call() override;

 private:
  QByteArray m_text;
};

class COrvaUserSetSign_Multi_Thread : public cloudCallThread {
  Q_OBJECT
 public:
  COrvaUserSetSign_Multi_Thread(const QString &sign, QObject *parent);

 protected:
  int call() override;

 private:
  QByteArray m_text;
};

class COrvaUserEdit_Multi_Thread : public cloudCallThread {
  Q_OBJECT
 public:
  COrvaUserEdit_Multi_Thread(const QString &userId, const QString &newPassword, QObject *parent);

 protected:
  int call() override;

 private:
  QByteArray m_userId, m_password;
};

class COrvaUserInfo_Multi_Thread : public cloudCallThread {
  Q_OBJECT
 public:
  COrvaUserInfo_Multi_Thread(const QString &user, QObject *parent);
  UserInf info{};

 protected:
  int call() override;

 private:
  QByteArray m_user;
};

// Unbind one of the account's own devices.
class COrvaUserDevDel_Multi_Thread : public cloudCallThread {
  Q_OBJECT
 public:
  COrvaUserDevDel_Multi_Thread(const QString &deviceId, QObject *parent);

 protected:
  int call() override;

 private:
  QByteArray m_id;
};

// Remove a device another account shared to this one.
class COrvaUserDevShareDel_Multi_Thread : public cloudCallThread {
  Q_OBJECT
 public:
  COrvaUserDevShareDel_Multi_Thread(const QString &deviceId, QObject *parent);

 protected:
  int call() override;

 private:
  QByteArray m_id;
};

// The cloud library's last session code (COrvaGetType); needs no service address.
class COrvaSessionState_Multi_Thread : public QThread {
  Q_OBJECT
 public:
  explicit COrvaSessionState_Multi_Thread(QObject *parent);
  ~COrvaSessionState_Multi_Thread() override;
  int result = 0;

 protected:
  void run() override;
};
