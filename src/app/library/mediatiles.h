// The tiles of the local media pages: pictureBox (one snapshot), pictureBoxAll (one day's
// snapshots as a stack with the day and their number) and movieBox (one recording). The
// pages build them, call loadData() where there is one, fix them to sizeHint() and connect
// needDelete(). A press on a picture tile opens the picture viewer on its folder, a double
// click on a recording tile the player; both cover the tile's top-level window.
//
// Pictures are made lazily (mediaThumbnails): loadData() reads file headers only, the
// decode happens when a tile is first painted, and the 172 x 102 card picture lives in the
// loader's bounded cache rather than in each tile. GUI thread only.
#pragma once

#include <QDialog>
#include <QFrame>
#include <QImage>
#include <QPixmap>
#include <QString>

class QToolButton;

class pictureBox : public QFrame {
  Q_OBJECT
 public:
  // folder: handed to the viewer; imageFile: the snapshot shown.
  pictureBox(const QString &folder, const QString &imageFile, QWidget *parent);
  // False when the file is not a picture (the page then drops the card).
  bool loadData();
  QSize sizeHint() const override { return QSize(178, 138); }

  QString folder() const { return m_folder; }
  QString imageFile() const { return m_imageFile; }
  QString name() const { return m_name; }
  // Made on first use (the first hover): a list of thousands of cards builds no buttons.
  QToolButton *deleteButton();
  // The 172 x 102 card picture of a file (the snapshot in its top-left 171 x 97); null
  // when it does not decode. Any thread.
  static QImage makePicture(const QString &imageFile);

 signals:
  void needDelete();

 protected:
  void mousePressEvent(QMouseEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;
  void enterEvent(QEvent *event) override;
  void leaveEvent(QEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

 private:
  QString m_folder;
  QString m_imageFile;
  QString m_name;
  QToolButton *m_delete = nullptr;
};

class pictureBoxAll : public QFrame {
  Q_OBJECT
 public:
  // folder: one day's user folder; day: the text at the bottom left.
  pictureBoxAll(const QString &folder, const QString &day, QWidget *parent);
  // Counts the folder's PNG files; false when none of them is a picture.
  bool loadData();
  QSize sizeHint() const override { return QSize(178, 138); }

  QString folder() const { return m_folder; }
  QString day() const { return m_day; }
  int count() const { return m_count; }
  // The stack of up to five of the newest pictures (newest on top), 172 x 102; null
  // when none decodes. Any thread.
  static QImage drawStack(const QString &folder);

 signals:
  // The folder holds no PNG any more (after the viewer deleted them); no file to delete.
  void needDelete();

 protected:
  void mousePressEvent(QMouseEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;
  void enterEvent(QEvent *event) override;
  void leaveEvent(QEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

 private:
  QString m_folder;
  int m_count = 0;
  QString m_day;
};

class movieBox : public QWidget {
  Q_OBJECT
 public:
  // thumbnail: shown stretched to 234 x 135; name: the device; dateTime: bottom left;
  // recording: the MP4 path.
  movieBox(const QPixmap &thumbnail, const QString &name, const QString &dateTime, const QString &recording,
           QWidget *parent);
  // The same with the thumbnail read from a file when the tile is first painted (black
  // when it is absent or does not decode).
  movieBox(const QString &thumbnailFile, const QString &name, const QString &dateTime, const QString &recording,
           QWidget *parent);
  QSize sizeHint() const override { return QSize(240, 171); }

  QString deviceName() const { return m_deviceName; }
  QString dateTime() const { return m_dateTime; }
  QString recording() const { return m_recording; }
  QToolButton *deleteButton();
  // A recording the program did not finish: marked "Damaged" instead of the play mark, and
  // a double click says why it does not play instead of opening the player.
  void setDamaged(bool damaged);
  bool isDamaged() const { return m_damaged; }

 signals:
  void needDelete();

 protected:
  void mouseDoubleClickEvent(QMouseEvent *event) override;
  void enterEvent(QEvent *event) override;
  void leaveEvent(QEvent *event) override;
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

 private:
  void init();
  // The device name as the tile draws it: shortened with an ellipsis to the room the date
  // leaves.
  QString shownName(const QFontMetrics &fm) const;
  void updateTip();

  QString m_deviceName;
  QString m_dateTime;
  QString m_recording;
  QPixmap m_thumbnail;
  QString m_thumbnailFile;
  QToolButton *m_delete = nullptr;
  bool m_damaged = false;
};

// Runs a media window (viewer or player) over the whole of `from`'s top-level window.
void runOverTopLevel(QDialog *dialog, QWidget *from);
