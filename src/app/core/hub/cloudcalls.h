// One-call worker threads for the cloud account commands the windows make. Each holds its
// own copy of its texts (UTF-8), waits (bounded) for the service-address search to be over,
// makes its one call and keeps the result; the GUI thread reads `result` only after the
// thread finished (runCloudCall, core/kit/waiting.h). A destructor waits for a thread that
// still runs.
#pragma once

#include <QByteArray>
#include <QString>
#include <QThread>

#include "orva/cloud.h"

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

class COrvaUserReg_Multi_Thread : public cloudCallThread {
 public:
  COrvaUserReg_Multi_Thread(const QString &user, const QString &password, int type, const QString &coreCode,
                            QObject *parent);

 protected:
  int call() override;

 private:
  QByteArray m_user, m_password, m_coreCode;
  int m_type;
};

class COrvaUserRegCheck_Multi_Thread : public cloudCallThread {
 public:
  COrvaUserRegCheck_Multi_Thread(const QString &user, const QString &code, QObject *parent);

 protected:
  int call() override;

 private:
  QByteArray m_user, m_code;
};

class COrvaUserForgetPwd_Multi_Thread : public cloudCallThread {
 public:
  COrvaUserForgetPwd_Multi_Thread(const QString &user, QObject *parent);

 protected:
  int call() override;

 private:
  QByteArray m_user;
};

class COrvaUserForgetPwdCheck_Multi_Thread : public cloudCallThread {
 public:
  COrvaUserForgetPwdCheck_Multi_Thread(const QString &user, const QString &code, const QString &newPassword,
                                       QObject *parent);

 protected:
  int call() override;

 private:
  QByteArray m_user, m_code, m_password;
};

class COrvaUserDevAdd_Multi_Thread : public cloudCallThread {
 public:
  COrvaUserDevAdd_Multi_Thread(const QString &deviceId, const QString &likeName, QObject *parent);

 protected:
  int call() override;

 private:
  QByteArray m_id, m_name;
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

// Collect (like 1) or uncollect (0) a device.
class COrvaUserSetLike_Multi_Thread : public cloudCallThread {
 public:
  COrvaUserSetLike_Multi_Thread(const QString &deviceId, int like, QObject *parent);

 protected:
  int call() override;

 private:
  QByteArray m_id;
  int m_like;
};

// Share a device with a user ("xxxx": the public square): action 1 share, 2 stop.
class COrvaUserDevShare_Multi_Thread : public cloudCallThread {
 public:
  COrvaUserDevShare_Multi_Thread(const QString &deviceId, const QString &user, int action, QObject *parent);

 protected:
  int call() override;

 private:
  QByteArray m_id, m_user;
  int m_action;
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
