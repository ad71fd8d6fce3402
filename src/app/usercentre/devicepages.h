// The user centre's device pages as the work area's device management shows them: the
// account's own devices, its collection and the devices shared to it.
//
// STAND-IN until the user centre lands: each page lists its devices by name and id, loaded
// page by page when it is first shown. The user centre replaces this file with its pages
// (the same class names and constructors).
#pragma once

#include <QWidget>

class QLabel;
class QVBoxLayout;

class deviceListPageStandIn : public QWidget {
  Q_OBJECT
public:
  deviceListPageStandIn(int getType, QWidget *parent);
  // The names shown (for tests).
  QStringList shownNames() const { return m_names; }

protected:
  void showEvent(QShowEvent *event) override;

private:
  void load();
  int m_getType;
  bool m_loaded = false;
  QLabel *m_list;
  QStringList m_names;
};

class UserConfig_myDevice : public deviceListPageStandIn {
  Q_OBJECT
public:
  explicit UserConfig_myDevice(QWidget *parent) : deviceListPageStandIn(1, parent) {}
};

class UserConfig_myCollection : public deviceListPageStandIn {
  Q_OBJECT
public:
  explicit UserConfig_myCollection(QWidget *parent) : deviceListPageStandIn(4, parent) {}
};

class userConfig_shareconfig_shareTome : public deviceListPageStandIn {
  Q_OBJECT
public:
  explicit userConfig_shareconfig_shareTome(QWidget *parent) : deviceListPageStandIn(2, parent) {}
};
