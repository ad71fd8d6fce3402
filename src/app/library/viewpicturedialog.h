// The "Photo View" window: the PNG snapshots of one folder one at a time, newest first,
// stepped with Previous/Next (buttons, Left/Right) and deleted (button, Delete key).
// Built on the caller's stack and run with exec(); it ends with reject() (close button,
// Esc, or the deletion of the last picture). GUI thread only, but each picture is decoded
// on the global thread pool (pictures above 16,384 x 16,384 pixels are not decoded) and
// handed back queued; the grey placeholder shows meanwhile.
#pragma once

#include <QDialog>
#include <QPixmap>
#include <QPoint>
#include <QStringList>
#include <QToolButton>

class QAction;
class QImage;
class QThread;
class videoFlapToolButton;

namespace Ui {
class viewPictureDialog;
}

// The viewer's close button: a tool button over a background picture.
class imageBackgroundbutton2 : public QToolButton {
  Q_OBJECT
 public:
  imageBackgroundbutton2(double opacity, QWidget *parent);

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  QPixmap m_background;
  double m_opacity;
};

class viewPictureDialog : public QDialog {
  Q_OBJECT
 public:
  viewPictureDialog(const QString &folder, QWidget *parent);
  ~viewPictureDialog() override;

  // The close button's picture, crossed while the pointer is over it.
  void ctrlShowSet(bool hover);
  // Rounds the window's top corners (its mask); the window is not shaped unless asked.
  void DrawRoundWin();

  QStringList fileNames() const { return m_names; }
  int currentIndex() const { return m_index; }
  QString currentName() const { return m_names.value(m_index); }
  // True while the grey placeholder is on show (no picture, it did not load, or it is still
  // being decoded).
  bool showsPlaceholder() const { return m_placeholder; }
  // The current picture is being decoded (on a worker).
  bool isLoading() const { return m_loading; }
  // The size of what is on show.
  QSize pictureSize() const { return m_picture.size(); }
  // The thread the file on show was read on (null before it came; tests).
  QThread *readOn() const { return m_readOn; }
  QAction *previousAction() const { return m_previous; }
  QAction *nextAction() const { return m_next; }
  QAction *deleteAction() const { return m_delete; }
  QWidget *titleStrip() const;
  imageBackgroundbutton2 *closeButton() const { return m_close; }

 private slots:
  void Previous();
  void Next();
  void Delete();
  bool eventFilter(QObject *target, QEvent *event) override;

 protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;

 private:
  void showAt(int index);
  void loadCurrent();
  void pictureLoaded(int generation, const QImage &picture, QThread *readOn);

  QPoint m_dragOffset;
  Ui::viewPictureDialog *ui;
  QPixmap m_picture;
  QStringList m_names;
  QString m_folder;
  int m_index = 0;
  QAction *m_previous;
  QAction *m_next;
  QAction *m_delete;
  videoFlapToolButton *m_previousButton;
  videoFlapToolButton *m_nextButton;
  videoFlapToolButton *m_deleteButton;
  imageBackgroundbutton2 *m_close;
  bool m_dragging = false;
  bool m_toggle = true;
  bool m_placeholder = true;
  bool m_loading = false;
  int m_generation = 0;
  QThread *m_readOn = nullptr;
};
