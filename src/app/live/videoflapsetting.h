// The tile's quality and flip popup: a quality slider from 1 to 100 (reported on release,
// the popup stays open) and four flip buttons (a click closes it with that flip, and sets
// the quality to 60 first). A click outside closes it without a flip.
//
// Quality bands: 1-25 "Fluent", 26-50 "SD", 51-75 "HD", 76-100 "SHD". Flips: 0 upright,
// 1 horizontal, 2 vertical, 3 rotated by 180 degrees (orvaDevice::setFlip's values).
//
// GUI thread only; exec runs a nested event loop.
#pragma once

#include <QMap>
#include <QWidget>

class QEventLoop;
class QLabel;
class QSlider;

class videoFlapSetting : public QWidget {
  Q_OBJECT
 public:
  videoFlapSetting(int flip, int quality, QWidget *parent);
  ~videoFlapSetting() override;

  // Shows the popup at `rect` (global) and waits; the chosen flip, -1 when closed without.
  int exec(const QRect &rect);
  // Highlights the band of `value` (1 to 100; others change nothing).
  void SetVideoQualityNum(int value);
  static int bandOf(int value);  // 0..3, -1 outside 1..100
  QSlider *slider() const { return m_slider; }
  // Masks the popup to a rectangle with corners rounded by 10 (not used).
  void DrawRoundWin();

 signals:
  // A quality the user released the slider at.
  void ResNum(int quality);

 public slots:
  void onButtonClicked();
  void setLineEditValue(int value);

 protected:
  void paintEvent(QPaintEvent *event) override;
  void hideEvent(QHideEvent *event) override;

 private:
  QLabel *m_flipLabel;
  QMap<QObject *, int> m_buttons;  // flip button -> flip index
  int m_result = -1;
  bool m_running = false;
  QEventLoop *m_loop = nullptr;
  QLabel *m_qualityLabel;
  QSlider *m_slider;
  QLabel *m_bands[4];
  int m_lastValue;
};
