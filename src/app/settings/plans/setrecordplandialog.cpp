#include "settings/plans/setrecordplandialog.h"

setRecordPlanDialog::setRecordPlanDialog(orvaDevice *device, QWidget *parent) : myBaseDialog(parent), m_device(device) {
  setObjectName(QStringLiteral("setRecordPlanDialog"));
  setTitle(tr("SD card plan management"));
  setMoveAble(true);
  resize(460, 200);
}
