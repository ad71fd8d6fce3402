// The work area: construction and the live grid (arrangements, pages, the maximised tile,
// full screen, selection and the selected-device bar).
#include "shell/workwindow.h"

#include <QAction>
#include <QComboBox>
#include <QDebug>
#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QStyleOptionComboBox>
#include <QPainter>
#include <QScrollBar>
#include <QValidator>

#include "core/hub/camsdata.h"
#include "core/hub/orvadevice.h"
#include "core/kit/applog.h"
#include "core/kit/flowlayout.h"
#include "core/kit/waiting.h"
#include "core/media/decodewidget.h"
#include "library/localpicturepage.h"
#include "library/localvideopage.h"
#include "live/playwidget.h"
#include "shell/featureanswers.h"
#include "shell/orvadeviceinfo.h"
#include "ui_workwindow.h"
#include "usercentre/getdevicelistthread.h"

namespace {

// One tile's place in a grid: row, column, rows and columns it spans.
struct cell {
  int row, col, rows = 1, cols = 1;
};

// Cells of `count` tiles row by row in a grid `columns` wide from (row, col) on.
void rowByRow(QList<cell> &out, int row, int fromCol, int toCol, int rows) {
  for (int r = row; r < row + rows; ++r)
    for (int c = fromCol; c <= toCol; ++c) out.append({r, c});
}

// The placement of tile k of each arrangement (an unknown value gives the 25-tile grid).
QList<cell> cellsOf(int state) {
  QList<cell> k;
  switch (state) {
    case workwindow::One: k = {{0, 0}}; break;
    case workwindow::Four: rowByRow(k, 0, 0, 1, 2); break;
    case workwindow::SixBig:
      k = {{0, 0, 2, 2}, {0, 2}, {1, 2}};
      rowByRow(k, 2, 0, 2, 1);
      break;
    case workwindow::Nine: rowByRow(k, 0, 0, 2, 3); break;
    case workwindow::EightBig:
      k = {{0, 0, 3, 3}, {0, 3}, {1, 3}, {2, 3}};
      rowByRow(k, 3, 0, 3, 1);
      break;
    case workwindow::TenTwoBig:
      k = {{0, 0, 2, 2}, {0, 2, 2, 2}};
      rowByRow(k, 2, 0, 3, 2);
      break;
    case workwindow::ThirteenCentre:
      rowByRow(k, 0, 0, 3, 1);
      k += QList<cell>{{1, 0}, {1, 1, 2, 2}, {1, 3}, {2, 0}, {2, 3}};
      rowByRow(k, 3, 0, 3, 1);
      break;
    case workwindow::Sixteen: rowByRow(k, 0, 0, 3, 4); break;
    case workwindow::TenBig:
      k = {{0, 0, 4, 4}, {0, 4}, {1, 4}, {2, 4}, {3, 4}};
      rowByRow(k, 4, 0, 4, 1);
      break;
    case workwindow::ThirteenFourBig:
      k = {{0, 0, 2, 2}, {0, 2, 2, 2}, {0, 4}, {1, 4}, {2, 0, 2, 2}, {2, 2, 2, 2}, {2, 4}, {3, 4}};
      rowByRow(k, 4, 0, 4, 1);
      break;
    case workwindow::FourteenBig:
      k = {{0, 0, 3, 3}, {0, 3, 2, 2}, {2, 3}, {2, 4}};
      rowByRow(k, 3, 0, 4, 2);
      break;
    case workwindow::SeventeenBig:
      k = {{0, 0, 3, 3}, {0, 3}, {0, 4}, {1, 3}, {1, 4}, {2, 3}, {2, 4}};
      rowByRow(k, 3, 0, 4, 2);
      break;
    case workwindow::NineteenTwoBig:
      k = {{0, 0, 2, 2}, {0, 2, 2, 2}, {0, 4}, {1, 4}};
      rowByRow(k, 2, 0, 4, 3);
      break;
    case workwindow::TwentyTwoBig:
      k = {{0, 0, 2, 2}};
      rowByRow(k, 0, 2, 4, 2);
      rowByRow(k, 2, 0, 4, 3);
      break;
    default: rowByRow(k, 0, 0, 4, 5); break;
  }
  return k;
}

const char kComboListStyle[] =
    "QListView{border:1px solid #D1D1D1;margin:0px;background:#D1D1D1;selection-background-color:#D1D1D1;"
    "color:#454545;}QListView::item{min-height:35px;}QListView::item:selected{color:#454545;}";
const char kComboStyle[] =
    "QComboBox{padding:0 8px;border:1px solid #D1D1D1;background:#D1D1D1;color:#878787;min-height:38px;"
    "border-radius:17px;font:100 18pt \"????\";}"
    "QComboBox::down-arrow{image:url(:/images/45_09.png);width:15px;height:15px;subcontrol-origin:content;"
    "subcontrol-position:center;left:1px;}"
    "QComboBox::drop-down{border:1px solid #D1D1D1;background:#D1D1D1;width:23px;height:27px;"
    "subcontrol-origin:padding;subcontrol-position:right;top:6px;left:-8px;}"
    "QComboBox QAbstractItemView{border:1px solid #D1D1D1;}";

// The list-kind box shows its text in a read-only line edit (to centre it), which would
// take the pointer's presses for itself: a press anywhere on the text is the box's, as a
// press on its arrow (so the box opens its list as the arrow does, its own release
// handling included).
class openListOnPress : public QObject {
 public:
  explicit openListOnPress(QComboBox *box) : QObject(box), m_box(box) {}
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::MouseButtonDblClick) return true;
    if (event->type() != QEvent::MouseButtonPress) return false;
    auto *press = static_cast<QMouseEvent *>(event);
    if (press->button() != Qt::LeftButton) return false;
    QStyleOptionComboBox opt;
    opt.initFrom(m_box);
    opt.editable = true;
    opt.subControls = QStyle::SC_All;
    const QPoint arrow =
        m_box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, m_box).center();
    QMouseEvent onArrow(QEvent::MouseButtonPress, arrow, m_box->mapToGlobal(arrow), Qt::LeftButton, Qt::LeftButton,
                        press->modifiers());
    QCoreApplication::sendEvent(m_box, &onArrow);
    return true;
  }

 private:
  QComboBox *m_box;
};

// The list-kind box shows texts that name no kind while none is chosen (over the media and
// management pages, after the side buttons, after an added device). Its line edit never
// finishes an edit: a finished one would make the box choose the kind of the same name as
// soon as the line edit loses the focus to the opening list ("My Device" reads as the
// first kind in Chinese, "My Devices" and "Public device" are kinds in English).
class shownTextOnly : public QValidator {
 public:
  explicit shownTextOnly(QObject *parent) : QValidator(parent) {}
  State validate(QString &, int &) const override { return Intermediate; }
};

}  // namespace

workwindow::workwindow(camsData *data, QWidget *parent) : QFrame(parent), ui(new Ui::workwindow), m_data(data) {
  // 1. The form; its grid layout becomes the work area's own.
  ui->setupUi(this);
  setLayout(ui->gridLayout);
  ui->verticalLayout_2->setContentsMargins(0, 0, 0, 0);
  ui->verticalLayout_2->setSpacing(0);

  // 2. The list-kind combo box.
  auto *view = new QListView(ui->comboBox);
  view->setFrameShape(QFrame::NoFrame);
  view->setLineWidth(0);
  view->setStyleSheet(QString::fromLatin1(kComboListStyle));
  ui->comboBox->setView(view);
  ui->comboBox->setEditable(true);
  ui->comboBox->lineEdit()->setReadOnly(true);
  ui->comboBox->lineEdit()->setAlignment(Qt::AlignCenter);
  ui->comboBox->lineEdit()->setStyleSheet(QStringLiteral("QLineEdit{background:#D1D1D1;}"));
  ui->comboBox->setStyleSheet(QString::fromUtf8(kComboStyle));
  ui->comboBox->setFixedWidth(185);
  ui->comboBox->lineEdit()->installEventFilter(new openListOnPress(ui->comboBox));
  ui->comboBox->setValidator(new shownTextOnly(ui->comboBox));

  // 3. The video decoder's one-time set-up.
  QH264decoder::init();

  // 4. The selected-device menu.
  m_alarmAction = new QAction(tr("Alarm Message"), this);
  m_deleteAction = new QAction(tr("Delete device"), this);
  m_stateAction = new QAction(tr("Device State"), this);
  m_configAction = new QAction(tr("Config device"), this);
  connect(m_alarmAction, &QAction::triggered, this, &workwindow::onAlarmMessage);
  connect(m_deleteAction, &QAction::triggered, this, &workwindow::onDeleteDevice);
  connect(m_stateAction, &QAction::triggered, this, &workwindow::onShowDeviceState);
  connect(m_configAction, &QAction::triggered, this, &workwindow::onConfigDevice);
  for (QAction *a : {m_alarmAction, m_deleteAction, m_stateAction, m_configAction}) a->setVisible(false);
  auto *menu = new QMenu(ui->toolButton_4);
  menu->addAction(m_alarmAction);
  menu->addAction(m_stateAction);
  menu->addAction(m_configAction);
  menu->addAction(m_deleteAction);
  ui->toolButton_4->setMenu(menu);

  // 5. Esc leaves the full-screen grid.
  auto *exitFull = new QAction(QIcon(QStringLiteral(":/images/exit.png")), tr("Exit full screen"), this);
  exitFull->setShortcut(QKeySequence(Qt::Key_Escape));
  connect(exitFull, &QAction::triggered, this, &workwindow::returnFromShowFullScreen);
  ui->frame->addAction(exitFull);

  // 6.-8. Lists and the grid.
  connect(ui->comboBox, qOverload<int>(&QComboBox::currentIndexChanged), this, &workwindow::UpDataDevList);
  for (int i = 0; i < kTiles; ++i) m_tiles.append(nullptr);
  setLayouts(Four, 0);
  connect(ui->scrollArea->verticalScrollBar(), &QScrollBar::valueChanged, this, &workwindow::onValueChange);
  // The strip scrolls sideways only: the wheel moves it, and reaching its end asks for the
  // next page.
  ui->scrollArea->viewport()->installEventFilter(this);
  connect(ui->scrollArea->horizontalScrollBar(), &QScrollBar::valueChanged, this, &workwindow::onStripScrolled);

  // 9. The selected-device bar, the grid buttons and the strip arrows stay hidden.
  for (QWidget *w : std::initializer_list<QWidget *>{
           ui->pushButton, ui->pushButton_2, ui->pushButton_3, ui->toolButton_4, ui->label, ui->label_2, ui->toolButton,
           ui->toolButton_2, ui->toolButton_3, ui->toolButton_10, ui->toolButton_9, ui->toolButton_8, ui->label_6})
    w->hide();

  // 10.-11. The user panel and the side buttons.
  initCtrlInfo();
  connect(ui->toolButton_5, &QToolButton::clicked, this, &workwindow::MyCollectDevice);
  connect(ui->toolButton_6, &QToolButton::clicked, this, &workwindow::FriendsShare);
  ui->stackedWidget->setCurrentIndex(0);

  // 12. The local media pages: pictures at index 1, recordings at 2 of the page stack.
  m_pictures = new localPicturePage(ui->stackedWidget);
  ui->stackedWidget->insertWidget(1, m_pictures);
  m_videos = new localVideoPage(ui->stackedWidget);
  ui->stackedWidget->insertWidget(2, m_videos);

  // 13. The account's profile follows the hub.
  if (m_data) {
    connect(m_data, &camsData::likenameChange, this, &workwindow::updateLikeName);
    connect(m_data, &camsData::SignInfoChange, this, &workwindow::updateSignInfo);
    connect(m_data, &camsData::userImageUpdate, this, &workwindow::UpdateHeadIconPic);
  }

  // 14. "local update": the LAN search again, offered in local login.
  ui->label_22->setText(QStringLiteral("<a href=\"back\"><span style=\"font-size:12pt;text-decoration:none;"
                                       "color:#696969;\">%1</span></a>")
                            .arg(tr("local update").toHtmlEscaped()));
  if (m_data && m_data->isLogined()) {
    ui->label_22->hide();
  } else {
    ui->label_22->show();
    setMode(2);
  }
  m_localForced = m_publicForced = false;
  qCDebug(lcDevice) << "workwindow::workwindow()  init AAAAAAAAAAAAAAAAAA";
}

workwindow::~workwindow() {
  // The tiles go first, while the form they report to still exists: each stops reading
  // and closes (its recording finished, its stream's stop sent without waiting), then is
  // deleted; nothing they announce reaches the work area any more.
  if (m_selected) disconnect(m_selected, nullptr, this, nullptr);
  m_selected = nullptr;
  for (playwidget *t : qAsConst(m_tiles)) {
    if (!t) continue;
    disconnect(t, nullptr, this, nullptr);
    t->closePlay(true);
    delete t;
  }
  m_tiles.clear();
  // A list page still on its way fills only its own list: it goes by itself.
  releaseWhenDone(m_listThread, this);
  m_listThread = nullptr;
  delete ui;
  m_entries.clear();
}

void workwindow::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setPen(QColor(200, 200, 200));
  p.setBrush(QColor(234, 232, 233));
  p.drawRect(0, 0, width() - 1, height() - 1);
}

void workwindow::showUserInfo(const QString &userName) { openUserInformation(userName, this); }

// ---- the grid ----

void workwindow::PartOne() { setLayouts(One, 0); }
void workwindow::PartFour() { setLayouts(Four, 0); }
void workwindow::on_toolButton_clicked() { setLayouts(One, 0); }
void workwindow::on_toolButton_2_clicked() { setLayouts(Four, 0); }
void workwindow::on_toolButton_3_clicked() { setLayouts(Nine, 0); }

playwidget *workwindow::getView(unsigned int index) {
  if (index >= unsigned(kTiles)) return nullptr;
  if (playwidget *t = m_tiles.at(int(index))) return t;
  auto *t = new playwidget(this, index, m_dense, m_tileAction1, m_tileAction2, ui->frame);
  t->hide();
  t->m_autoConnect = false;
  m_tiles[int(index)] = t;
  connect(t, &playwidget::clicked, this, &workwindow::updateSelect);
  connect(t, &playwidget::doubleclicked, this, &workwindow::onViewDoubleClicked);
  connect(t, &playwidget::fullScreen, this, &workwindow::onFullScreen);
  return t;
}

void workwindow::setLayouts(ChildState state, int offset) {
  offset = ((offset % kTiles) + kTiles) % kTiles;
  const int oldState = m_state;
  const int oldOffset = m_offset;
  bool maximisedReset = false;
  if (m_maximised) {
    m_maximised = false;
    delete ui->frame->layout();
    if (playwidget *t = m_tiles.value(m_maximisedIndex)) t->hide();
    maximisedReset = true;
  } else if (int(state) == m_state && offset == m_offset) {
    return;
  }
  if (!maximisedReset && m_state != 0) {
    QLayout *old = ui->frame->layout();
    const int n = old ? old->count() : 0;
    for (int i = 0; i < n; ++i)
      if (playwidget *t = m_tiles.value((m_offset + i) % kTiles)) t->hide();
    delete old;
  }
  if (state == NoGrid) {
    if (m_selected) {
      m_selected->setSelect(false);
      disconnect(m_selected, &playwidget::stateChanged, this, &workwindow::updateState);
      m_selected = nullptr;
      updateState();
    }
    m_count = 0;
  } else {
    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    const QList<cell> cells = cellsOf(state);
    for (int k = 0; k < cells.size(); ++k) {
      playwidget *t = getView(unsigned((offset + k) % kTiles));
      if (state == One)
        grid->addWidget(t);
      else
        grid->addWidget(t, cells[k].row, cells[k].col, cells[k].rows, cells[k].cols);
    }
    m_count = cells.size();
    for (int i = 0; i < m_count; ++i) getView(unsigned((offset + i) % kTiles))->show();
    ui->frame->setLayout(grid);

    playwidget *target = nullptr;
    if (!m_selected) {
      target = getView(unsigned(offset));
      if (hasFocus()) target->setFocus(Qt::OtherFocusReason);
    } else if (int(state) == oldState && !maximisedReset) {
      target = getView(unsigned((kTiles + offset + int(m_selected->m_index) - oldOffset) % kTiles));
      target->setFocus(Qt::OtherFocusReason);
    } else {
      target = m_selected->isVisibleTo(ui->frame) ? m_selected : getView(unsigned(offset));
      target->setFocus(Qt::OtherFocusReason);
    }
    // Focus reaches a tile only in an active window; the selection moves in any case.
    setCurrentSelection(target);
  }
  m_offset = offset;
  m_state = state;
  m_dense = m_count > 8 ? 1 : 0;
}

void workwindow::onViewDoubleClicked() {
  if (auto *t = qobject_cast<playwidget *>(sender())) setFullShow(t);
}

void workwindow::setFullShow(playwidget *tile) {
  if (!tile || m_state == One || tile->isHidden()) return;
  if (m_maximised) {
    setLayouts(ChildState(m_state), m_offset);
    return;
  }
  m_maximised = true;
  m_maximisedIndex = int(tile->m_index);
  QLayout *old = ui->frame->layout();
  const int n = old ? old->count() : 0;
  delete old;
  for (int i = 0; i < n; ++i) {
    playwidget *t = m_tiles.value((m_offset + i) % kTiles);
    if (t && t != tile) t->hide();
  }
  auto *grid = new QGridLayout;
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  grid->addWidget(tile);
  ui->frame->setLayout(grid);
}

void workwindow::setFullScreen(bool on) {
  if (on) {
    if (m_fullScreen) return;
    QScreen *screen = window()->windowHandle() ? window()->windowHandle()->screen() : QGuiApplication::primaryScreen();
    ui->frame->setWindowFlags(Qt::Dialog);
    // The whole screen also where no window manager honours the full-screen request.
    if (screen) ui->frame->setGeometry(screen->geometry());
    ui->frame->showFullScreen();
    m_fullScreen = true;
    return;
  }
  if (!m_fullScreen) return;
  if (ui->frame->isWindow()) {
    ui->frame->showNormal();
    ui->frame->setWindowFlags(Qt::SubWindow);
    ui->verticalLayout_3->insertWidget(0, ui->frame);
    ui->frame->show();
  }
  m_fullScreen = false;
}

void workwindow::returnFromShowFullScreen() { setFullScreen(false); }

void workwindow::onFullScreen() { setFullScreen(!m_fullScreen); }

void workwindow::updateSelect() {
  if (auto *t = qobject_cast<playwidget *>(sender())) setCurrentSelection(t);
}

void workwindow::setCurrentSelection(playwidget *tile) {
  if (tile == m_selected) return;
  if (m_selected) {
    m_selected->setSelect(false);
    disconnect(m_selected, &playwidget::stateChanged, this, &workwindow::updateState);
  }
  m_selected = tile;
  if (m_selected) {
    m_selected->setSelect(true);
    connect(m_selected, &playwidget::stateChanged, this, &workwindow::updateState);
  }
  updateState();
}

orvaDevice *workwindow::selectedDevice() const { return m_selected ? m_selected->m_device : nullptr; }

void workwindow::updateState() {
  const bool playing = m_selected && m_selected->isPlaying() && m_selected->m_device;
  orvaDevice *d = playing ? m_selected->m_device : nullptr;
  const bool cloudPlaying = d && m_data && m_data->isLogined() && !d->m_isLocal;
  const bool ownDevice = cloudPlaying && d->m_getType == 1;
  ui->pushButton->setEnabled(cloudPlaying);
  ui->pushButton_2->setEnabled(cloudPlaying);
  m_stateAction->setVisible(cloudPlaying);
  ui->pushButton_3->setEnabled(ownDevice);
  m_alarmAction->setVisible(ownDevice);
  m_deleteAction->setVisible(ownDevice);
  m_configAction->setVisible(ownDevice || (d && d->m_isLocal));
  m_selectedCollected = cloudPlaying && d->m_isLike != 0;
  ui->pushButton_2->setIcon(QIcon(m_selectedCollected ? QStringLiteral(":/images/star_share.png")
                                                      : QStringLiteral(":/images/star_unshare.png")));
  ui->label_2->setTextFormat(Qt::PlainText);  // a device's name
  ui->label_2->setText(d ? d->m_likeName : QString());
  ui->toolButton_4->setEnabled(cloudPlaying || (d && d->m_isLocal));
}
