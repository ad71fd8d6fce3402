#include "settings/osd/setosddlg.h"

setosddlg::setosddlg(orvaDevice *device, QWidget *parent) : myBaseDialog(parent), m_device(device) {
  setObjectName(QStringLiteral("setosddlg"));
  setTitle(tr("Osd Settings"));
  setMoveAble(true);
  resize(460, 200);
}
