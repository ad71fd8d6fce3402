// The user centre's "Record file" page: the current user's local recordings as tiles,
// newest first, narrowed to one device ("All Devices" or a name from the side files) and
// to one day ("By Date"); deleting a tile removes the recording with its thumbnail and
// side file and prunes emptied folders. It reads the disk on its first show and after each
// filter or folder change. Host: the user centre builds it as a page. GUI thread.
#pragma once

#include <QDate>
#include <QMap>
#include <QWidget>

class FlowLayout;

namespace Ui {
class videoManage;
}

class videoManage : public QWidget {
  Q_OBJECT
 public:
  explicit videoManage(QWidget *parent);
  ~videoManage() override;

  // Rebuilds the grid from the disk and the filters; true.
  bool loadData();
  FlowLayout *grid() const { return m_grid; }
  bool loaded() const { return m_loaded; }
  int loads() const { return m_loads; }

 public slots:
  void onNeedDelete();
  void on_toolButton_clicked();
  void on_checkBox_clicked(bool checked);
  void on_dateEdit_dateChanged(const QDate &date);
  void on_comboBox_currentIndexChanged(int index);

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  Ui::videoManage *ui;
  bool m_loaded = false;
  FlowLayout *m_grid;
  QMap<QString, bool> m_deviceNames;
  int m_loads = 0;
};
