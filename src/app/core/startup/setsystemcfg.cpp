/*
 * Implements the system settings dialog, built from three exclusive pairs of radio buttons.
 * on_pushButton_clicked saves the language choice and on_pushButton_3_clicked saves the other
 * choices, and each then requests a restart once the user confirms. The apply button and the first
 * page's button are hidden at construction. setAutoStart writes or removes a desktop autostart
 * entry whose Exec value is quoted by desktopExecValue.
 */
#include "core/startup/setsystemcfg.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include "core/kit/mymessagebox.h"
#include "core/startup/appinfo.h"
#include "core/startup/apprestart.h"
#include "core/startup/appsettings.h"
#include "ui_setsystemcfg.h"

setSystemCfg::setSystemCfg(QWidget *parent) : myBaseDialog(parent), ui(new Ui::setSystemCfg) {
  ui->setupUi(this);
  setMoveAble(true);
  setTitle(tr("System Settings"));

  // The ids 0 and 1 are what checkedId() returns and what on_pushButton_3_clicked stores; it
  // returns -1 when neither button is checked.
  minimizeGroup = new QButtonGroup(this);
  minimizeGroup->addButton(ui->radioButton, 0);
  minimizeGroup->addButton(ui->radioButton_2, 1);
  autoLoginGroup = new QButtonGroup(this);
  autoLoginGroup->addButton(ui->radioButton_3, 0);
  autoLoginGroup->addButton(ui->radioButton_4, 1);
  languageGroup = new QButtonGroup(this);
  languageGroup->addButton(ui->radioButton_5, 0);
  languageGroup->addButton(ui->radioButton_6, 1);

  // Runs after the groups exist and sets only the language buttons.
  initButtonState();

  auto *pages = new QButtonGroup(this);
  pages->setExclusive(true);
  pages->addButton(ui->pushButton_4, 0);
  pages->addButton(ui->pushButton_5, 1);
  // setChecked does not emit clicked, so on_pushButton_5_clicked does not run here.
  ui->pushButton_5->setChecked(true);
  ui->pushButton_4->hide();
  ui->pushButton_3->hide();
}

setSystemCfg::~setSystemCfg() { delete ui; }

void setSystemCfg::initButtonState() {
  // Only a stored "Chinese_s" checks Chinese; nothing stored shows English.
  if (appSettings::isChineseValue(appSettings().value(settingsKey::LanguageType)))
    ui->radioButton_5->setChecked(true);
  else
    ui->radioButton_6->setChecked(true);
}

void setSystemCfg::on_pushButton_clicked() {
  {
    // The store is synced and released before the question is asked, so the language choice stays
    // saved even when the restart is cancelled.
    appSettings s;
    s.setValue(settingsKey::LanguageType, ui->radioButton_5->isChecked() ? QLatin1String(settingsKey::ChineseValue)
                                                                         : QLatin1String(settingsKey::EnglishValue));
    s.sync();
  }
  const auto answer = myMessageBox::information(
      this, tr("Tip"), tr("After the restart to take effect,Sure to restart the program immediately?"),
      QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
  // On Cancel the saved language takes effect at the next start.
  if (answer != QMessageBox::Ok) return;
  QApplication::processEvents();
  requestRestart();
}

void setSystemCfg::on_pushButton_2_clicked() { close(); }

void setSystemCfg::on_pushButton_3_clicked() {
  const auto answer =
      myMessageBox::information(this, tr("Tip"), tr("After the restart to take effect,Sure to restart the program?"),
                                QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
  // Unlike the language button, Cancel here saves nothing.
  if (answer != QMessageBox::Ok) return;
  {
    appSettings s;
    s.setValue(settingsKey::minSetting, minimizeGroup->checkedId());
    s.setValue(settingsKey::languageSetting, languageGroup->checkedId());
    s.setValue(settingsKey::startSetting, ui->checkBox->isChecked());
    s.sync();
  }
  setAutoStart(ui->checkBox->isChecked());
  QApplication::processEvents();
  requestRestart();
}

void setSystemCfg::on_pushButton_4_clicked() { ui->stackedWidget->setCurrentIndex(0); }
void setSystemCfg::on_pushButton_5_clicked() { ui->stackedWidget->setCurrentIndex(1); }

void setSystemCfg::enableApply() {
  ui->pushButton_3->setEnabled(true);
  ui->pushButton_3->setStyleSheet(
      QStringLiteral("QPushButton{border: 1px solid  #B0B0B0;color :  rgb(42,42,42);font: 100 12pt \"Bauhaus "
                     "93\";border-radius:9px;}QPushButton:hover{border: 1px solid rgb(42,141,245);border-radius: "
                     "9px;color :  rgb(42,42,42);font: 100 12pt \"Bauhaus 93\";}"));
}

void setSystemCfg::on_checkBox_clicked() { enableApply(); }
void setSystemCfg::onButtonToggled(int, bool) { enableApply(); }

QString setSystemCfg::autoStartFile() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/autostart/orvaCMS.desktop");
}

// Escapes in two layers. The first adds a backslash before the characters reserved inside Exec
// quotes and doubles '%'. The second applies the entry format's string escapes to backslashes and
// control characters. Example: /opt/a$b becomes /opt/a\$b, then "/opt/a\\$b"; 50% becomes "50%%".
QString setSystemCfg::desktopExecValue(const QString &program) {
  QString quoted;
  for (const QChar c : program) {
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
      quoted += QLatin1Char('\\');
    else if (c == QLatin1Char('%'))
      quoted += QLatin1Char('%');
    quoted += c;
  }
  QString value = QStringLiteral("\"");
  for (const QChar c : quoted) {
    if (c == QLatin1Char('\\'))
      value += QStringLiteral("\\\\");
    else if (c == QLatin1Char('\n'))
      value += QStringLiteral("\\n");
    else if (c == QLatin1Char('\r'))
      value += QStringLiteral("\\r");
    else if (c == QLatin1Char('\t'))
      value += QStringLiteral("\\t");
    else
      value += c;
  }
  return value + QLatin1Char('"');
}

void setSystemCfg::setAutoStart(bool on) {
  // The desktop's own autostart folder; the program path is quoted as the entry format
  // asks, so no path can add arguments or lines.
  const QString file = autoStartFile();
  if (!on) {
    // Removing an entry that does not exist just fails without a message.
    QFile::remove(file);
    return;
  }
  // Creates the autostart folder when it does not exist yet.
  QDir().mkpath(QFileInfo(file).absolutePath());
  const QString exec = desktopExecValue(QCoreApplication::applicationFilePath());
  QSaveFile out(file);
  // If the file cannot be opened, any existing entry is kept as it was.
  if (!out.open(QIODevice::WriteOnly)) return;
  QString name = QCoreApplication::applicationName();
  // Stripping line breaks keeps the name on its own single Name= line.
  name.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
  const QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\n").arg(name, exec);
  out.write(entry.toUtf8());
  // QSaveFile replaces the entry only on commit, so a partial write never leaves a half-written
  // file.
  out.commit();
}
