// The user centre's "My Pictures" page: the picture folder with its "Save Directory"
// button, and one stacked tile per snapshot day of the current user, newest day first (a
// press opens the day in the picture viewer). It reads the disk on its first show and
// after each change of folder. Host: the user centre builds it as a page. GUI thread.
#pragma once

#include <QList>
#include <QWidget>

#include "core/media/mediastore.h"

class FlowLayout;

namespace Ui {
class pictureManage;
}

class pictureManage : public QWidget {
  Q_OBJECT
 public:
  explicit pictureManage(QWidget *parent);
  ~pictureManage() override;

  // Rebuilds the grid from the disk; true.
  bool loadData();
  FlowLayout *grid() const { return m_grid; }
  bool loaded() const { return m_loaded; }

 public slots:
  // A tile whose folder has no picture left: it leaves the grid (nothing on disk is touched).
  void onNeedDelete();
  void on_toolButton_clicked();

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  Ui::pictureManage *ui;
  bool m_loaded = false;
  FlowLayout *m_grid;
};
