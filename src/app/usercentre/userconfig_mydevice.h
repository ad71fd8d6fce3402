// "My Device": the account's own devices (list kind 1) as cards, filtered by how they are
// shared, and the card of one device with its collect, share, remove and menu actions (the
// alarm messages, the state, the settings after a login, the share list). The card also
// builds a details panel (share type, public share, recipients) and a hover toolbar of
// its five actions; both stay hidden, nothing on the card shows them.
//
// A card holds one use of its device (taken by the page, dropped by the card's
// destructor). Every cloud call of a card runs on a worker behind the busy overlay over the
// card; the card's dialogs run modally on its stack. GUI thread only.
#pragma once

#include <QFrame>
#include <QList>
#include <QMap>

#include "usercentre/devicecardpage.h"

class QAction;
class QMenu;
class QToolButton;
class orvaDevice;

namespace Ui {
class UserConfig_myDevice;
class UserConfig_myDeviceBox;
}  // namespace Ui

// The card's hover toolbar: Alarm, State, Config, Share, Remove (ids 0 to 4).
class userconfig_mydevicebox_toolbar : public QFrame {
  Q_OBJECT
 public:
  explicit userconfig_mydevicebox_toolbar(QWidget *parent);

  bool mouseInside = false;
  bool clicking = false;
  QToolButton *button(int id) const { return m_buttons.key(id, nullptr); }

 signals:
  void buttonClicked(int id);
  void mouseEnterLeave(bool inside);

 public slots:
  void onButtonClicked();
  // A while after a click: tells of a pointer that left meanwhile.
  void checkMouse();

 protected:
  void enterEvent(QEvent *event) override;
  void leaveEvent(QEvent *event) override;

 private:
  QMap<QToolButton *, int> m_buttons;
};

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
  userconfig_mydevicebox_toolbar *hoverToolbar() const { return toolbar; }
  bool isPublicOn() const { return publicOn; }
  bool isShareListLoaded() const { return shareListLoaded; }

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
  void updateLocationStr();
  void updatePixmap();
  // The details panel.
  void on_toolButton_3_clicked();
  void on_toolButton_4_clicked();
  void onButtonGroup(int id);
  void onBoxNeedDelete();
  void onMouseEnterLeave(bool inside);

 protected:
  void resizeEvent(QResizeEvent *event) override;

 private:
  void shareTo();
  void removeDevice();
  void configure();
  // The details panel's recipient rows.
  void removeShareRows();
  void loadShareRows();
  void afterShare();
  bool cancelShareTo(QWidget *row);
  void placeToolbar(bool inside);

  Ui::UserConfig_myDeviceBox *ui;
  orvaDevice *m_device;
  userconfig_mydevicebox_toolbar *toolbar;
  bool silentRadio = false;
  bool liked;
  bool publicOn = false;
  bool shareListLoaded = false;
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
  QList<UserConfig_myDeviceBox *> boxes() const { return boxList; }

  // The cards added since the last load (the grid owns them).
  QList<UserConfig_myDeviceBox *> boxList;

 public slots:
  // The sharing filter: 0 every device, 1 the public ones, 2 those shared to accounts; a
  // new value reloads the list.
  void setType(int type);

 private slots:
  void onNeedRemove();

 protected:
  bool accepts(const DevInf &record) const override;
  QWidget *makeCard(orvaDevice *device, QWidget *parent) override;
  void clearBoxList() override { boxList.clear(); }

 private:
  Ui::UserConfig_myDevice *ui;
  int filterType = 0;
};
