// The watch of devicecalls.h: a wrapper for each watched call, and QThread::wait.
#include "devicecalls.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QThread>
#include <atomic>
#include <map>
#include <type_traits>

#include "orva/cloud.h"
#include "orva/cloudrec.h"
#include "orva/device_api.h"

namespace apptest::deviceCalls {
namespace {

// Both inCall and guiWait take this lock, so a call that starts and a GUI wait that starts at the
// same moment each see the other's entry. Without it, one of the two "waited for" checks could
// miss the overlap.
QMutex g_mutex;
// Holds entries in the order they happened. Each entry is either the bare name of a watched call
// made on the GUI thread, or "waited for <name>" when the GUI thread's wait overlapped that call
// on another thread.
QStringList g_gui;                           // guarded by g_mutex
// Has at most one entry per thread, and that entry names the outermost watched call. A nested
// call's emplace fails, so it never replaces the outer name.
std::map<QThread *, const char *> g_inCall;  // guarded by g_mutex: threads inside a call
// Set only while the GUI thread is blocked in QThread::wait, and null otherwise. Only the GUI
// thread writes it, so it names one thread at a time.
QThread *g_guiWaitsFor = nullptr;            // guarded by g_mutex
// Atomic, so any thread can count without the mutex. Every wrapper entry counts, nested ones
// included: a call that makes another watched call adds 2.
std::atomic<int> g_total{0};

// Returns false while no QCoreApplication exists. Calls made before the application is built, or
// after it is gone, are therefore never noted as GUI calls.
bool onGui() {
  const QCoreApplication *app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

// Marks the calling thread as inside the call for the call's length (the outermost call,
// when one watched call makes another).
class inCall {
 public:
  // The count goes up before the lock is taken, so total() sees every call even when another
  // thread holds the mutex. The second check catches a call that this thread starts while the GUI
  // thread is already waiting for it. For example, the GUI thread waits on worker W, then W enters
  // COrvaStopVideo, which adds "waited for COrvaStopVideo".
  explicit inCall(const char *name) : m_thread(QThread::currentThread()) {
    ++g_total;
    QMutexLocker lock(&g_mutex);
    if (onGui()) g_gui << QString::fromLatin1(name);
    if (g_guiWaitsFor == m_thread) g_gui << QStringLiteral("waited for %1").arg(QString::fromLatin1(name));
    // emplace's second member is false when the thread already has an entry, which means this call
    // is nested. For example, outer call A inserts and sets m_outer to true. Inner call B finds
    // A's entry, keeps m_outer false, and its destructor does nothing. A's entry stays until A
    // returns.
    m_outer = g_inCall.emplace(m_thread, name).second;
  }
  // Only the outermost call erases the entry, so the thread counts as inside a call for the whole
  // outer span.
  ~inCall() {
    if (!m_outer) return;
    QMutexLocker lock(&g_mutex);
    g_inCall.erase(m_thread);
  }

 private:
  // Taken in the constructor and used as the key to erase. The object lives on the stack of the
  // wrapped call, so the thread is the same at both ends.
  QThread *m_thread;
  bool m_outer = false;
};

// The GUI thread waits for `t` for the wait's length.
class guiWait {
 public:
  // m_on is decided once, so the destructor clears the field only if this constructor set it.
  // Waits made off the GUI thread leave no trace.
  explicit guiWait(QThread *t) : m_on(onGui()) {
    if (!m_on) return;
    QMutexLocker lock(&g_mutex);
    g_guiWaitsFor = t;
    auto in = g_inCall.find(t);
    // This covers a wait that starts while t is already inside a call. Calls that t starts later
    // in the wait are noted by inCall's check of g_guiWaitsFor, so together both orders are
    // caught. The name is the outermost call's.
    if (in != g_inCall.end()) g_gui << QStringLiteral("waited for %1").arg(QString::fromLatin1(in->second));
  }
  // Runs after the real wait has returned, so calls t starts after the wait is over are not
  // reported as waited for.
  ~guiWait() {
    if (!m_on) return;
    QMutexLocker lock(&g_mutex);
    g_guiWaitsFor = nullptr;
  }

 private:
  bool m_on;
};

}  // namespace

// Clears only the GUI list. A call already in progress stays in g_inCall, g_guiWaitsFor keeps any
// current wait, and the total keeps counting from process start.
void start() {
  QMutexLocker lock(&g_mutex);
  g_gui.clear();
}

// Returns a copy taken under the lock, so the caller can inspect it while other threads keep
// appending.
QStringList onGuiThread() {
  QMutexLocker lock(&g_mutex);
  return g_gui;
}

// Only the wrappers increment this counter. A value above zero therefore shows the wrappers are
// linked in.
int total() { return g_total.load(); }

}  // namespace apptest::deviceCalls

// Each wrapper has the type of the call it stands for.
#define ORVA_WATCH(ret, name, params, args)      \
  extern "C" ret __real_##name params;           \
  extern "C" ret __wrap_##name params {          \
    apptest::deviceCalls::inCall watched(#name); \
    return __real_##name args;                   \
  }                                              \
  static_assert(std::is_same<decltype(__wrap_##name), decltype(name)>::value, #name);

// Each entry defines __wrap_<name>, which holds an inCall for the full span of __real_<name> and
// returns its result unchanged. With the linker's --wrap, references to <name> resolve to the
// wrapper and __real_<name> resolves to the platform's function. The static_assert stops the build
// if a parameter list here drifts from the declaration in the orva headers. For example,
// COrvaStopVideo(v, 3) runs inCall("COrvaStopVideo") and then __real_COrvaStopVideo(v, 3).
ORVA_WATCH(int, COrvaStartConn, (orvavideo * v), (v))
ORVA_WATCH(int, COrvaStartLocalConn, (orvavideo * v, const char *device_ip, unsigned short port), (v, device_ip, port))
ORVA_WATCH(int, COrvaMsLiveStarConn,
           (void *user, const char *device_id, const char *user_name, const char *password,
            const orvavideo_callback *cb, uint32_t queue_capacity, orvavideo_mslive *result),
           (user, device_id, user_name, password, cb, queue_capacity, result))
ORVA_WATCH(void, COrvaClean, (orvavideo * v), (v))
ORVA_WATCH(int, COrvaStartVideo,
           (orvavideo * v, uint32_t ch_no, uint32_t client_type, uint32_t vquality, uint32_t vstrm,
            orva_startvideo_rsp *rsp),
           (v, ch_no, client_type, vquality, vstrm, rsp))
ORVA_WATCH(int, COrvaStopVideo, (orvavideo * v, uint32_t ch_no), (v, ch_no))
ORVA_WATCH(int, COrvaStartAudio, (orvavideo * v, uint32_t ch_no, uint32_t unused), (v, ch_no, unused))
ORVA_WATCH(int, COrvaStopAudio, (orvavideo * v, uint32_t ch_no), (v, ch_no))
ORVA_WATCH(int, COrvaStartTalkback, (orvavideo * v, uint32_t ch_no, orva_starttalkback_rsp *rsp), (v, ch_no, rsp))
ORVA_WATCH(int, COrvaStopTalkback, (orvavideo * v, uint32_t ch_no), (v, ch_no))
ORVA_WATCH(int, COrvaWriteData,
           (orvavideo * v, const void *data, int len, uint8_t datatype, uint8_t codec_id, uint8_t channel,
            uint8_t keyframe, uint32_t timestamp, uint16_t frag_count, uint16_t frag_index),
           (v, data, len, datatype, codec_id, channel, keyframe, timestamp, frag_count, frag_index))
ORVA_WATCH(int, COrvaSetChan, (orvavideo * v, uint32_t ch_no, size_t count, const int32_t *chans),
           (v, ch_no, count, chans))
ORVA_WATCH(int, COrvaSetVideo, (orvavideo * v, uint32_t ch_no, uint32_t vquality, orva_setvideo_rsp *rsp),
           (v, ch_no, vquality, rsp))
ORVA_WATCH(int, COrvaPtzCtrl, (orvavideo * v, uint32_t ch_no, uint32_t ptz_cmd, uint32_t value6, uint32_t value7),
           (v, ch_no, ptz_cmd, value6, value7))
ORVA_WATCH(int, COrvaGetWifiAp, (orvavideo * v, uint32_t ch_no, orva_getwifiap_rsp *rsp), (v, ch_no, rsp))
ORVA_WATCH(int, COrvaGetWifi, (orvavideo * v, uint32_t ch_no, orva_getwifi_rsp *rsp), (v, ch_no, rsp))
ORVA_WATCH(int, COrvaSetWifi,
           (orvavideo * v, uint32_t ch_no, const char *essid, const char *auth_key, uint32_t enc_type),
           (v, ch_no, essid, auth_key, enc_type))
ORVA_WATCH(int, COrvaGetAlarm, (orvavideo * v, uint32_t ch_no, orva_getalarm_rsp *rsp), (v, ch_no, rsp))
ORVA_WATCH(int, COrvaSetAlarm, (orvavideo * v, uint32_t ch_no, orva_getalarm_rsp alarm), (v, ch_no, alarm))
ORVA_WATCH(int, COrvaGetFlip, (orvavideo * v, uint32_t ch_no, uint32_t *flip), (v, ch_no, flip))
ORVA_WATCH(int, COrvaSetFlip, (orvavideo * v, uint32_t ch_no, uint32_t flip), (v, ch_no, flip))
ORVA_WATCH(int, COrvaGetNetinfo, (orvavideo * v, uint32_t ch_no, orva_getnetinfo_rsp *rsp), (v, ch_no, rsp))
ORVA_WATCH(int, COrvaSetNetinfo, (orvavideo * v, uint32_t ch_no, orva_getnetinfo_rsp net), (v, ch_no, net))
ORVA_WATCH(int, COrvaGetPowerfreq, (orvavideo * v, uint32_t ch_no, orva_getpowerfreq_rsp *rsp), (v, ch_no, rsp))
ORVA_WATCH(int, COrvaSetPowerfreq, (orvavideo * v, uint32_t ch_no, uint32_t freq), (v, ch_no, freq))
ORVA_WATCH(int, COrvaGetTime, (orvavideo * v, uint32_t ch_no, orva_gettime_rsp *rsp), (v, ch_no, rsp))
ORVA_WATCH(int, COrvaSetTime,
           (orvavideo * v, uint32_t ch_no, int64_t time, const char *time_zone, const char *ntp_server1,
            const char *ntp_server2),
           (v, ch_no, time, time_zone, ntp_server1, ntp_server2))
ORVA_WATCH(int, COrvaGetBaseinfo, (orvavideo * v, uint32_t ch_no, orva_getbaseinfo_rsp *rsp), (v, ch_no, rsp))
ORVA_WATCH(int, COrvaDevDef, (orvavideo * v, uint32_t ch_no), (v, ch_no))
ORVA_WATCH(int, COrvaDevReboot, (orvavideo * v, uint32_t ch_no), (v, ch_no))
ORVA_WATCH(int, COrvaSdcFormat, (orvavideo * v, uint32_t ch_no), (v, ch_no))
ORVA_WATCH(int, COrvaRecList,
           (orvavideo * v, uint32_t ch_no, uint32_t tag7, uint32_t get_num, int64_t start_time, orva_reclist_rsp *rsp),
           (v, ch_no, tag7, get_num, start_time, rsp))
ORVA_WATCH(int, COrvaRecPlay, (orvavideo * v, uint32_t ch_no, int64_t start_time), (v, ch_no, start_time))
ORVA_WATCH(int, COrvaRecStop, (orvavideo * v, uint32_t ch_no), (v, ch_no))
ORVA_WATCH(int, COrvaRecPlanSet,
           (orvavideo * v, uint32_t ch_no, uint32_t rec_plan_no, size_t week_count, const int32_t *week,
            const char *start_time, const char *end_time, uint32_t status),
           (v, ch_no, rec_plan_no, week_count, week, start_time, end_time, status))
ORVA_WATCH(int, COrvaRecPlanGet, (orvavideo * v, uint32_t ch_no, orva_recplanget_rsp *rsp), (v, ch_no, rsp))
ORVA_WATCH(int, COrvaSetOsd, (orvavideo * v, uint32_t ch_no, const orva_getosd_rsp *osd), (v, ch_no, osd))
ORVA_WATCH(int, COrvaGetOsd, (orvavideo * v, uint32_t ch_no, orva_getosd_rsp *rsp), (v, ch_no, rsp))
ORVA_WATCH(struct orva_localsearch_data *, COrvaLocalSearch, (int port, int encrypt_flag), (port, encrypt_flag))
ORVA_WATCH(int, OrvaCloudPlay,
           (orva_cloud_reader * reader, int32_t start_offset, const char *bucket, const char *host,
            const char *object_name),
           (reader, start_offset, bucket, host, object_name))
ORVA_WATCH(int, OrvaCloudUninit, (orva_cloud_reader * reader), (reader))
ORVA_WATCH(int, COrvaLogIn,
           (const char *user_name, const char *password, const char *app_device_id, const char *app_lang,
            const char *location, char *user_id),
           (user_name, password, app_device_id, app_lang, location, user_id))
ORVA_WATCH(int, COrvaLogOut, (), ())
ORVA_WATCH(int, COrvaGetMyIP,
           (const char *name_server, const char *unused, const char *const *host_names, int count,
            HostAddrInf **records),
           (name_server, unused, host_names, count, records))
ORVA_WATCH(int, COrvaDeviceCheckIsAdded, (const char *const *device_ids, int count, InfList **list),
           (device_ids, count, list))
ORVA_WATCH(int, COrvaDeviceCloudRecDetailInf,
           (const char *device_id, int chan_no, CloudRecDetailInf *info, double cur_time),
           (device_id, chan_no, info, cur_time))
ORVA_WATCH(int, COrvaDeviceGetCloudRecordInfo,
           (const char *device_id, int chan_no, int page, int page_size, InfList **list, double day),
           (device_id, chan_no, page, page_size, list, day))
ORVA_WATCH(int, COrvaDeviceProductInfo,
           (const char *const *device_ids, int count, int page, int page_size, InfList **list),
           (device_ids, count, page, page_size, list))
ORVA_WATCH(int, COrvaGetPushList, (const char *device_id, int page, int page_size, InfList **list),
           (device_id, page, page_size, list))
ORVA_WATCH(int, COrvaGetSysPushList, (const char *device_id, int page, int page_size, InfList **list),
           (device_id, page, page_size, list))
ORVA_WATCH(int, COrvaPushSetRead, (int64_t msg_id), (msg_id))
ORVA_WATCH(int, COrvaSysPushSetRead, (int64_t id), (id))
ORVA_WATCH(int, COrvaRecordGet, (const char *device_id, ServiceInf *info), (device_id, info))
ORVA_WATCH(int, COrvaRecordSet, (const char *device_id, const int *total_days), (device_id, total_days))
ORVA_WATCH(int, COrvaUserDevAdd, (const char *device_id, const char *like_name), (device_id, like_name))
ORVA_WATCH(int, COrvaUserDevDel, (const char *device_id), (device_id))
ORVA_WATCH(int, COrvaUserDevEdit, (const char *device_id, const char *like_name), (device_id, like_name))
ORVA_WATCH(int, COrvaUserDevList, (int get_type, int page, int page_size, InfList **list),
           (get_type, page, page_size, list))
ORVA_WATCH(int, COrvaUserDevServicesApply, (const char *device_id, int service_type, int service_value),
           (device_id, service_type, service_value))
ORVA_WATCH(int, COrvaUserDevServicesGet, (const char *device_id, DevServiceList **list), (device_id, list))
ORVA_WATCH(int, COrvaUserDevShare, (const char *device_id, const char *user_name, int action),
           (device_id, user_name, action))
ORVA_WATCH(int, COrvaUserDevShareDel, (const char *device_id), (device_id))
ORVA_WATCH(int, COrvaUserDevShareList, (const char *device_id, ShareUserList **list), (device_id, list))
ORVA_WATCH(int, COrvaUserEdit, (const char *current, const char *new_password), (current, new_password))
ORVA_WATCH(int, COrvaUserForgetPwd, (const char *user_name), (user_name))
ORVA_WATCH(int, COrvaUserForgetPwdCheck, (const char *user_name, const char *check_code, const char *new_password),
           (user_name, check_code, new_password))
ORVA_WATCH(int, COrvaUserInfo, (const char *user_name, UserInf *info), (user_name, info))
ORVA_WATCH(int, COrvaUserReg, (const char *user_name, const char *password, int user_type, const char *core_code),
           (user_name, password, user_type, core_code))
ORVA_WATCH(int, COrvaUserRegCheck, (const char *user_name, const char *active_code), (user_name, active_code))
ORVA_WATCH(int, COrvaUserSetLike, (const char *device_id, int active), (device_id, active))
ORVA_WATCH(int, COrvaUserSetLikeName, (const char *like_name), (like_name))
ORVA_WATCH(int, COrvaUserSetPhoto, (const char *photo_base64), (photo_base64))
ORVA_WATCH(int, COrvaUserSetSign, (const char *sign_text), (sign_text))

// QThread::wait, both forms, by the names the linker knows them by (a member function takes
// its object first).
extern "C" bool __real__ZN7QThread4waitE14QDeadlineTimer(QThread *t, QDeadlineTimer deadline);
// The guiWait is built before the real wait and destroyed after it returns, so g_guiWaitsFor
// covers the whole time the GUI thread is blocked. This symbol is the QDeadlineTimer form.
extern "C" bool __wrap__ZN7QThread4waitE14QDeadlineTimer(QThread *t, QDeadlineTimer deadline) {
  apptest::deviceCalls::guiWait waiting(t);
  return __real__ZN7QThread4waitE14QDeadlineTimer(t, deadline);
}
// This is the unsigned-long-milliseconds form. Waits made through either form are recorded the
// same way.
extern "C" bool __real__ZN7QThread4waitEm(QThread *t, unsigned long ms);
// The same scope rule as the QDeadlineTimer form applies: the wait is marked only while __real_
// blocks.
extern "C" bool __wrap__ZN7QThread4waitEm(QThread *t, unsigned long ms) {
  apptest::deviceCalls::guiWait waiting(t);
  return __real__ZN7QThread4waitEm(t, ms);
}
