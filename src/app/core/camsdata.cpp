/*
 * Keeps camsData::m_currentData at the newest live instance, cleared when that one goes.
 */
#include "core/camsdata.h"

camsData *camsData::m_currentData = nullptr;

camsData::camsData(QObject *parent) : QObject(parent) { m_currentData = this; }

camsData::~camsData() {
  if (m_currentData == this) m_currentData = nullptr;
}
