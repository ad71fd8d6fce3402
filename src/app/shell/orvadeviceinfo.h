// One entry of the work area's device list: a 220-pixel card with the device's picture and
// location line, its name, an online mark, a cloud-replay button and a "more" button with
// the device's menu.
//
// The work area makes one per device of the list shown, taking one counted device
// reference (camsData::getDevice) that the entry owns and drops in its destructor; it
// listens to the entry's signals. GUI thread only.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QToolButton;
class orvaDevice;

// The picture part of an entry: the device picture (or a placeholder), the location pin
// and text, a blue frame when selected, dimmed unless selected or under the mouse.
class showDevicePixmapWindow : public QWidget {
  Q_OBJECT
 public:
  explicit showDevicePixmapWindow(QWidget *parent);
  void setLocation(const QString &location);

  // Set by the entry, which repaints the widget afterwards.
  bool m_selected = false;
  QImage m_image;
  QString m_location;

 protected:
  void paintEvent(QPaintEvent *event) override;
  void enterEvent(QEvent *event) override;
  void leaveEvent(QEvent *event) override;
};

class OrvaDeviceInfo : public QWidget {
  Q_OBJECT
 public:
  // List kinds: 1 my devices, 2 shared to me, 3 public, 4 collected, 6 local (LAN).
  OrvaDeviceInfo(int kind, orvaDevice *device, QWidget *parent);
  ~OrvaDeviceInfo() override;

  void setSelected(bool selected);
  bool isSelected() const { return m_selected; }
  orvaDevice *getDevice() const { return m_device; }
  int listKind() const { return m_kind; }
  QMenu *menu() const { return m_menu; }
  // The actions in menu order: info, alarm, share, collect, config, delete, delete-shared.
  QList<QAction *> menuActions() const;
  showDevicePixmapWindow *pixmapWindow() const { return m_pixmap; }
  QLabel *nameLabel() const { return m_name; }
  QToolButton *onlineMark() const { return m_onlineMark; }
  QToolButton *cloudButton() const { return m_cloudButton; }
  QToolButton *moreButton() const { return m_moreButton; }

  // The device the entry shows (read by the work area).
  orvaDevice *m_device;

 signals:
  void needRemove();
  void selected();
  void doubleClicked();
  void UpdateDeviceList();
  void DelShareDev();

 public slots:
  void oncustomContextMenuRequested(QPoint pos);
  void updateImage();
  void onCamLogined(bool connected);
  void updateLocationStr();
  void onLikeNameChanged(const QString &name);
  void onCloud();
  void onAlarm();
  void onDeviceInfo();
  void onConfig();
  void onDelete();
  void moreClick();
  void onCollect();
  void onShare();
  void onDelShareDevice();

 protected:
  void mouseDoubleClickEvent(QMouseEvent *event) override;
  void focusInEvent(QFocusEvent *event) override;

 private:
  // The signed-in account owns the device (the rights of shared and collected devices).
  bool accountOwnsDevice() const;

  showDevicePixmapWindow *m_pixmap;
  bool m_selected = false;
  QToolButton *m_onlineMark;
  QToolButton *m_cloudButton;
  QToolButton *m_moreButton;
  QLabel *m_name;
  QAction *m_alarmAction, *m_infoAction, *m_deleteAction, *m_collectAction, *m_shareAction, *m_configAction,
      *m_delShareAction;
  QMenu *m_menu;
  int m_kind;
};
