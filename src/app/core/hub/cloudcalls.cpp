#include "core/hub/cloudcalls.h"

#include "core/hub/apptimeouts.h"
#include "core/hub/camsdata.h"
#include "core/kit/waiting.h"

cloudCallThread::cloudCallThread(QObject *parent) : QThread(parent) {}

cloudCallThread::~cloudCallThread() { wait(); }

void cloudCallThread::run() {
  // Without the service addresses every command would go nowhere.
  if (camsData *hub = camsData::m_currentData) {
    if (!hub->waitAddressReady(orva::app::addressWaitMs())) {
      result = -1;
      return;
    }
  }
  result = call();
}

int runCloudCall(cloudCallThread *thread, QWidget *overlayParent) {
  if (!runBlocking(thread, overlayParent)) return -1;
  return thread->result;
}

COrvaUserReg_Multi_Thread::COrvaUserReg_Multi_Thread(const QString &user, const QString &password, int type,
                                                     const QString &coreCode, QObject *parent)
    : cloudCallThread(parent),
      m_user(user.toUtf8()),
      m_password(password.toUtf8()),
      m_coreCode(coreCode.toUtf8()),
      m_type(type) {}
int COrvaUserReg_Multi_Thread::call() {
  return COrvaUserReg(m_user.constData(), m_password.constData(), m_type, m_coreCode.constData());
}

COrvaUserRegCheck_Multi_Thread::COrvaUserRegCheck_Multi_Thread(const QString &user, const QString &code,
                                                               QObject *parent)
    : cloudCallThread(parent), m_user(user.toUtf8()), m_code(code.toUtf8()) {}
int COrvaUserRegCheck_Multi_Thread::call() { return COrvaUserRegCheck(m_user.constData(), m_code.constData()); }

COrvaUserForgetPwd_Multi_Thread::COrvaUserForgetPwd_Multi_Thread(const QString &user, QObject *parent)
    : cloudCallThread(parent), m_user(user.toUtf8()) {}
int COrvaUserForgetPwd_Multi_Thread::call() { return COrvaUserForgetPwd(m_user.constData()); }

COrvaUserForgetPwdCheck_Multi_Thread::COrvaUserForgetPwdCheck_Multi_Thread(const QString &user, const QString &code,
                                                                           const QString &newPassword, QObject *parent)
    : cloudCallThread(parent), m_user(user.toUtf8()), m_code(code.toUtf8()), m_password(newPassword.toUtf8()) {}
int COrvaUserForgetPwdCheck_Multi_Thread::call() {
  return COrvaUserForgetPwdCheck(m_user.constData(), m_code.constData(), m_password.constData());
}

COrvaUserDevAdd_Multi_Thread::COrvaUserDevAdd_Multi_Thread(const QString &deviceId, const QString &likeName,
                                                           QObject *parent)
    : cloudCallThread(parent), m_id(deviceId.toUtf8()), m_name(likeName.toUtf8()) {}
int COrvaUserDevAdd_Multi_Thread::call() { return COrvaUserDevAdd(m_id.constData(), m_name.constData()); }

COrvaUserSetLikeName_Multi_Thread::COrvaUserSetLikeName_Multi_Thread(const QString &likeName, QObject *parent)
    : cloudCallThread(parent), m_text(likeName.toUtf8()) {}
int COrvaUserSetLikeName_Multi_Thread::call() { return COrvaUserSetLikeName(m_text.constData()); }

COrvaUserSetSign_Multi_Thread::COrvaUserSetSign_Multi_Thread(const QString &sign, QObject *parent)
    : cloudCallThread(parent), m_text(sign.toUtf8()) {}
int COrvaUserSetSign_Multi_Thread::call() { return COrvaUserSetSign(m_text.constData()); }

COrvaUserEdit_Multi_Thread::COrvaUserEdit_Multi_Thread(const QString &userId, const QString &newPassword,
                                                       QObject *parent)
    : cloudCallThread(parent), m_userId(userId.toUtf8()), m_password(newPassword.toUtf8()) {}
int COrvaUserEdit_Multi_Thread::call() { return COrvaUserEdit(m_userId.constData(), m_password.constData()); }

COrvaUserInfo_Multi_Thread::COrvaUserInfo_Multi_Thread(const QString &user, QObject *parent)
    : cloudCallThread(parent), m_user(user.toUtf8()) {}
int COrvaUserInfo_Multi_Thread::call() { return COrvaUserInfo(m_user.constData(), &info); }

COrvaUserSetLike_Multi_Thread::COrvaUserSetLike_Multi_Thread(const QString &deviceId, int like, QObject *parent)
    : cloudCallThread(parent), m_id(deviceId.toUtf8()), m_like(like) {}
int COrvaUserSetLike_Multi_Thread::call() { return COrvaUserSetLike(m_id.constData(), m_like); }

COrvaUserDevShare_Multi_Thread::COrvaUserDevShare_Multi_Thread(const QString &deviceId, const QString &user, int action,
                                                               QObject *parent)
    : cloudCallThread(parent), m_id(deviceId.toUtf8()), m_user(user.toUtf8()), m_action(action) {}
int COrvaUserDevShare_Multi_Thread::call() { return COrvaUserDevShare(m_id.constData(), m_user.constData(), m_action); }

COrvaUserDevDel_Multi_Thread::COrvaUserDevDel_Multi_Thread(const QString &deviceId, QObject *parent)
    : cloudCallThread(parent), m_id(deviceId.toUtf8()) {}
int COrvaUserDevDel_Multi_Thread::call() { return COrvaUserDevDel(m_id.constData()); }

COrvaUserDevShareDel_Multi_Thread::COrvaUserDevShareDel_Multi_Thread(const QString &deviceId, QObject *parent)
    : cloudCallThread(parent), m_id(deviceId.toUtf8()) {}
int COrvaUserDevShareDel_Multi_Thread::call() { return COrvaUserDevShareDel(m_id.constData()); }

COrvaSessionState_Multi_Thread::COrvaSessionState_Multi_Thread(QObject *parent) : QThread(parent) {}
COrvaSessionState_Multi_Thread::~COrvaSessionState_Multi_Thread() { wait(); }
void COrvaSessionState_Multi_Thread::run() { result = COrvaGetType(); }
