// "System Settings": the interface language (stored in "LanguageType", applied at the
// next start, with an offer to restart at once). The form also holds a page of basic
// settings and an "Apply" button, both hidden.
#pragma once

#include "core/kit/mybasedialog.h"

class QButtonGroup;
namespace Ui {
class setSystemCfg;
}

class setSystemCfg : public myBaseDialog {
  Q_OBJECT
 public:
  explicit setSystemCfg(QWidget *parent = nullptr);
  ~setSystemCfg() override;

  // Writes or removes the start-with-the-system entry for this program.
  static void setAutoStart(bool on);
  // The desktop autostart entry the above manages.
  static QString autoStartFile();
  // A program path as the quoted Exec value of a desktop entry: the quoting escapes, "%"
  // doubled (no field code), then the escapes of a string value.
  static QString desktopExecValue(const QString &program);

  Ui::setSystemCfg *form() const { return ui; }

 private slots:
  void on_pushButton_clicked();
  void on_pushButton_2_clicked();
  void on_pushButton_3_clicked();
  void on_pushButton_4_clicked();
  void on_pushButton_5_clicked();
  void on_checkBox_clicked();
  void onButtonToggled(int id, bool isChecked);

 private:
  void initButtonState();
  void enableApply();

  Ui::setSystemCfg *ui;
  QButtonGroup *minimizeGroup;
  QButtonGroup *autoLoginGroup;
  QButtonGroup *languageGroup;
};
