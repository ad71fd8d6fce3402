// The user centre's "Devices" page: the tabs "My Device", "My collection" and "Share to
// me" over their pages, and the sharing filter of the first tab in the top right corner
// (shown with that tab only). Each page loads when it is first shown. GUI thread only.
#pragma once

#include <QWidget>

class QButtonGroup;
class QComboBox;
class UserConfig_myCollection;
class UserConfig_myDevice;
class userConfig_shareconfig_shareTome;

namespace Ui {
class Userconfig;
}

class Userconfig : public QWidget {
  Q_OBJECT
 public:
  explicit Userconfig(QWidget *parent);
  ~Userconfig() override;

  Ui::Userconfig *form() const { return ui; }
  QComboBox *filterBox() const { return m_combo; }
  UserConfig_myDevice *myDevices() const { return m_mine; }
  UserConfig_myCollection *collection() const { return m_collection; }
  userConfig_shareconfig_shareTome *sharedToMe() const { return m_shared; }

 public slots:
  void onButtonGroup(int id);

 protected:
  void resizeEvent(QResizeEvent *event) override;

 private:
  Ui::Userconfig *ui;
  QComboBox *m_combo;
  QButtonGroup *m_group;
  UserConfig_myDevice *m_mine;
  UserConfig_myCollection *m_collection;
  userConfig_shareconfig_shareTome *m_shared;
};
