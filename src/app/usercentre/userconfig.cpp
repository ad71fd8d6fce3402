/*
 * Builds the Devices page from its form. Three pages are appended to the form's stack, and each
 * tab button joins an exclusive group with the index the stack returned as its id, so idClicked
 * hands onButtonGroup a stack index directly. A three-item combo feeds its index to the My Device
 * page's setType. It is shown only for id 0, and resizeEvent pins it to the top right corner over
 * the form.
 */
#include "usercentre/userconfig.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFontMetrics>
#include <QListView>

#include "ui_userconfig.h"
#include "usercentre/devicepages.h"

namespace {
const char kComboStyle[] =
    "QComboBox{color:white;background:#369EFF;border:1px solid #369EFF;padding-left:8px;}"
    "QComboBox::drop-down{width:23px;height:27px;border:none;}"
    "QComboBox::down-arrow{image:url(:/images/29_15.png);width:7px;height:7px;}"
    "QComboBox QAbstractItemView{color:white;background:#369EFF;border:1px solid #369EFF;outline:none;}"
    "QComboBox QAbstractItemView::item{min-height:35px;}"
    "QComboBox QAbstractItemView::item:selected{color:black;}";
}  // namespace

Userconfig::Userconfig(QWidget *parent) : QWidget(parent), ui(new Ui::Userconfig) {
  ui->setupUi(this);
  m_mine = new UserConfig_myDevice(ui->stackedWidget);
  m_collection = new UserConfig_myCollection(ui->stackedWidget);
  m_shared = new userConfig_shareconfig_shareTome(ui->stackedWidget);
  m_group = new QButtonGroup(this);
  m_group->setExclusive(true);
  // addWidget returns the new page's index, and that index becomes the button's id.
  m_group->addButton(ui->toolButton, ui->stackedWidget->addWidget(m_mine));
  m_group->addButton(ui->toolButton_2, ui->stackedWidget->addWidget(m_collection));
  m_group->addButton(ui->toolButton_3, ui->stackedWidget->addWidget(m_shared));

  m_combo = new QComboBox(this);
  m_combo->setObjectName(QStringLiteral("comboBox"));
  auto *view = new QListView(m_combo);
  view->setFrameShape(QFrame::NoFrame);
  m_combo->setView(view);
  m_combo->setStyleSheet(QString::fromUtf8(kComboStyle));
  // The item order gives the index passed to setType: Sharing management 0, Public 1, Private 2.
  m_combo->addItems({tr("Sharing management"), tr("Public"), tr("Private")});

  // Connected after addItems, so the first item becoming current does not reach setType;
  // filterType already starts at 0.
  connect(m_combo, qOverload<int>(&QComboBox::currentIndexChanged), m_mine, &UserConfig_myDevice::setType);
  connect(m_group, &QButtonGroup::idClicked, this, &Userconfig::onButtonGroup);
  // Checking the button does not emit idClicked, so the slot is called directly to show the first
  // page and the combo.
  ui->toolButton->setChecked(true);
  onButtonGroup(0);
}

Userconfig::~Userconfig() { delete ui; }

void Userconfig::onButtonGroup(int id) {
  ui->stackedWidget->setCurrentIndex(id);
  m_combo->setVisible(id == 0);
}

void Userconfig::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  // 160 x 35 in the top right corner, wider when the longest text needs it.
  int w = 160;
  const QFontMetrics fm(m_combo->font());
  // Each item's text width plus 48 px can widen the box. For example, a 140 px text gives max(160,
  // 188) = 188, placed at x = width() - 228.
  for (int i = 0; i < m_combo->count(); ++i) w = qMax(w, fm.horizontalAdvance(m_combo->itemText(i)) + 48);
  m_combo->setGeometry(width() - w - 40, 16, w, 35);
  // Keeps the combo above the sibling widgets it overlaps after every resize.
  m_combo->raise();
}
