// The device section of the two "Device Info" dialogs: what the dialogs' slots do with one
// product look-up for one device (the maker fields, then the maker's logo, fetched by
// verified https only and at most kLogoMaxBytes, into the picture label). GUI thread; the
// owner dialog holds it and makes the workers and replies' connections itself.
#pragma once

#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>

class QLabel;
class QLineEdit;
class getFactoryThread;

class productInfoLoader {
 public:
  struct Fields {
    QLineEdit *factory, *type, *phone, *website, *mallsite;
    QLabel *logo;
  };
  static constexpr qint64 kLogoMaxBytes = 1 << 20;

  productInfoLoader(const QString &deviceId, const Fields &fields, QObject *owner);
  // Drops a download still running; a look-up still running goes by itself once done.
  ~productInfoLoader();

  // A look-up worker for the device, parent the owner, not started.
  getFactoryThread *newWorker() const;
  // A finished worker: fills the fields from its first record and returns the logo's
  // download when there is one to make (null otherwise). The caller deletes the worker.
  QNetworkReply *takeResult(getFactoryThread *t);
  // A finished logo download: shows the picture when it is one.
  void showLogo(QNetworkReply *reply);

  int results() const { return m_results; }
  bool logoShown() const { return m_logoShown; }

 private:
  const QString m_deviceId;
  Fields m_fields;
  QObject *m_owner;
  int m_results = 0;
  bool m_logoShown = false;
  QList<QPointer<QNetworkReply>> m_replies;
};
