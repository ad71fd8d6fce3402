// "Share List": the accounts one of the account's devices is shared with, one row each
// with a button that cancels that share (the row "Public Share" stands for the public video
// square). It reloads at every show. Also the row and the one-call thread that fetches the
// recipients, which the my-shares card uses too. GUI thread but the thread's call.
#pragma once

#include <QByteArray>
#include <QFrame>
#include <QList>
#include <QString>

#include "core/hub/cloudcalls.h"
#include "core/kit/mybasedialog.h"
#include "orva/cloud.h"

class QBoxLayout;

namespace Ui {
class MyShareOutDeviceListDlg;
class userConfig_shareConfig_myShareBox_listBox;
}  // namespace Ui

namespace sharelist {
// One entry of a fetched list: the account's name, and whether the list had to cut it (a
// cut name names no account: it is shown marked and never sent back).
struct entry {
  QString user;
  bool cut = false;
};
// The entries of a fetched list, in its order, without empty ones.
QList<entry> entries(const ShareUserList &list);
// The recipients of `deviceId`, fetched on a worker behind the busy overlay over `parent`,
// with the list's own count; false when the cloud refused or failed.
bool fetch(const QString &deviceId, QWidget *parent, QList<entry> *out, int *count = nullptr);
}  // namespace sharelist

// One recipient: its name (or "Public Share" for "0") and the cancel button, which a row of
// a cut name does not offer.
class userConfig_shareConfig_myShareBox_listBox : public QFrame {
  Q_OBJECT
 public:
  userConfig_shareConfig_myShareBox_listBox(const QString &displayName, const QString &user, QWidget *parent,
                                            bool cut = false);
  ~userConfig_shareConfig_myShareBox_listBox() override;

  const QString &user() const { return m_user; }
  // The name is not whole: the share cannot be cancelled by it.
  bool isCut() const { return m_cut; }
  Ui::userConfig_shareConfig_myShareBox_listBox *form() const { return ui; }

 signals:
  void needDelete();

 private:
  QString m_user;
  bool m_cut;
  Ui::userConfig_shareConfig_myShareBox_listBox *ui;
};

class MyShareOutDeviceListDlg : public myBaseDialog {
  Q_OBJECT
 public:
  // The device's id and its share type when the dialog was opened.
  MyShareOutDeviceListDlg(QString deviceId, int shareType, QWidget *parent);
  ~MyShareOutDeviceListDlg() override;

  Ui::MyShareOutDeviceListDlg *form() const { return ui; }
  QList<userConfig_shareConfig_myShareBox_listBox *> rows() const;
  int loads() const { return m_loads; }

 public slots:
  // Fetches the recipients and shows one row each (or "Not sharing out").
  void loadData();
  // Cancels the share of the row that sent needDelete().
  void onDelShareUser();

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  QString m_deviceId;
  int m_shareType;
  QBoxLayout *m_list = nullptr;
  Ui::MyShareOutDeviceListDlg *ui;
  int m_loads = 0;
};
