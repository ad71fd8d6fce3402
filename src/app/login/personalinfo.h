// The signed-in account's own profile: avatar, nickname, signature, phone or e-mail, the
// password change and "Unsubscribe" (which restarts the program at the login window). The
// cloud commands run on workers behind the busy overlay.
#pragma once

#include <QDialog>
#include <QPoint>

class camsData;
namespace Ui {
class personalinfo;
}

class personalinfo : public QDialog {
  Q_OBJECT
 public:
  personalinfo(camsData *data, QWidget *parent);
  ~personalinfo() override;

  void InitInfoToCtrl();
  void DrawRoundWin();
  void resizeEvent(QResizeEvent *event) override;
  // The close button's picture, crossed while the pointer is over it.
  void ctrlShowSet(bool hover);
  Ui::personalinfo *form() const { return ui; }

 signals:
  void ExitPro();

 public slots:
  void InitIconPic();
  bool eventFilter(QObject *target, QEvent *e) override;

 private slots:
  void on_toolButton_4_clicked();
  void on_toolButton_clicked();
  void on_toolButton_5_clicked();
  void on_toolButton_6_clicked();
  void on_toolButton_2_clicked();
  void on_pushButton_2_clicked();
  void on_pushButton_clicked();
  void on_toolButton_3_clicked();
  void on_radioButton_2_clicked();
  void on_radioButton_clicked();

 protected:
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;

 private:
  static void showTip(QWidget *at, const QString &text);

  QPoint dragOffset;
  Ui::personalinfo *ui;
  camsData *m_data;
  bool dragging = false;
};
