/*
 * Asks one name server for the three service host names on a worker thread. The three answer
 * records are allocated as one block at construction and freed after the destructor's wait, so
 * run() and address() both use the same records.
 */
#include "core/hub/getmyipthread.h"

#include <QDebug>
#include <cstdlib>

#include "core/kit/applog.h"
#include "orva/config.h"
#include "orva/config_keys.h"

getMyIpThread::getMyIpThread(QString server, QObject *parent) : QThread(parent), m_SeverIp(std::move(server)) {
  // One block for the three records; the library's free function releases it by record 0.
  auto *block = static_cast<HostAddrInf *>(std::calloc(3, sizeof(HostAddrInf)));
  // If calloc fails, all three pointers stay null; run() then returns at once and address() gives
  // empty strings.
  for (int i = 0; i < 3 && block; ++i) m_result[i] = block + i;
}

getMyIpThread::~getMyIpThread() {
  wait();
  COrvaFreeGetMyIP(m_result);
}

QStringList getMyIpThread::hostNames() {
  using orva::config_get;
  return {QString::fromStdString(config_get(ORVA_CFG_CLOUD_HOST_VPOLICY, ORVA_CFG_CLOUD_HOST_VPOLICY_DEF)),
          QString::fromStdString(config_get(ORVA_CFG_CLOUD_HOST_CPOLICY, ORVA_CFG_CLOUD_HOST_CPOLICY_DEF)),
          QString::fromStdString(config_get(ORVA_CFG_CLOUD_HOST_VCMS, ORVA_CFG_CLOUD_HOST_VCMS_DEF))};
}

QString getMyIpThread::address(int i) const {
  if (i < 0 || i > 2 || !m_result[i]) return QString();
  const HostAddrInf &r = *m_result[i];
  // qstrnlen bounds the text by the field size, so an answer without a terminator stops there.
  return QString::fromLatin1(r.ip_addr, int(qstrnlen(r.ip_addr, sizeof r.ip_addr)));
}

void getMyIpThread::run() {
  if (!m_result[0]) return;
  const QStringList names = hostNames();
  // The UTF-8 arrays stay alive in n while list points into them during the call.
  QByteArray n[3] = {names[0].toUtf8(), names[1].toUtf8(), names[2].toUtf8()};
  const char *list[3] = {n[0].constData(), n[1].constData(), n[2].constData()};
  const QByteArray server = m_SeverIp.toLatin1();
  m_code = COrvaGetMyIP(server.constData(), "query", list, 3, m_result);
  m_ok = m_code == 0;
  qCDebug(lcHub) << "getMyIpThread:" << m_SeverIp << "answered" << m_code;
}
