// "My Device": the account's own devices (list kind 1) as cards, filtered by how they are
// shared, and the card of one device with its collect, share, remove and menu actions (the
// alarm messages, the state, the settings after a login, the share list).
//
// A card holds one use of its device (taken by the page, dropped by the card's
// destructor). Every cloud call of a card runs on a worker behind the busy overlay over the
// card; the card's dialogs run modally on its stack. GUI thread only.
#pragma once

#include <QFrame>
#include <QList>

#include "usercentre/devicecardpage.h"

class QAction;
class QMenu;
class orvaDevice;

namespace Ui {
class UserConfig_myDevice;
class UserConfig_myDeviceBox;
}  // namespace Ui

class UserConfig_myDeviceBox : public QFrame {
  Q_OBJECT
 public:
  // The action ids of onButtonClicked.
  enum Action { AlarmAction = 0, StateAction = 1, ConfigAction = 2, ShareAction = 3, RemoveAction = 4 };

  UserConfig_myDeviceBox(orvaDevice *device, QWidget *parent);
  ~UserConfig_myDeviceBox() override;

  orvaDevice *device() const { return m_device; }
  Ui::UserConfig_myDeviceBox *form() const { return ui; }
  QMenu *menu() const { return moreMenu; }
  QAction *alarmMenuAction() const { return alarmAction; }
  QAction *infoMenuAction() const { return infoAction; }
  QAction *configMenuAction() const { return configAction; }
  QAction *shareListMenuAction() const { return shareListAction; }
  bool isLiked() const { return liked; }

 signals:
  // The device is no longer the account's: the page reloads.
  void needRemove();

 public slots:
  void onButtonClicked(int id);
  // The menu entries.
  void onAlarm();
  void onDeviceInfo();
  void onConfig();
  void ShareDevice();
  // Opens the menu above its button.
  void more_7Click();

 private slots:
  void on_toolButton_clicked();
  void on_toolButton_5_clicked();
  void on_toolButton_6_clicked();
  void onLikeNameChanged(const QString &name);
  void updatePixmap();

 private:
  void shareTo();
  void removeDevice();
  void configure();

  Ui::UserConfig_myDeviceBox *ui;
  orvaDevice *m_device;
  bool liked;
  QAction *alarmAction;
  QAction *infoAction;
  QAction *configAction;
  QAction *shareListAction;
  QMenu *moreMenu;
};

class UserConfig_myDevice : public deviceCardPage {
  Q_OBJECT
 public:
  explicit UserConfig_myDevice(QWidget *parent);
  ~UserConfig_myDevice() override;

  int filter() const { return filterType; }
  QList<UserConfig_myDeviceBox *> boxes() const;

 public slots:
  // The sharing filter: 0 every device, 1 the public ones, 2 those shared to accounts; a
  // new value reloads the list.
  void setType(int type);

 private slots:
  void onNeedRemove();

 protected:
  bool accepts(const DevInf &record) const override;
  QWidget *makeCard(orvaDevice *device, QWidget *parent) override;

 private:
  Ui::UserConfig_myDevice *ui;
  int filterType = 0;
};
