// What one feature asks of another without naming it: a tile asks for a replay, a system
// message for the other account's or the device's information, a device card of the user
// centre for the device's alarm messages, state or settings. The feature emits the ask on
// featureAsks::instance(); the program's top answers it (shell/featureanswers.h) by
// opening the window modally over `parent` and returns once it closed. An ask nobody
// answers opens nothing. GUI thread only.
#pragma once

#include <QObject>
#include <QString>

class QWidget;
class orvaDevice;

class featureAsks : public QObject {
  Q_OBJECT
 public:
  static featureAsks *instance();

 signals:
  // Today's recordings of `device` (the caller holds a use of it), over the whole window
  // of `parent`.
  void sdCardReplay(orvaDevice *device, QWidget *parent);
  void cloudReplay(orvaDevice *device, QWidget *parent);
  // Another account's public information.
  void userInformation(const QString &user, QWidget *parent);
  // A device's information as a list of kind `listKind` (or a message, "MsgInfo") knows it.
  void deviceInformation(const QString &deviceId, const QString &likeName, const QString &owner, const QString &from,
                         int listKind, QWidget *parent);
  // The device's alarm messages, its state, its settings (a device the caller logged in).
  void alarmMessages(orvaDevice *device, QWidget *parent);
  void deviceState(orvaDevice *device, QWidget *parent);
  void deviceSettings(orvaDevice *device, QWidget *parent);

 private:
  featureAsks() = default;
};
