/*
 * Lists the current user's recordings as movieBox tiles in a flow layout, narrowed by the device
 * combo box and, when the box is checked, by the date edit. The first show, every filter change
 * and every folder change rebuild the grid, and m_loads counts the rebuilds. Device names found in
 * any listing are added to the combo once and kept across rebuilds. A tile's needDelete asks for
 * confirmation before the tile leaves the grid.
 */
#include "library/videomanage.h"

#include "core/hub/camsdata.h"
#include "core/kit/flowlayout.h"
#include "core/kit/layoutitems.h"
#include "library/mediapagekit.h"
#include "library/mediatiles.h"
#include "ui_videomanage.h"

videoManage::videoManage(QWidget *parent) : QWidget(parent), ui(new Ui::videoManage) {
  ui->setupUi(this);
  if (camsData::m_currentData) ui->lineEdit->setText(camsData::m_currentData->getVideoPath());
  m_grid = new FlowLayout(ui->scrollAreaWidgetContents, -1, -1, -1);
  m_grid->setContentsMargins(0, 0, 0, 0);
  // Today's date: the change loads the page once already.
  ui->dateEdit->setDate(QDate::currentDate());
}

videoManage::~videoManage() { delete ui; }

void videoManage::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  if (m_loaded) return;
  m_loaded = true;
  loadData();
}

bool videoManage::loadData() {
  ++m_loads;
  removeLayoutItems(m_grid);
  // An empty device string turns off the device test below.
  const QString device = ui->comboBox->currentData().toString();
  // An unchecked box gives an empty day string.
  const QString day =
      ui->checkBox->isChecked() ? ui->dateEdit->date().toString(QStringLiteral("yyyy-MM-dd")) : QString();
  const mediaPlace place = mediaPlace::forReader(camsData::m_currentData);
  for (const mediaPages::listedRecording &r : mediaPages::listRecordings(place, day)) {
    const QString name = r.entry.deviceName;
    // Names are added before the device test, so a narrowed list still offers every device it
    // found.
    if (!name.isEmpty() && !m_deviceNames.contains(name)) {
      ui->comboBox->addItem(name, name);
      m_deviceNames.insert(name, true);
    }
    if (!device.isEmpty() && device != name) continue;
    // This page writes the day with month and day run together (2016.0315).
    const QString dayLabel =
        QDate::fromString(r.day, QStringLiteral("yyyy-MM-dd")).toString(QStringLiteral("yyyy.MMdd"));
    // The tile's date text is the day label joined with the recording's time as hh:mm.
    movieBox *tile = mediaPages::makeMovieTile(
        r.entry, QStringLiteral("%1 %2").arg(dayLabel, r.entry.info.time.toString(QStringLiteral("hh:mm"))),
        ui->scrollAreaWidgetContents);
    connect(tile, &movieBox::needDelete, this, &videoManage::onNeedDelete);
    m_grid->addWidget(tile);
  }
  return true;
}

void videoManage::onNeedDelete() {
  auto *tile = qobject_cast<movieBox *>(sender());
  if (!tile) return;
  // Only a confirmed removal takes the tile away; declining leaves the grid as it is.
  if (!mediaPages::confirmRemoveRecording(this, tile->recording())) return;
  m_grid->removeWidget(tile);
  tile->hide();
  tile->deleteLater();
}

void videoManage::on_toolButton_clicked() {
  const QString folder = mediaPages::chooseFolder(this, ui->lineEdit->text());
  if (folder.isEmpty()) return;
  if (camsData::m_currentData) camsData::m_currentData->setVideoPath(folder);
  ui->lineEdit->setText(folder);
  loadData();
}

void videoManage::on_checkBox_clicked(bool checked) {
  // The date edit is usable only while the list is narrowed by date.
  ui->dateEdit->setEnabled(checked);
  loadData();
}

void videoManage::on_dateEdit_dateChanged(const QDate &) { loadData(); }

void videoManage::on_comboBox_currentIndexChanged(int) { loadData(); }
