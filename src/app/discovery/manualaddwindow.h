// The add-a-device-by-ID page of the main window.
//
// STAND-IN: ID and name fields, the add button (camsData::addDevice) and the page signals;
// device discovery replaces this file keeping these members.
#pragma once

#include <QFrame>

class QLineEdit;
class camsData;

class manualAddWindow : public QFrame {
  Q_OBJECT
public:
  manualAddWindow(camsData *data, QWidget *parent);
  void setID(const QString &id);

signals:
  void back();
  void successful();

private slots:
  void onAdd();

private:
  camsData *m_data;
  QLineEdit *m_id;
  QLineEdit *m_name;
};
