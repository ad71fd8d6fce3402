// "Share to me": the devices other accounts share with this one (list kind 2) as cards
// showing the owner; a card's star collects or uncollects the device, its "Remove" takes
// the shared device off this account after a question and reloads the page. A card holds
// one use of its device. GUI thread only.
#pragma once

#include <QFrame>
#include <QList>

#include "usercentre/devicecardpage.h"

class orvaDevice;

namespace Ui {
class userConfig_shareconfig_shareTome;
class userConfig_shareConfig_shareToMeBox;
}  // namespace Ui

class userConfig_shareConfig_shareToMeBox : public QFrame {
  Q_OBJECT
 public:
  userConfig_shareConfig_shareToMeBox(orvaDevice *device, QWidget *parent);
  ~userConfig_shareConfig_shareToMeBox() override;

  orvaDevice *device() const { return m_device; }
  Ui::userConfig_shareConfig_shareToMeBox *form() const { return ui; }
  bool isCollected() const { return collected; }

 signals:
  // The device was taken off this account.
  void needRemove();

 private slots:
  void on_toolButton_clicked();
  void on_toolButton_3_clicked();

 private:
  Ui::userConfig_shareConfig_shareToMeBox *ui;
  orvaDevice *m_device;
  bool collected;
};

class userConfig_shareconfig_shareTome : public deviceCardPage {
  Q_OBJECT
 public:
  explicit userConfig_shareconfig_shareTome(QWidget *parent);
  ~userConfig_shareconfig_shareTome() override;

  QList<userConfig_shareConfig_shareToMeBox *> boxes() const { return boxList; }

  // The cards added since the last load (the grid owns them).
  QList<userConfig_shareConfig_shareToMeBox *> boxList;

 private slots:
  void onBoxNeedRemove();

 protected:
  QWidget *makeCard(orvaDevice *device, QWidget *parent) override;
  void clearBoxList() override { boxList.clear(); }

 private:
  Ui::userConfig_shareconfig_shareTome *ui;
};
