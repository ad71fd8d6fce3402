// The device section of the two "Device Info" dialogs: one product look-up for one device
// fills the maker fields, then the maker's logo is fetched (verified https only, at most
// kLogoMaxBytes) into the picture label. GUI thread; the owner dialog is its parent.
#pragma once

#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>

class QLabel;
class QLineEdit;

class productInfoLoader : public QObject {
  Q_OBJECT
 public:
  struct Fields {
    QLineEdit *factory, *type, *phone, *website, *mallsite;
    QLabel *logo;
  };
  static constexpr qint64 kLogoMaxBytes = 1 << 20;

  productInfoLoader(const QString &deviceId, const Fields &fields, QObject *parent);
  // Drops a download still running; a running look-up deletes itself when done.
  ~productInfoLoader() override;

  // Starts a look-up (each call one more).
  void start();
  int results() const { return m_results; }
  bool logoShown() const { return m_logoShown; }

 private slots:
  void onThreadFinished();
  void onReplyFinished();
  void onError(QNetworkReply::NetworkError code);

 private:
  const QString m_deviceId;
  Fields m_fields;
  int m_results = 0;
  bool m_logoShown = false;
  QList<QPointer<QNetworkReply>> m_replies;
};
