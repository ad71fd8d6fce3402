// A tool button drawn whole (frame, icon and text) at a fixed opacity, for controls that
// lie over video and pictures.
#pragma once

#include <QToolButton>

class videoFlapToolButton : public QToolButton {
  Q_OBJECT
 public:
  // opacity: 0.0 (invisible) to 1.0 (opaque).
  videoFlapToolButton(double opacity, QWidget *parent);
  double opacity() const { return m_opacity; }

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  double m_opacity;
};
