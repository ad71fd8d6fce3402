/*
 * Runs the cloud account commands on worker threads. Each worker first waits, for a bounded time,
 * for the hub's service-address search, then makes its one library call and keeps the code in
 * result. runCloudCall and runCloudListCall drive a worker behind the busy overlay and read result
 * only once the thread finished. When the wait ends first they return -1 and leave the worker
 * running. Workers that hold a password wait for their thread in the destructor and then overwrite
 * it.
 */
#include "core/hub/cloudcalls.h"

#include "core/hub/apptimeouts.h"
#include "core/hub/camsdata.h"
#include "core/kit/waiting.h"

namespace {

// A secret's bytes overwritten before the memory goes back (not optimised away).
void wipe(QByteArray &bytes) {
  // For an empty array the pointer stays null and the loop runs zero times, so data() is only
  // touched when there are bytes to overwrite.
  volatile char *b = bytes.isEmpty() ? nullptr : bytes.data();
  for (int i = 0; i < bytes.size(); ++i) b[i] = 0;
  bytes.clear();
}

}  // namespace

bool cloudAddressesReady() {
  // Without the service addresses every command would go nowhere.
  camsData *hub = camsData::m_currentData;
  // With no hub, none made yet or already gone, commands go ahead without waiting; otherwise the
  // wait is capped at addressWaitMs().
  return !hub || hub->waitAddressReady(orva::app::addressWaitMs());
}

cloudCommandThread::~cloudCommandThread() { wait(); }

void cloudCommandThread::run() {
  if (cloudAddressesReady()) call();
}

cloudCallThread::cloudCallThread(QObject *parent) : QThread(parent) {}

cloudCallThread::~cloudCallThread() { wait(); }

void cloudCallThread::run() {
  if (!cloudAddressesReady()) {
    // A search not over in time leaves the command unsent and reports -1, the same code a
    // cut-short wait gives the caller.
    result = -1;
    return;
  }
  result = call();
}

int runCloudCall(cloudCallThread *thread, QWidget *overlayParent) {
  // False means the overlay wait ended before the thread finished; result is not read then, since
  // the worker may still write it.
  if (!runBlocking(thread, overlayParent)) return -1;
  return thread->result;
}

int runCloudListCall(COrvaUserDevShareList_Multi_Thread *worker, QWidget *overlayParent,
                     std::unique_ptr<ShareUserList *> &slot) {
  if (runBlocking(worker, overlayParent)) {
    const int result = worker->result;
    delete worker;
    return result;
  }
  // The heap cell leaves the caller's unique_ptr so the still running worker can write the list
  // into it. The lambda frees any list and the cell only when the worker is destroyed, after its
  // call returned.
  ShareUserList **kept = slot.release();
  QObject::connect(worker, &QObject::destroyed, [kept] {
    if (*kept) COrvaFreeUserDevShareList(kept);
    delete kept;
  });
  releaseWhenDone(worker);
  return -1;
}

COrvaUserReg_Multi_Thread::~COrvaUserReg_Multi_Thread() {
  wait();
  // Waiting first keeps the running call from reading m_password through constData() while it is
  // overwritten.
  wipe(m_password);
}
void COrvaUserReg_Multi_Thread::call() {
  result = COrvaUserReg(m_user.constData(), m_password.constData(), m_type, m_coreCode.constData());
}

void COrvaUserRegCheck_Multi_Thread::call() { result = COrvaUserRegCheck(m_user.constData(), m_code.constData()); }

void COrvaUserForgetPwd_Multi_Thread::call() { result = COrvaUserForgetPwd(m_user.constData()); }

COrvaUserForgetPwdCheck_Multi_Thread::~COrvaUserForgetPwdCheck_Multi_Thread() {
  wait();
  wipe(m_password);
}
void COrvaUserForgetPwdCheck_Multi_Thread::call() {
  result = COrvaUserForgetPwdCheck(m_user.constData(), m_code.constData(), m_password.constData());
}

void COrvaUserDevAdd_Multi_Thread::call() { result = COrvaUserDevAdd(m_id.constData(), m_name.constData()); }

void COrvaUserSetLike_Multi_Thread::call() { result = COrvaUserSetLike(m_id.constData(), m_like); }

void COrvaUserDevShare_Multi_Thread::call() {
  result = COrvaUserDevShare(m_id.constData(), m_user.constData(), m_action);
}

void COrvaUserDevEdit_Multi_Thread::call() { result = COrvaUserDevEdit(m_id.constData(), m_name.constData()); }

// The call writes the period code back into the worker's own m_code.
void COrvaRecordSet_Multi_Thread::call() { result = COrvaRecordSet(m_id.constData(), &m_code); }

void COrvaUserDevShareList_Multi_Thread::call() {
  // Without a slot no call is made and result stays -1.
  if (m_list) result = COrvaUserDevShareList(m_id.constData(), m_list);
}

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

COrvaUserDevDel_Multi_Thread::COrvaUserDevDel_Multi_Thread(const QString &deviceId, QObject *parent)
    : cloudCallThread(parent), m_id(deviceId.toUtf8()) {}
int COrvaUserDevDel_Multi_Thread::call() { return COrvaUserDevDel(m_id.constData()); }

COrvaUserDevShareDel_Multi_Thread::COrvaUserDevShareDel_Multi_Thread(const QString &deviceId, QObject *parent)
    : cloudCallThread(parent), m_id(deviceId.toUtf8()) {}
int COrvaUserDevShareDel_Multi_Thread::call() { return COrvaUserDevShareDel(m_id.constData()); }

COrvaSessionState_Multi_Thread::COrvaSessionState_Multi_Thread(QObject *parent) : QThread(parent) {}
COrvaSessionState_Multi_Thread::~COrvaSessionState_Multi_Thread() { wait(); }
// Unlike the other workers, this one does not wait for the service addresses.
void COrvaSessionState_Multi_Thread::run() { result = COrvaGetType(); }
