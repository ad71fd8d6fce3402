#include "core/globaldata.h"

globalData *globalData::m_data = nullptr;

globalData::globalData(QObject *parent) : QObject(parent) { m_data = this; }

globalData::~globalData() {
  if (m_data == this) m_data = nullptr;
}
