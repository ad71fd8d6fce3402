// The work area's local recording page: the current user's recording days on the left
// (newest first), and on the right the recording tiles of all days or of the day clicked,
// the recordings of all devices of a day merged newest first, below the video folder and
// its "Save Directory" button.
//
// Host (the work area): build it once (it reads the current session hub), put it on the
// page stack, and on "View Recording" show it, reset its own device-kind selector and
// call openPage(). The lists are rebuilt on the first opening, after a recording set
// "UpdataVideoDataList" to "yes", and after a new folder was chosen. GUI thread only.
#pragma once

#include "library/localmediapage.h"

class localVideoPage : public localMediaPage {
  Q_OBJECT
 public:
  explicit localVideoPage(QWidget *parent);

  // The host's "View Recording" after it showed this page.
  void openPage();

  bool videoRebuild() const { return m_rebuild; }

 public slots:
  void VideoPathChang();
  void VideoDateList();
  // The recordings of one day folder, or of every day for an empty name.
  void VideoListShow(QString day);
  void SelectedwinVideo();
  void onNeedDeleteVideo();
  void on_toolButton_13_clicked();
  void on_toolButton_15_clicked();
};
