/*
 * Shows the current user's snapshot days as pictureBoxAll tiles in a flow layout inside the scroll
 * area. The first show fills the grid. Choosing a folder stores it on the current user, when there
 * is one, and fills the grid again. Each fill empties the layout first. A tile that reports
 * needDelete is taken out of the layout, hidden and deleted later.
 */
#include "library/picturemanage.h"

#include "core/hub/camsdata.h"
#include "core/kit/flowlayout.h"
#include "core/kit/layoutitems.h"
#include "library/mediapagekit.h"
#include "library/mediatiles.h"
#include "ui_picturemanage.h"

pictureManage::pictureManage(QWidget *parent) : QWidget(parent), ui(new Ui::pictureManage) {
  ui->setupUi(this);
  if (camsData::m_currentData) ui->lineEdit->setText(camsData::m_currentData->getPicturePath());
  m_grid = new FlowLayout(ui->scrollAreaWidgetContents, -1, -1, -1);
  m_grid->setContentsMargins(0, 0, 0, 0);
}

pictureManage::~pictureManage() { delete ui; }

void pictureManage::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  // Later shows leave the grid as it is.
  if (m_loaded) return;
  loadData();
  m_loaded = true;
}

bool pictureManage::loadData() {
  removeLayoutItems(m_grid);
  // One tile per day for the current user's folder of that day (the store keeps a day's
  // snapshots there), newest day first.
  const mediaPlace place = mediaPlace::forReader(camsData::m_currentData);
  for (pictureBoxAll *tile : mediaPages::makeDayTiles(place, ui->scrollAreaWidgetContents)) {
    connect(tile, &pictureBoxAll::needDelete, this, &pictureManage::onNeedDelete);
    m_grid->addWidget(tile);
  }
  return true;
}

void pictureManage::onNeedDelete() {
  // Accepts either tile type; any other sender is ignored.
  QWidget *tile = qobject_cast<pictureBox *>(sender());
  if (!tile) tile = qobject_cast<pictureBoxAll *>(sender());
  if (!tile) return;
  m_grid->removeWidget(tile);
  tile->hide();
  // deleteLater, because the tile is still inside the emission of the signal that called this
  // slot.
  tile->deleteLater();
}

void pictureManage::on_toolButton_clicked() {
  const QString folder = mediaPages::chooseFolder(this, ui->lineEdit->text());
  // An empty result means no folder was chosen, and the page stays as it is.
  if (folder.isEmpty()) return;
  if (camsData::m_currentData) camsData::m_currentData->setPicturePath(folder);
  ui->lineEdit->setText(folder);
  loadData();
}
