// The channel picker: a narrow strip at the left edge of a tile playing a device with
// several channels. It lists the channels as numbered squares (the ones the surface shows
// filled), scrolls with the wheel, and starts a drag of one channel that the tile's drop
// handler puts into the surface's channel list.
//
// Drag format: MIME type "orvacms/<tile index>/channel", data one QDataStream int (4 bytes,
// big-endian), the channel number. The index in the type keeps a channel on its own tile.
//
// GUI thread only; QDrag::exec runs a nested event loop until the drop.
#pragma once

#include <QList>
#include <QPoint>
#include <QWidget>

class QMimeData;

class selectChannelWidget : public QWidget {
  Q_OBJECT
 public:
  selectChannelWidget(int tileIndex, QWidget *parent);

  // The device's channel count: clears the marks and scrolls to the top.
  void setChannelNum(int count);
  // The channels the surface shows (marked).
  void setSelectChannel(const QList<int> &channels);
  int channelNum() const { return m_count; }
  int scrollOffset() const { return m_offset; }
  // The channel of the last drag the user began (1 until then), also when the press lay
  // below the last square and no drag started.
  int currentChannel() const { return m_current; }

  // The channel under row y of the picker (1 and up), 0 when none.
  int channelAt(int y) const;
  // The drag data of a channel of tile `tileIndex`; owned by the caller.
  static QMimeData *channelMime(int tileIndex, int channel);
  // The channel a drop carries for tile `tileIndex`: 0 when the data is not a channel of
  // that tile or not in 1..channelCount.
  static int channelOfMime(const QMimeData *mime, int tileIndex, int channelCount);
  static QString mimeType(int tileIndex);

 protected:
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void wheelEvent(QWheelEvent *event) override;
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

 private:
  int squareSize() const { return qMax(1, width() - 1); }
  int clampOffset(int offset, int w, int h) const;
  void paintSquare(QPainter &p, const QRect &square, const QRect &textRect, int channel, bool marked) const;

  const int m_tileIndex;
  int m_count = 0;
  int m_offset = 0;  // 0 or negative: rows the squares are scrolled up by
  QList<int> m_selection;
  bool m_pressed = false;
  QPoint m_pressPos;
  int m_current = 1;
};
