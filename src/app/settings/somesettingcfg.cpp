#include "settings/somesettingcfg.h"

someSettingCFG::someSettingCFG(orvaDevice *device, QWidget *parent) : QWidget(parent), m_device(device) {
  setObjectName(QStringLiteral("someSettingCFG"));
}
