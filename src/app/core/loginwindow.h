// The start-up window until the account login is built: it offers "Local login"
// (accepted) and its close button (rejected, the program ends).
#pragma once

#include <QDialog>

class camsData;
class QLabel;

class loginWindow : public QDialog {
  Q_OBJECT
public:
  explicit loginWindow(camsData *data, QWidget *parent = nullptr);

private slots:
  void on_label_6_linkActivated(const QString &link);

private:
  camsData *m_data;
};
