// The work area: page 0 of the main window's page stack, built once after the login window
// was accepted and kept until the main window closes. Left, the user panel, the command
// buttons and the list-kind combo box; right, its own page stack: the live page (the grid
// of up to 25 live tiles above the horizontal device strip), the local picture and
// recording pages, and the device-management page.
//
// Threads: GUI thread only. Cloud lists are fetched a page at a time on a
// getDeviceListThread, the LAN list on a localSearchThread, removals and shares on one-call
// workers, each behind the busy overlay.
//
// Ownership: the form, the tiles and the list entries are children of the work area; each
// entry owns one counted reference of its device, each tile one of the device it plays;
// the list thread is owned (null when none). The dialogs the side buttons open live while
// they run.
//
// Its host, the main window, calls setMode (3 account lists, 2 local, 1 public), PartOne /
// PartFour and reads arrangement(); the add-device dialog's needUpdataMyDevList() goes to
// UpdataMyDevList(). Pages 1 and 2 of the stack are the media library's
// localPicturePage and localVideoPage, opened by "View Photo" (on_pushButton_5_clicked) and
// "View Recording" (on_pushButton_7_clicked).
#pragma once

#include <QFrame>
#include <QList>
#include <QPointer>

class FlowLayout;
class OrvaDeviceInfo;
class QAction;
class QButtonGroup;
class QGridLayout;
class QWidget;
class adddevice;
class localPicturePage;
class localVideoPage;
class loadingWidget;
class slicedBuild;
class camsData;
class getDeviceListThread;
class orvaDevice;
class msgboxshow;
class personalinfo;
class playwidget;

namespace Ui {
class workwindow;
}

class workwindow : public QFrame {
  Q_OBJECT
 public:
  // The grid arrangements of setLayouts, one bit each; 0 is no grid.
  enum ChildState {
    NoGrid = 0x0,
    One = 0x1,
    Four = 0x2,
    SixBig = 0x4,
    Nine = 0x8,
    EightBig = 0x10,
    TenTwoBig = 0x20,
    ThirteenCentre = 0x40,
    Sixteen = 0x80,
    TenBig = 0x100,
    ThirteenFourBig = 0x200,
    FourteenBig = 0x400,
    SeventeenBig = 0x800,
    NineteenTwoBig = 0x1000,
    TwentyTwoBig = 0x2000
  };
  // Tiles the grid can hold.
  static constexpr int kTiles = 25;
  // Records of one cloud list page.
  static constexpr int kPageSize = 10;

  // `data` is the session hub (camsData::m_currentData); not owned.
  workwindow(camsData *data, QWidget *parent);
  ~workwindow() override;

  // ---- the live grid ----
  // 3: "My Devices", "Devices shared to me", "Collection equipment", "Public device";
  // 2: "Local device"; 1: "Public device"; others: no items. Closes every tile first.
  void setMode(int mode);
  void PartOne();
  void PartFour();
  // The tile of a slot, made on first use (hidden until a grid shows it).
  playwidget *getView(unsigned int index);
  // Rebuilds the grid for an arrangement, tile k being the tile of slot (offset + k) mod 25.
  void setLayouts(ChildState state, int offset);
  // Maximises the tile in the grid, or restores the grid when one is maximised.
  void setFullShow(playwidget *tile);
  // Shows the grid frame full screen, or puts it back.
  void setFullScreen(bool on);
  void setCurrentSelection(playwidget *tile);
  // Whether a tile plays the entry's device (close false: that tile shakes; close true: it
  // is selected and closed).
  bool checkHasPlayed(OrvaDeviceInfo *entry, bool close);

  // ---- device management ----
  void initCtrlInfo();
  // After a sign-in on the page over a work area made for local login: the user panel and
  // the local-login controls follow the account, as in a work area made after the sign-in.
  void followAccount();
  void InitDeviceManage();
  // Asks and removes the entry's device of list kind 1 (own) or 2 (shared to the
  // account), closing a tile that plays it first; true when it was removed.
  bool onDeleteDevice_del(OrvaDeviceInfo *entry, int kind);
  bool checkHasPlayed_Del(OrvaDeviceInfo *entry, bool flag);
  bool DelDevice(QString deviceId, int kind);
  // Schedules a reload of the current list.
  void updateList();
  // Shows the picture folder in lineEdit and the recording folder in lineEdit_2.
  void InitPicAndVideoInfo();

  // ---- for the main window, the media pages and tests ----
  Ui::workwindow *form() const { return ui; }
  localPicturePage *picturePage() const { return m_pictures; }
  localVideoPage *videoPage() const { return m_videos; }
  int arrangement() const { return m_state; }
  int pageOffset() const { return m_offset; }
  int tileCount() const { return m_count; }
  bool tileMaximised() const { return m_maximised; }
  bool gridFullScreen() const { return m_fullScreen; }
  playwidget *selectedTile() const { return m_selected; }
  const QList<playwidget *> &tiles() const { return m_tiles; }
  const QList<OrvaDeviceInfo *> &entries() const { return m_entries; }
  int listKind() const { return m_listKind; }
  getDeviceListThread *listThread() const { return m_listThread; }
  // The LAN list's entries are still being made (a slice at a time).
  bool localListBuilding() const;
  QAction *alarmAction() const { return m_alarmAction; }
  QAction *deleteAction() const { return m_deleteAction; }
  QAction *stateAction() const { return m_stateAction; }
  QAction *configAction() const { return m_configAction; }
  bool selectedDeviceCollected() const { return m_selectedCollected; }

  // Opens another user's information dialog (as a shared-device message does).
  Q_INVOKABLE void showUserInfo(const QString &userName);

 public slots:
  // ---- lists ----
  void UpDataDevList(int index);
  void onComboBoxCurrentIndexChanged(int index);
  void MyCollectDevice();
  void FriendsShare();
  void on_label_22_linkActivated(QString link);
  void onThreadFinished();
  void updateData();
  void onValueChange();
  void onScrollAreaValueChanged(int value);
  void UpDateDeviceListChang();
  void onUpdateList();
  void UpdataMyDevList();
  void onInfoSelected();
  void onInfoDoubleClicked();
  // ---- grid ----
  void onViewDoubleClicked();
  void updateSelect();
  void updateState();
  void onFullScreen();
  void returnFromShowFullScreen();
  void on_toolButton_clicked();
  void on_toolButton_2_clicked();
  void on_toolButton_3_clicked();
  // ---- user panel, side buttons, management, selected-device bar ----
  void updateLikeName();
  void updateSignInfo();
  void UpdateHeadIconPic();
  void on_toolButton_11_clicked();
  void on_toolButton_7_clicked();
  void on_pushButton_4_clicked();
  void on_pushButton_6_clicked();
  void on_pushButton_8_clicked();
  void on_pushButton_2_clicked();
  void on_pushButton_3_clicked();
  void on_pushButton_5_clicked();
  void on_pushButton_7_clicked();
  void on_toolButton_16_clicked();
  void on_toolButton_17_clicked();
  void on_toolButton_18_clicked();
  void onButtonGroup(int id);
  void onNeedRemove();
  void onDeleteDevice();
  void onConfigDevice();
  void onShowDeviceState();
  void onAlarmMessage();

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void wheelEvent(QWheelEvent *event) override;
  void paintEvent(QPaintEvent *event) override;
  void showEvent(QShowEvent *event) override;

 private slots:
  // The strip's horizontal position changed: at its end the next page is fetched.
  void onStripScrolled(int value);

 private:
  // Fetches the next cloud page when the strip is at its end and more pages exist.
  void maybeFetchNextPage();
  // The list of combo index (forced flags and the one local search decide the kind).
  void loadList(int index);
  // Empties the strip: entries scheduled for deletion, the list thread dropped.
  void clearStrip();
  // Adds one entry to the strip (with the signal connections of its kind).
  OrvaDeviceInfo *addEntry(int kind, orvaDevice *device);
  // Removes every device card page of the management stack built by an earlier opening.
  void clearDeviceManage();
  // The account's avatar file "<data>/Users/<name>/user.png"; empty without a name.
  QString avatarFile() const;
  // The avatar of the account, scaled into label_4 with the given offsets.
  void showAvatar(const QPixmap &picture, int heightOffset, int widthOffset);
  // The signature line of the user panel, fitted to its width.
  void showSignature(const QString &text);
  // Shows the tool tip "No device currently selected!" at pushButton_2.
  void tipNoSelection();
  // The device of the selected tile, or null.
  orvaDevice *selectedDevice() const;
  // The list kind shown at a combo index (-1 when it names none).
  int kindOfIndex(int index) const;
  // Arms the next page the last one asked for, once no page's busy loop runs.
  void armNextPage();

  int m_delWindowNumber = 0;
  playwidget *m_playing_Win = nullptr;
  QString m_selectedDateFolder;
  getDeviceListThread *m_listThread = nullptr;
  // Makes the LAN list's entries a slice at a time; the next list load deletes it.
  QPointer<slicedBuild> m_localBuild;
  // The overlay of a LAN search under way; another list cuts the search short.
  QPointer<loadingWidget> m_searchOverlay;
  // A cloud page is being fetched (its busy loop runs); the next page that the last one
  // asks for by itself (a short public page pulls, a narrow strip fills), armed after it.
  bool m_inPage = false, m_pullNext = false, m_fillNext = false;
  Ui::workwindow *ui;
  camsData *m_data;
  QList<OrvaDeviceInfo *> m_entries;
  int m_state = 0;
  bool m_fullScreen = false;
  bool m_maximised = false;
  int m_maximisedIndex = 0;
  int m_offset = 0;
  int m_count = 0;
  QList<playwidget *> m_tiles;
  playwidget *m_selected = nullptr;
  int m_dense = 0;  // 1 while more than 8 tiles show; every tile keeps a reference
  QAction *m_tileAction1 = nullptr, *m_tileAction2 = nullptr;  // handed to every tile; never set
  QAction *m_deleteAction, *m_alarmAction, *m_stateAction, *m_configAction;
  bool m_selectedCollected = false;
  QPointer<adddevice> m_addDevice;
  QPointer<personalinfo> m_personalInfo;
  localPicturePage *m_pictures = nullptr;
  localVideoPage *m_videos = nullptr;
  QPointer<msgboxshow> m_messages;
  bool m_extraPageShown = false;
  int m_listKind = 0;
  int m_lastPagePos = 0, m_lastPageMax = 0;
  bool m_wheelUp = false;
  bool m_localForced = false, m_publicForced = false;
  bool m_oneLocalSearch = false;
  bool m_firstShow = true;
  // The management pages of the last opening and their button group.
  QList<QWidget *> m_managePages;
  QButtonGroup *m_manageGroup = nullptr;
};
