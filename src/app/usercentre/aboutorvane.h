// The user centre's "About" page: what the service is, the disclaimer and how to reach
// support, in one read-only rich text. GUI thread only.
#pragma once

#include <QFrame>

namespace Ui {
class AboutOrvane;
}

class AboutOrvane : public QFrame {
  Q_OBJECT
 public:
  explicit AboutOrvane(QWidget *parent);
  ~AboutOrvane() override;

  Ui::AboutOrvane *form() const { return ui; }

 private:
  Ui::AboutOrvane *ui;
};
