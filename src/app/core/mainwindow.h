// The main window's frame until the work area is built: it shows the program's name,
// comes forward when a second start asks for it, and ends the program when closed.
#pragma once

#include <QDialog>

class camsData;

class mainWindow : public QDialog {
  Q_OBJECT
public:
  explicit mainWindow(camsData *data, QWidget *parent = nullptr);

public slots:
  // A message from a second start of the program: "raies" brings this window forward.
  void onMessage(const QString &message);
  void onMin();

protected:
  void closeEvent(QCloseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

private:
  camsData *m_data;
};
