/*
 * A plain main dialog showing the program's name. It raises itself on the message "raies",
 * minimises without a tray, and ends the whole event loop when closed.
 */
#include "core/mainwindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "core/windowhelpers.h"

mainWindow::mainWindow(camsData *data, QWidget *parent) : QDialog(parent), m_data(data) {
  setWindowTitle(QCoreApplication::applicationName());
  setWindowIcon(QIcon(QStringLiteral(":/images/mobile_me.png")));
  resize(1280, 768);
  auto *layout = new QVBoxLayout(this);
  auto *name = new QLabel(QCoreApplication::applicationName(), this);
  name->setAlignment(Qt::AlignCenter);
  layout->addWidget(name);
}

void mainWindow::onMessage(const QString &message) {
  // Only this exact text is matched; any other message is ignored.
  if (message == QLatin1String("raies")) raiseWindow(this);
}

void mainWindow::onMin() { minimizeWindow(this, nullptr); }

void mainWindow::closeEvent(QCloseEvent *event) {
  event->accept();
  // Ends the application's main loop with code 0, not just this dialog.
  QCoreApplication::exit(0);
}

void mainWindow::keyPressEvent(QKeyEvent *event) {
  // Esc must not hide the main window behind the user's back.
  if (event->key() == Qt::Key_Escape) return;
  QDialog::keyPressEvent(event);
}
