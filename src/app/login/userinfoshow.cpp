/*
 * Fetches and displays a read-only user profile by name. The constructor only builds the dialog
 * and queues loadData, which runs the user-info cloud call and copies its fixed-size text fields
 * into the form. When a photo URL is present, it is requested through the current camsData, and
 * onReplyFinished decodes the reply into the avatar label.
 */
#include "login/userinfoshow.h"

#include <QDebug>
#include <QTimer>

#include "core/hub/camsdata.h"
#include "core/hub/cloudcalls.h"
#include "core/kit/applog.h"
#include "core/kit/waiting.h"
#include "ui_userinfoshow.h"

UserInfoShow::UserInfoShow(QString userName, QWidget *parent)
    : myBaseDialog(parent), ui(new Ui::UserInfoShow), m_userName(std::move(userName)) {
  ui->setupUi(this);
  setMoveAble(true);
  setTitle(tr("User Info"));
  resize(469, 236 + 35);
  // The zero-delay timer runs loadData once control returns to the event loop, after construction.
  QTimer::singleShot(0, this, &UserInfoShow::loadData);
}

UserInfoShow::~UserInfoShow() { delete ui; }

void UserInfoShow::loadData() {
  COrvaUserInfo_Multi_Thread t(m_userName, this);
  const int r = runCloudCall(&t, this);
  if (r != 0) {
    qCDebug(lcLogin) << "failed get info .............." << r;
    return;
  }
  // The info fields are fixed-size char arrays; qstrnlen stops at the array size, so a full
  // 32-byte field with no terminator yields 32 characters.
  auto text = [](const char *field, size_t size) { return QString::fromUtf8(field, int(qstrnlen(field, uint(size)))); };
  ui->lineEdit_1->setText(text(t.info.like_name, sizeof t.info.like_name));
  ui->lineEdit_2->setText(text(t.info.user_name, sizeof t.info.user_name));
  const QString sign = text(t.info.sign_text, sizeof t.info.sign_text);
  ui->lineEdit->setText(sign.isEmpty() ? tr("Not set the signature") : sign);
  const QString photo = text(t.info.photo_url, sizeof t.info.photo_url);
  // With no photo URL or no current camsData, the label keeps its picture from the form.
  if (photo.isEmpty() || !camsData::m_currentData) return;
  QNetworkReply *reply = camsData::m_currentData->requestUrl(photo, true);
  // The reply is released when it ends, whether or not this dialog is still there.
  connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
  connect(reply, &QNetworkReply::finished, this, &UserInfoShow::onReplyFinished);
  connect(reply, &QNetworkReply::errorOccurred, this, &UserInfoShow::onError);
}

void UserInfoShow::onReplyFinished() {
  auto *reply = qobject_cast<QNetworkReply *>(sender());
  if (!reply) return;
  if (reply->error() == QNetworkReply::NoError) {
    QImage image;
    if (camsData::decodeNetworkPicture(reply->readAll(), &image)) {
      // The picture is stretched to the label's exact size, ignoring aspect ratio; a failed decode
      // leaves the label as it was.
      ui->label_3->setPixmap(
          QPixmap::fromImage(image).scaled(ui->label_3->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
      m_avatarShown = true;
    }
  }
}

void UserInfoShow::onError(QNetworkReply::NetworkError) {
  // Only the reply that reported the error is closed; its release is left to the finished
  // connection.
  if (auto *reply = qobject_cast<QNetworkReply *>(sender())) reply->close();
}
