// The page on which the user binds a device to the account by typing its id and a name
// (from the title bar, or from a LAN search card with the id filled in).
#pragma once

#include <QFrame>

class camsData;

namespace Ui {
class manualAddWindow;
}

class manualAddWindow : public QFrame {
  Q_OBJECT
 public:
  manualAddWindow(camsData *data, QWidget *parent);
  ~manualAddWindow() override;
  void setID(const QString &id);

  Ui::manualAddWindow *form() const { return ui; }

 signals:
  void back();
  void successful();

 private slots:
  void on_pushButton_clicked();

 private:
  Ui::manualAddWindow *ui;
  camsData *m_data;
};
