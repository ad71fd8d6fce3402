// A framed hint with a picture, one line of text, a link and an OK button. The link
// restarts the program in mode 0 (back to the login window) and shows a help tool tip
// in mode 1.
#pragma once

#include "core/kit/mybasedialog.h"

namespace Ui {
class MyHintWinDlg;
}

class MyHintWinDlg : public myBaseDialog {
  Q_OBJECT
 public:
  MyHintWinDlg(int mode, QWidget *parent = nullptr);
  ~MyHintWinDlg() override;

  void setImages(QString path);
  void setHintWord(QString text);
  void SetHelpOrLoin(QString text);

  Ui::MyHintWinDlg *form() const { return ui; }
  // The link's rich text for a given visible text.
  static QString linkText(const QString &text);
  // Where mode 1 shows its tool tip (screen coordinates).
  QPoint toolTipPosition(const QString &text) const;

 private slots:
  void on_toolButton_clicked();
  void onLickActivited(QString link);

 private:
  Ui::MyHintWinDlg *ui;
  int mode;
};
