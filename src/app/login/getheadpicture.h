// The avatar chooser: the picture stretched over a fixed preview, a shade with a movable,
// resizable square frame over it; "Chang" saves what lies under the frame as a PNG and
// uploads it on a worker behind the busy overlay, then makes it the account's avatar.
#pragma once

#include <QFrame>
#include <QPixmap>
#include <QPoint>
#include <QWidget>

#include "core/hub/cloudcalls.h"
#include "core/kit/mybasedialog.h"

class QLabel;
namespace Ui {
class GetHeadPicture;
}

// The square crop frame.
class CutDialog : public QFrame {
  Q_OBJECT
 public:
  explicit CutDialog(QWidget *parent);

  // The geometry a drag from the anchor to `point` gives under the current edge flags
  // (inclusive edges, in the shade's coordinates); changes nothing.
  QRect getResizeGem(QRect geometry, QPoint point) const;
  // Sets the edge flags as a hover at `point` (frame coordinates) would.
  void hoverAt(QPoint point);
  void setAnchor(QPoint anchor) { m_anchor = anchor; }
  bool edgeLeft() const { return m_left; }
  bool edgeRight() const { return m_right; }
  bool edgeBottom() const { return m_bottom; }
  bool edgeTop() const { return m_top; }
  // The smallest side the frame can be dragged down to.
  static int minimumSide() { return 20; }

 signals:
  void needMove(int dwidth, int dheight);

 protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;

 private:
  QPoint m_anchor;
  QPixmap m_picture;
  bool m_pressed = false;
  bool m_left = false, m_right = false, m_bottom = false, m_top = false;
  QLabel *m_label;
};

// The shade over the preview, dimming all but the frame.
class PhotoShotDialog : public QWidget {
  Q_OBJECT
 public:
  explicit PhotoShotDialog(QWidget *parent);
  CutDialog *cutFrame() const { return m_cut; }

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  CutDialog *m_cut;
};

// Reads the crop file, encodes it in Base64 and sets it as the account's avatar.
class UploadHeadPicture : public cloudCallThread {
  Q_OBJECT
 public:
  UploadHeadPicture(QString path, QObject *parent);
  bool m_success = false;

 protected:
  int call() override;

 private:
  QString m_path;
};

class GetHeadPicture : public myBaseDialog {
  Q_OBJECT
 public:
  GetHeadPicture(QString path, QWidget *parent);
  ~GetHeadPicture() override;

  // Crop files of this size or more are refused before anything is sent.
  static qint64 maxCropBytes() { return 513024; }
  // The crop file under the data folder.
  static QString cropPath();
  PhotoShotDialog *shade() const { return m_shade; }
  Ui::GetHeadPicture *form() const { return ui; }
  const QPixmap &picture() const { return m_picture; }
  const QPixmap &preview() const { return m_preview; }

 signals:
  void loadOk();
  void loadCancel();

 private slots:
  void on_pushButton_clicked();
  void on_pushButton_2_clicked();

 private:
  Ui::GetHeadPicture *ui;
  QString m_path;
  QPixmap m_picture;
  QPixmap m_preview;
  UploadHeadPicture *m_upload = nullptr;
  PhotoShotDialog *m_shade;
};
