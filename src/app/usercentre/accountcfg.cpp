/*
 * Runs the account page. On first show it fills the avatar and nickname from the hub it was built
 * with, then handles password change, nickname edit, avatar upload and sign-out. Each cloud change
 * runs on a cloudCallThread subclass through runCloudCall, and the hub is updated only after that
 * returns 0, so local state follows the cloud. When the hub pointer is null, every handler that
 * reads it returns early. The avatar icon is redrawn whenever the hub emits userImageUpdate, which
 * is connected once at load.
 */
#include "usercentre/accountcfg.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>

#include "core/hub/camsdata.h"
#include "core/hub/cloudcalls.h"
#include "core/kit/mymessagebox.h"
#include "core/kit/waiting.h"
#include "core/startup/appsettings.h"
#include "core/startup/passwordvault.h"
#include "core/startup/programend.h"
#include "ui_accountcfg.h"

namespace {

// The avatar as Base64 text (COrvaUserSetPhoto).
class setPhotoThread : public cloudCallThread {
 public:
  // The encoded bytes are moved in, so the thread object holds its own copy for as long as it
  // lives, and call() reads them through constData().
  setPhotoThread(QByteArray base64, QObject *parent) : cloudCallThread(parent), m_text(std::move(base64)) {}

 protected:
  int call() override { return COrvaUserSetPhoto(m_text.constData()); }

 private:
  QByteArray m_text;
};

}  // namespace

AccountCFg::AccountCFg(QWidget *parent) : QWidget(parent), ui(new Ui::AccountCFg), m_data(camsData::m_currentData) {
  ui->setupUi(this);
}

AccountCFg::~AccountCFg() { delete ui; }

void AccountCFg::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  // m_loaded guards only the first show; later shows keep the texts and the single connection made
  // then.
  if (m_loaded) return;
  loadData();
  m_loaded = true;
}

QPixmap AccountCFg::roundAvatar(const QPixmap &picture) {
  // The result is always 160 x 160 with a transparent fill, so the corners outside the circle stay
  // see-through. The picture is stretched to 158 x 158 inside a one-pixel margin, and a null
  // picture leaves just the rim.
  QPixmap out(160, 160);
  out.fill(QColor(255, 255, 255, 0));
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath clip;
  clip.addEllipse(QRectF(1, 1, 158, 158));
  p.setClipPath(clip);
  if (!picture.isNull()) p.drawPixmap(1, 1, picture.scaled(158, 158, Qt::IgnoreAspectRatio, Qt::FastTransformation));
  p.setClipping(false);
  // Four one-pixel rings over the edge, from the outside in.
  const int alphas[] = {150, 255, 150, 50};
  // Each ring is the odd-even difference of two ellipses one pixel apart. For i = 0, the rect
  // 0,0,160,160 minus 1,1,158,158 leaves a one-pixel band at alpha 150; i = 3 fills the band from
  // 3 to 4 pixels in at alpha 50.
  for (int i = 0; i < 4; ++i) {
    QPainterPath ring;
    ring.setFillRule(Qt::OddEvenFill);
    ring.addEllipse(QRectF(i, i, 160 - 2 * i, 160 - 2 * i));
    ring.addEllipse(QRectF(i + 1, i + 1, 158 - 2 * i, 158 - 2 * i));
    p.fillPath(ring, QColor(200, 200, 200, alphas[i]));
  }
  p.end();
  return out;
}

void AccountCFg::loadData() {
  if (!m_data) return;
  unDateImage();
  ui->label->setText(m_data->getLikeName());
  // Qt::UniqueConnection keeps a second loadData call from doubling the connection, so each image
  // update redraws only once.
  connect(m_data, &camsData::userImageUpdate, this, &AccountCFg::unDateImage, Qt::UniqueConnection);
}

void AccountCFg::unDateImage() {
  if (!m_data) return;
  ui->toolButton->setIcon(QIcon(roundAvatar(m_data->getUserImage())));
}

void AccountCFg::on_pushButton_clicked() {
  if (!m_data) return;
  // The current password is checked locally against the hub's copy before any cloud call; a
  // mismatch stops here.
  if (ui->lineEdit_5->text() != m_data->getPassword()) {
    myMessageBox::warning(this, tr("Error"), tr("Incorrect password"), QMessageBox::Ok);
    return;
  }
  const QString fresh = ui->lineEdit_3->text();
  if (fresh != ui->lineEdit_4->text()) {
    myMessageBox::warning(this, tr("Error"), tr("The two passwords do not match"), QMessageBox::Ok);
    return;
  }
  // The edit is sent only after both checks pass; a nonzero result leaves the hub and the keychain
  // untouched.
  COrvaUserEdit_Multi_Thread t(m_data->getUserId(), fresh, this);
  if (runCloudCall(&t, this) != 0) {
    myMessageBox::warning(this, tr("Error"), tr("Failed"), QMessageBox::Ok);
    return;
  }
  // The library signs the next command with the new password; the hub keeps it too.
  m_data->updateUserPwd(fresh);
  // A password the keychain remembers for this account follows the change.
  const QString user = m_data->getUserName();
  if (appSettings().accountRemembersPassword(user))
    passwordVault::store(user, fresh, nullptr, [](bool, const QString &) {});
  myMessageBox::information(this, tr("Tip"), tr("Success"), QMessageBox::Ok);
}

void AccountCFg::on_toolButton_2_clicked() {
  if (!m_data) return;
  bool ok = false;
  const QString name =
      myInputDialog::getText(this, tr("Edit name"), tr("Name"), QLineEdit::Normal, m_data->getLikeName(), &ok);
  // A cancelled dialog sends nothing; an accepted empty name is still sent.
  if (!ok) return;
  COrvaUserSetLikeName_Multi_Thread t(name, this);
  if (runCloudCall(&t, this) != 0) {
    myMessageBox::warning(this, tr("Error"), tr("Failed"), QMessageBox::Ok);
    return;
  }
  // The label and the hub change only after the cloud reports 0.
  ui->label->setText(name);
  m_data->updateLikeName(name);
}

void AccountCFg::on_toolButton_clicked() {
  const QString path = QFileDialog::getOpenFileName(this, tr("Open File"),
                                                    QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                                                    tr("Images (*.png *.jpg)"));
  if (path.isEmpty()) return;
  uploadAvatar(path);
}

bool AccountCFg::uploadAvatar(const QString &path) {
  if (!m_data) return false;
  QFile file(path);
  // A missing or unreadable file returns false without a message, unlike the size and cloud
  // failures.
  if (!file.exists() || !file.open(QIODevice::ReadOnly)) return false;
  // A bounded read: what a larger file would send cannot be a usable avatar.
  if (file.size() > maxAvatarBytes()) {
    myMessageBox::warning(this, tr("Error"), tr("The picture is too large"), QMessageBox::Ok);
    return false;
  }
  // The file is sent exactly as read, unscaled; the decode below uses the same bytes only for the
  // local copy.
  const QByteArray data = file.readAll();
  setPhotoThread t(data.toBase64(), this);
  if (runCloudCall(&t, this) != 0) {
    myMessageBox::warning(this, tr("Error"), tr("Failed"), QMessageBox::Ok);
    return false;
  }
  QImage image;
  {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // The reader probes the content for the size. An unknown format gives an invalid size, so
    // nothing is decoded and the image stays null.
    const QSize size = reader.canRead() ? reader.size() : QSize();
    // A large photo is decoded at a size the avatar can use.
    if (size.isValid() && (size.width() > 1024 || size.height() > 1024))
      reader.setScaledSize(size.scaled(1024, 1024, Qt::KeepAspectRatio));
    // A 4000 x 3000 photo is thus read as 1024 x 768, while one of 800 x 600 is read unchanged.
    if (size.isValid()) reader.read(&image);
  }
  // A file the cloud took but that is no picture leaves the built-in one.
  if (image.isNull()) image.load(QStringLiteral(":/images/10_26.png"));
  // The icon is not redrawn here; it follows the hub's userImageUpdate signal, connected in
  // loadData.
  m_data->onUserSetImage(QPixmap::fromImage(image));
  return true;
}

// Sign-out ends the program with the status declared in the header; no cloud call is made in this
// handler.
void AccountCFg::on_pushButton_2_clicked() { endProgram(kLogoutStatus); }
