// The work area's local picture page: the current user's snapshot days on the left
// (newest first), and on the right either one stacked tile per day ("All Pictures") or
// the cards of the day clicked, below the picture folder and its "Save Directory" button.
//
// Host (the work area): build it once (it reads the current session hub), put it on the
// page stack, and on "View Photo" show it, reset its own device-kind selector and call
// openPage(). The day list is rebuilt on the first opening, after a writer set
// "UpdataPicDataList" to "yes", and after a new folder was chosen. GUI thread only.
#pragma once

#include "library/localmediapage.h"

class localPicturePage : public localMediaPage {
  Q_OBJECT
 public:
  explicit localPicturePage(QWidget *parent);

  // The host's "View Photo" after it showed this page.
  void openPage();

  bool pictureRebuild() const { return m_rebuild; }

 public slots:
  // Rebuilds the day list and the all-days view when the rebuild flag is set.
  void PicturePathChang();
  void PictureDateList();
  void PictureListShowAll();
  // A day entry was clicked: its cards.
  void Selectedwin();
  void PictureListShow(QString day);
  // A card's delete button: asks, then deletes that snapshot.
  void onNeedDelete();
  // A day tile whose folder has no picture left: the tile goes.
  void onDayTileEmpty();
  void on_toolButton_12_clicked();
  void on_toolButton_14_clicked();
};
