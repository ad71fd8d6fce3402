#include "shell/featureanswers.h"

#include <QDate>

#include "core/hub/featureasks.h"
#include "discovery/devbasicinfo.h"
#include "discovery/showdevicestatedialog.h"
#include "login/userinfoshow.h"
#include "messages/msglistalarmdialog.h"
#include "replay/cloudreplay.h"
#include "replay/sdcardreplay.h"
#include "settings/configdevicedialog2.h"

void answerFeatureAsks() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  featureAsks *asks = featureAsks::instance();
  QObject::connect(asks, &featureAsks::sdCardReplay, asks, [](orvaDevice *device, QWidget *parent) {
    SDCardReplay dialog(device, QDate::currentDate(), parent);
    dialog.setGeometry(parent->window()->geometry());
    dialog.exec();
    dialog.stopPartPlay();
  });
  QObject::connect(asks, &featureAsks::cloudReplay, asks, [](orvaDevice *device, QWidget *parent) {
    cloudReplay dialog(device, QDate::currentDate(), parent);
    dialog.setGeometry(parent->window()->geometry());
    dialog.exec();
  });
  QObject::connect(asks, &featureAsks::userInformation, asks, [](const QString &user, QWidget *parent) {
    UserInfoShow dialog(user, parent);
    dialog.exec();
  });
  QObject::connect(asks, &featureAsks::deviceInformation, asks,
                   [](const QString &id, const QString &likeName, const QString &owner, const QString &from,
                      int listKind, QWidget *parent) {
                     DevBasicInfo dialog(id, likeName, owner, from, listKind, parent);
                     dialog.exec();
                   });
  QObject::connect(asks, &featureAsks::alarmMessages, asks, [](orvaDevice *device, QWidget *parent) {
    MsgList_alarm_Dialog dialog(device, parent);
    dialog.exec();
  });
  QObject::connect(asks, &featureAsks::deviceState, asks, [](orvaDevice *device, QWidget *parent) {
    showDeviceStateDialog dialog(device, parent);
    dialog.exec();
  });
  QObject::connect(asks, &featureAsks::deviceSettings, asks, [](orvaDevice *device, QWidget *parent) {
    configDeviceDialog2 dialog(device, parent);
    dialog.exec();
  });
}
