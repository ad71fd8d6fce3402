// The sharing tabs no window of the program opens (kept for a host that wants them):
// userConfig_shareConfig ("Shared device" and "Share to me"), its page of the devices the
// account shares out (list kind 5, with a refresh button) and that page's card of one
// device with its share type, its recipients and a share button. Every cloud call runs on
// a worker behind the busy overlay. A card holds one use of its device. GUI thread only.
#pragma once

#include <QFrame>
#include <QList>
#include <QWidget>

class QBoxLayout;
class QLabel;
class QRadioButton;
class QTabWidget;
class QToolButton;
class camsData;
class orvaDevice;
class userConfig_shareConfig_myShareBox_listBox;
class userConfig_shareconfig_shareTome;

class userConfig_shareConfig_myShareBox : public QFrame {
  Q_OBJECT
 public:
  userConfig_shareConfig_myShareBox(orvaDevice *device, QWidget *parent);
  ~userConfig_shareConfig_myShareBox() override;

  orvaDevice *device() const { return m_device; }
  QList<userConfig_shareConfig_myShareBox_listBox *> rows() const;
  QRadioButton *publicRadio() const { return m_public; }
  QRadioButton *privateRadio() const { return m_private; }
  QToolButton *shareButton() const { return m_share; }

 public slots:
  // Fetches the recipients (the card does this once after it was built).
  void loadRecipients();

 private slots:
  void on_radioButton_clicked(bool checked);
  void on_radioButton_2_clicked(bool checked);
  void on_toolButton_clicked();
  void onBoxNeedDelete();

 private:
  void addRow(const QString &name, const QString &user, bool cut = false);
  void removeRows();

  orvaDevice *m_device;
  QLabel *m_picture, *m_name, *m_state, *m_location;
  QRadioButton *m_public, *m_private;
  QToolButton *m_share;
  QBoxLayout *m_rows;
};

class userConfig_shareConfig_myShare : public QWidget {
  Q_OBJECT
 public:
  explicit userConfig_shareConfig_myShare(QWidget *parent);

  QList<userConfig_shareConfig_myShareBox *> boxes() const { return m_boxes; }
  QToolButton *refreshButton() const { return m_refresh; }

 public slots:
  // Lists the shared devices again, the online ones first.
  void loadData();

 private slots:
  void on_toolButton_clicked();

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  camsData *m_data;
  QList<userConfig_shareConfig_myShareBox *> m_boxes;
  QToolButton *m_refresh;
  QWidget *m_contents;
  QBoxLayout *m_list;
  bool m_shown = false;
};

class userConfig_shareConfig : public QWidget {
  Q_OBJECT
 public:
  explicit userConfig_shareConfig(QWidget *parent);
  QTabWidget *tabs() const { return m_tabs; }

 private:
  QTabWidget *m_tabs;
};
