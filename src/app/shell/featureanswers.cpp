/*
 * Opens each feature's dialog modally on the stack and returns after it closes, and connects these
 * openers to the feature-request signals of the shared featureAsks instance. The two replay
 * dialogs start on today's date and take the geometry of the parent's top-level window. The SD
 * card dialog also has its part playback stopped once exec returns.
 */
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

void openSdCardReplay(orvaDevice *device, QWidget *parent) {
  SDCardReplay dialog(device, QDate::currentDate(), parent);
  dialog.setGeometry(parent->window()->geometry());
  dialog.exec();
  // exec has returned here, so playback started inside the dialog is stopped before the dialog is
  // destroyed at the end of the scope.
  dialog.stopPartPlay();
}

void openCloudReplay(orvaDevice *device, QWidget *parent) {
  cloudReplay dialog(device, QDate::currentDate(), parent);
  dialog.setGeometry(parent->window()->geometry());
  dialog.exec();
}

void openUserInformation(const QString &user, QWidget *parent) {
  UserInfoShow dialog(user, parent);
  dialog.exec();
}

void openDeviceInformation(const QString &deviceId, const QString &likeName, const QString &owner, const QString &from,
                           int listKind, QWidget *parent) {
  DevBasicInfo dialog(deviceId, likeName, owner, from, listKind, parent);
  dialog.exec();
}

void openAlarmMessages(orvaDevice *device, QWidget *parent) {
  MsgList_alarm_Dialog dialog(device, parent);
  dialog.exec();
}

void openDeviceState(orvaDevice *device, QWidget *parent) {
  showDeviceStateDialog dialog(device, parent);
  dialog.exec();
}

void openDeviceSettings(orvaDevice *device, QWidget *parent) {
  configDeviceDialog2 dialog(device, parent);
  dialog.exec();
}

void answerFeatureAsks() {
  // A function-local guard: without it, a second call would connect all seven signals again and
  // each ask would open its window twice.
  static bool installed = false;
  if (installed) return;
  installed = true;
  featureAsks *asks = featureAsks::instance();
  // asks is the context object, so each connection ends when featureAsks is destroyed and the
  // opener runs in that object's thread.
  QObject::connect(asks, &featureAsks::sdCardReplay, asks, &openSdCardReplay);
  QObject::connect(asks, &featureAsks::cloudReplay, asks, &openCloudReplay);
  QObject::connect(asks, &featureAsks::userInformation, asks, &openUserInformation);
  QObject::connect(asks, &featureAsks::deviceInformation, asks, &openDeviceInformation);
  QObject::connect(asks, &featureAsks::alarmMessages, asks, &openAlarmMessages);
  QObject::connect(asks, &featureAsks::deviceState, asks, &openDeviceState);
  QObject::connect(asks, &featureAsks::deviceSettings, asks, &openDeviceSettings);
}
