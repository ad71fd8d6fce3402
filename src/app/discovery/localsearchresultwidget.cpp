#include "discovery/localsearchresultwidget.h"

#include <QPixmap>
#include <QRegularExpression>
#include <vector>

#include "core/hub/camsdata.h"
#include "discovery/getdevicestatethread.h"
#include "ui_localsearchresultwidget.h"

localSearchResultWidget::localSearchResultWidget(const QString &deviceId, QWidget *parent)
    : QFrame(parent), m_deviceId(deviceId), ui(new Ui::localSearchResultWidget) {
  ui->setupUi(this);
  // The form's name carries its style rule; automation picks a card out by its device.
  setProperty("automationKey", deviceId);
  ui->label_2->setText(deviceId);
  ui->label_8->setText(tr("Device Type:"));
  ui->label_9->setText(tr("Manufacturers:"));
  ui->pushButton->hide();
  connect(ui->pushButton, &QPushButton::clicked, this, &localSearchResultWidget::needAdd);
  setFixedSize(340, 265);
}

localSearchResultWidget::~localSearchResultWidget() { delete ui; }

namespace {

bool lowerAlnum(QChar c) {
  return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}
bool labelChar(QChar c) { return lowerAlnum(c) || c == QLatin1Char('-'); }

}  // namespace

// Whether the whole text is of the language of
//   ^[a-z0-9]+([._\-]*[a-z0-9])*@([a-z0-9]+[-a-z0-9]*[a-z0-9]+.){1,63}[a-z0-9]+$
// ("." any character, a line feed too), decided in one pass: a backtracking match of that
// pattern takes tens of milliseconds on a hostile name.
bool localSearchResultWidget::hasMailForm(const QString &s) {
  const int at = s.indexOf(QLatin1Char('@'));
  if (at < 1 || !lowerAlnum(s.at(0)) || !lowerAlnum(s.at(at - 1))) return false;
  for (int i = 0; i < at; ++i)
    if (!labelChar(s.at(i)) && s.at(i) != QLatin1Char('.') && s.at(i) != QLatin1Char('_')) return false;
  // The domain d = s[at+1..]: reach[p] holds bit k when d[0..p) splits into k groups (a
  // label of two or more of [-a-z0-9] that begins and ends with [a-z0-9], then any one
  // character); bit 63 is the last a group count may reach.
  const int from = at + 1;
  const int n = s.size() - from;
  auto ch = [&](int p) { return s.at(from + p); };
  std::vector<quint64> reach(size_t(n) + 2, 0);
  reach[0] = 1;
  quint64 acc = 0;  // the reach of every label start in the current run, up to two before p
  bool inRun = false;
  int runStart = 0;
  for (int p = 0; p <= n; ++p) {
    // A label ends before p (at least two characters of the run): one more group when a
    // character follows.
    if (p >= 2 && inRun && lowerAlnum(ch(p - 1)) && acc != 0 && p < n) reach[size_t(p) + 1] |= acc << 1;
    if (p == n) break;
    if (labelChar(ch(p))) {
      if (!inRun) {
        inRun = true;
        runStart = p;
        acc = 0;
      } else if (p - 1 >= runStart && lowerAlnum(ch(p - 1))) {
        acc |= reach[size_t(p) - 1];
      }
    } else {
      inRun = false;
      acc = 0;
    }
  }
  // The last part: [a-z0-9]+ up to the end, after one group or more.
  for (int p = n - 1; p >= 0 && lowerAlnum(ch(p)); --p)
    if (reach[size_t(p)] & ~quint64(1)) return true;
  return false;
}

QString localSearchResultWidget::maskOwner(const QString &owner) {
  // The whole text: "$" alone would also match before a last line feed.
  static const QRegularExpression mobile(
      QRegularExpression::anchoredPattern(QStringLiteral("^1[3|4|5|8][0-9]\\d{8}$")));
  QString s = owner;
  if (hasMailForm(s)) {
    const int at = s.indexOf(QLatin1Char('@'));
    const int dot = s.indexOf(QLatin1Char('.'), at + 1);
    if (dot > at)
      s.replace(at + 1, dot - at - 1, QStringLiteral("**"));
    else
      s.replace(at + 1, s.size() - at - 2, QStringLiteral("**"));
    return s;
  }
  if (mobile.match(s).hasMatch()) return s.replace(3, 4, QStringLiteral("****"));
  if (s.isEmpty()) return s;
  const QString last = s.right(s.size() >= 2 && s.at(s.size() - 1).isLowSurrogate() ? 2 : 1);
  if (last.toLocal8Bit().size() < 2) {
    if (s.size() == 1) return s;
    return s.left(s.size() - 2) + QStringLiteral("**");
  }
  return s.left(s.size() - last.size()) + QLatin1Char('*');
}

void localSearchResultWidget::setMoreInfo(int online, int added, const QString &owner) {
  m_online = online == 1;
  ui->label_6->setText(online == 0 ? tr("Off-line") : online == 1 ? tr("On-line") : tr("Unknow"));
  if (added == 2) {
    ui->label_5->setText(maskOwner(owner));
  } else if (added == 1) {
    ui->label_5->setText(tr("Has been added"));
  } else {
    ui->label_5->setText(tr("Not be added"));
    ui->pushButton->show();
  }
  ui->label_7->setPixmap(QPixmap(added != 0 ? QStringLiteral(":/images/yes.png") : QStringLiteral(":/images/new.png")));
}

void localSearchResultWidget::setCodeAndFactory(const QString &code, const QString &factory) {
  ui->label_3->setText(code.isEmpty() || code == QLatin1String("OEM001") ? tr("Unknow") : code);
  ui->label_4->setText(factory.isEmpty() ? tr("Unknow") : factory);
}

void localSearchResultWidget::SetAddButCtrl() {
  ui->pushButton->hide();
  ui->label_5->setText(tr("Has been added"));
  ui->label_7->setPixmap(QPixmap(QStringLiteral(":/images/yes.png")));
}

void localSearchResultWidget::updatePic(const QString &url) {
  m_picUrl = url;
  if (url.isEmpty() || !camsData::m_currentData) return;
  if (!url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) return;
  QNetworkReply *reply = camsData::m_currentData->requestUrl(url, true);
  if (!reply) return;
  connect(reply, &QNetworkReply::finished, this, &localSearchResultWidget::onPicReadyRead);
  connect(reply, &QNetworkReply::errorOccurred, this, &localSearchResultWidget::onPicError);
}

void localSearchResultWidget::onPicReadyRead() {
  auto *reply = qobject_cast<QNetworkReply *>(sender());
  if (!reply) return;
  if (reply->error() == QNetworkReply::NoError) {
    QPixmap pic;
    if (pic.loadFromData(reply->readAll()) && !pic.isNull())
      ui->label->setPixmap(pic.scaled(ui->label->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
  }
  reply->deleteLater();
}

void localSearchResultWidget::onPicError(QNetworkReply::NetworkError) {
  if (auto *reply = qobject_cast<QNetworkReply *>(sender())) reply->close();
}

void localSearchResultWidget::onThreadFinished() {
  auto *t = qobject_cast<getFactoryThread *>(sender());
  if (!t) return;
  if (!t->m_ok) {
    ui->label_3->setText(tr("Unknow"));
    ui->label_4->setText(tr("Unknow"));
  } else {
    ui->label_3->clear();
    ui->label_4->clear();
  }
  t->deleteLater();
}

void localSearchResultWidget::on_pushButton_clicked() {}
