// "My collection": the devices the account has collected (list kind 4) as cards; taking a
// card's star away uncollects the device and removes that card at once. The page loads once
// in its life (at its first show) and pages on as the user scrolls. A card holds one use
// of its device. GUI thread only.
#pragma once

#include <QFrame>
#include <QList>

#include "usercentre/devicecardpage.h"

class orvaDevice;

namespace Ui {
class UserConfig_myCollection;
class UserConfig_myCollectionBox;
}  // namespace Ui

class UserConfig_myCollectionBox : public QFrame {
  Q_OBJECT
 public:
  UserConfig_myCollectionBox(orvaDevice *device, QWidget *parent);
  ~UserConfig_myCollectionBox() override;

  orvaDevice *device() const { return m_device; }
  Ui::UserConfig_myCollectionBox *form() const { return ui; }
  bool isCollected() const { return collected; }

 signals:
  // The device has just been uncollected.
  void needRemove();

 private slots:
  void updateLocationStr();
  void updatePixmap();
  void on_toolButton_clicked();

 private:
  Ui::UserConfig_myCollectionBox *ui;
  orvaDevice *m_device;
  bool collected;
};

class UserConfig_myCollection : public deviceCardPage {
  Q_OBJECT
 public:
  explicit UserConfig_myCollection(QWidget *parent);
  ~UserConfig_myCollection() override;

  QList<UserConfig_myCollectionBox *> boxes() const { return boxList; }

  // The cards added since the last load (the grid owns them).
  QList<UserConfig_myCollectionBox *> boxList;

 private slots:
  void onNeedRemove();

 protected:
  QWidget *makeCard(orvaDevice *device, QWidget *parent) override;
  void clearBoxList() override { boxList.clear(); }

 private:
  Ui::UserConfig_myCollection *ui;
};
