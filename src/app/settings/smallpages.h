// Three single-purpose pages with the parameter page's controls: the picture flip, the
// mains frequency, and restart / SD-card format / factory reset. Nothing in the program
// opens them; they behave like the parameter page (workers behind the busy box, a refused
// write put back and reported) and follow the device's login when connected to its
// logined signal: a logout disables them for good, a login while shown reads again.
// GUI thread only; each borrows a device its host holds a use of.
#pragma once

#include <QWidget>

class QButtonGroup;
class orvaDevice;
namespace Ui {
class flipScreenSetting;
class powerfrequencySet;
class InitializationCFG;
}  // namespace Ui

class flipScreenSetting : public QWidget {
  Q_OBJECT
 public:
  flipScreenSetting(orvaDevice *device, QWidget *parent);
  ~flipScreenSetting() override;

 public slots:
  void loadData();

 protected:
  void showEvent(QShowEvent *event) override;

 private slots:
  void onButtonClicked(int value);
  // Logged in while shown: read again; logged out: disabled until read again.
  void onDeviceLogined(bool logined);

 private:
  bool m_loaded = false;
  orvaDevice *m_device;
  Ui::flipScreenSetting *ui;
  bool m_busy = false;
  QButtonGroup *m_group;
  int m_shown = -1;
};

class powerfrequencySet : public QWidget {
  Q_OBJECT
 public:
  powerfrequencySet(orvaDevice *device, QWidget *parent);
  ~powerfrequencySet() override;

 public slots:
  void loadData();

 protected:
  void showEvent(QShowEvent *event) override;

 private slots:
  void on_radioButton_clicked(bool checked);
  void on_radioButton_2_clicked(bool checked);
  void onLogined(bool login);

 private:
  void change(int code);
  void showCode(int code);

  Ui::powerfrequencySet *ui;
  bool m_loaded = false;
  orvaDevice *m_device;
  int m_shown = -1;  // what the device has (-1: not read)
};

class InitializationCFG : public QWidget {
  Q_OBJECT
 public:
  InitializationCFG(orvaDevice *device, QWidget *parent);
  ~InitializationCFG() override;

 private slots:
  void on_pushButton_clicked();
  void on_pushButton_2_clicked();
  void on_pushButton_3_clicked();

 private:
  Ui::InitializationCFG *ui;
  orvaDevice *m_device;
};
