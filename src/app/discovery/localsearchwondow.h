// The LAN search page of the main window.
//
// STAND-IN: the page frame with its back button and signals; the search itself comes with
// device discovery, which replaces this file keeping these members.
#pragma once

#include <QFrame>

class camsData;

class localSearchWondow : public QFrame {
  Q_OBJECT
public:
  localSearchWondow(camsData *data, QWidget *parent);

signals:
  void back();
  void needAdd(const QString &deviceId);

private:
  camsData *m_data;
};
