// The answers to what the features ask of each other (core/hub/featureasks.h): each ask
// opens its feature's window, modally over `parent`, and returns once it closed. The entry
// point installs them once; tests that follow an ask across features install them too.
// The shell's own screens open these windows through the same functions. GUI thread.
#pragma once

#include <QString>

class QWidget;
class orvaDevice;

// A second call changes nothing.
void answerFeatureAsks();

// Today's recordings of `device` over the whole window of `parent` (the caller holds a use
// of the device).
void openSdCardReplay(orvaDevice *device, QWidget *parent);
void openCloudReplay(orvaDevice *device, QWidget *parent);
void openUserInformation(const QString &user, QWidget *parent);
void openDeviceInformation(const QString &deviceId, const QString &likeName, const QString &owner, const QString &from,
                           int listKind, QWidget *parent);
void openAlarmMessages(orvaDevice *device, QWidget *parent);
void openDeviceState(orvaDevice *device, QWidget *parent);
void openDeviceSettings(orvaDevice *device, QWidget *parent);
