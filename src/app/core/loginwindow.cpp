/*
 * Builds a fixed dialog with a centred logo and a "Local login" link set between two stretches.
 * Following the link accepts the dialog.
 */
#include "core/loginwindow.h"

#include <QCoreApplication>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include "core/appinfo.h"

loginWindow::loginWindow(camsData *data, QWidget *parent) : QDialog(parent), m_data(data) {
  setWindowTitle(QCoreApplication::applicationName());
  setWindowIcon(QIcon(QStringLiteral(":/images/mobile_me.png")));
  resize(320, 370);
  auto *layout = new QVBoxLayout(this);
  auto *logo = new QLabel(this);
  logo->setPixmap(QPixmap(QStringLiteral(":/images/log_ti.png")));
  logo->setAlignment(Qt::AlignCenter);
  layout->addStretch();
  layout->addWidget(logo);
  auto *local = new QLabel(this);
  local->setObjectName(QStringLiteral("label_6"));
  local->setAlignment(Qt::AlignCenter);
  // The href is never read: any activation of this label accepts the dialog.
  local->setText(QStringLiteral("<a href=\"back\"><span style=\" font-size:11pt; text-decoration: underline; "
                                "color:#696969;\">%1</span></a>")
                     .arg(tr("Local login")));
  layout->addWidget(local);
  layout->addStretch();
  connect(local, &QLabel::linkActivated, this, &loginWindow::on_label_6_linkActivated);
}

// Closes the dialog with QDialog::Accepted as its result, whatever the link text.
void loginWindow::on_label_6_linkActivated(const QString &) { accept(); }
