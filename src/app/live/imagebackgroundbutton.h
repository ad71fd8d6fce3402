// Tool buttons and the toolbar strip a live tile lays over its video.
#pragma once

#include <QPixmap>
#include <QToolButton>
#include <QWidget>

// A tool button drawn at an opacity over a background picture: ":/images/bBS.png" while
// checked, ":/images/bBUS.png" otherwise; its icon on top.
class imageBackgroundbutton : public QToolButton {
  Q_OBJECT
 public:
  imageBackgroundbutton(double opacity, QWidget *parent);

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  QPixmap m_unchecked, m_checked;
  double m_opacity;
};

// The translucent strip under a tile's buttons.
class playWidgetToolBar : public QWidget {
  Q_OBJECT
 public:
  explicit playWidgetToolBar(QWidget *parent);

 protected:
  void paintEvent(QPaintEvent *event) override;
};
