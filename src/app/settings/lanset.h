// The modal "Lan Setting" dialog of one connected camera: address by DHCP or a static
// IPv4 address with mask and gateway, DNS automatic or two servers, and the device's port.
// Read once on the first show, written whole on OK after the typed values were checked
// (buildRecord); both calls run on workers behind the busy box. GUI thread only; the
// parameter page runs it with exec().
#pragma once

#include <QString>

#include "core/kit/mybasedialog.h"
#include "orva/video.h"

class QLineEdit;
class orvaDevice;
namespace Ui {
class lanSet;
}

class lanSet : public myBaseDialog {
  Q_OBJECT
 public:
  // What the form holds.
  struct form {
    bool dhcp = true;
    QString address, mask, gateway;
    bool autoDns = true;
    QString dns1, dns2;
    int port = 0;
  };
  enum class field { None, Address, Mask, Gateway, Dns1, Dns2, Port };

  // The caller holds a use of the device while the dialog runs.
  lanSet(orvaDevice *device, QWidget *parent);
  ~lanSet() override;

  // The record to send for a form (spaces removed from every address), or false with the
  // field at fault and why: a static address needs a valid address, and a mask and gateway
  // that are valid when given; a manual DNS text is sent as typed when it fits its 16-byte
  // field; the port goes as the spin box shows it.
  static bool buildRecord(const form &f, orva_getnetinfo_rsp *out, field *bad, QString *why);
  // True for four dotted numbers 0 to 255 of at most three digits each.
  static bool isAddress(const QString &text);

  // Why the last OK sent nothing (empty when it sent).
  QString lastRefusal() const { return m_lastRefusal; }

 protected:
  void showEvent(QShowEvent *event) override;

 private slots:
  void on_checkBox_toggled(bool checked);
  void on_checkBox_2_toggled(bool checked);
  void on_pushButton_clicked();
  void onLogined(bool login);
  void loadData();
  void on_pushButton_3_clicked();

 private:
  QLineEdit *editFor(field f) const;

  Ui::lanSet *ui;
  bool m_loaded = false;
  orvaDevice *m_device;
  QString m_lastRefusal;
};
