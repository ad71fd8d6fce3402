/*
 * Builds a popup with a quality slider and a row of flip buttons, and runs it modally through
 * exec. The slider reports the value where it is released by emitting ResNum, and it highlights
 * one of four band labels through SetVideoQualityNum while the popup stays open. Each flip button
 * is mapped in m_buttons to its index. A click on one stores that index in m_result and ends the
 * local event loop that exec is waiting in. Hiding the popup any other way while exec runs ends
 * the loop with -1. m_running and m_loop link exec to the two slots that end it, and they are
 * valid only while exec is waiting.
 */
#include "live/videoflapsetting.h"

#include <QBitmap>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QVBoxLayout>

#include "core/kit/videoflaptoolbutton.h"

namespace {

const char kStyle[] =
    "QToolButton{border:0px solid rgb(37,89,147);color:white;font:10pt \"Adobe 黑体 Std R\";min-width:60px;"
    "min-height:50px;}"
    "QToolButton:hover{border:1px solid rgb(22,121,214);}"
    "QLabel{color:white;font:10pt \"微软雅黑\";}"
    "QSlider::groove:horizontal{border:1px solid #4A708B;background:#C0C0C0;height:9px;border-radius:1px;}"
    "QSlider::sub-page:horizontal{background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 #5DCCFF,stop:1 #1874CD);"
    "border:1px solid #4A708B;height:9px;border-radius:1px;}"
    "QSlider::add-page:horizontal{background:#575757;border:0px solid #777;height:9px;border-radius:1px;}"
    "QSlider::handle:horizontal{background:qradialgradient(spread:pad,cx:0.5,cy:0.5,radius:0.5,fx:0.5,fy:0.5,"
    "stop:0.6 #45ADED,stop:0.778409 rgba(255,255,255,255));width:11px;margin-top:-3px;margin-bottom:-3px;"
    "border-radius:5px;}"
    "QSlider::handle:horizontal:hover{background:qradialgradient(spread:pad,cx:0.5,cy:0.5,radius:0.5,fx:0.5,"
    "fy:0.5,stop:0.6 #2A8BDA,stop:0.778409 rgba(255,255,255,255));width:11px;margin-top:-3px;"
    "margin-bottom:-3px;border-radius:5px;}"
    "QSlider::sub-page:horizontal:disabled{background:#00009C;border-color:#999;}"
    "QSlider::add-page:horizontal:disabled{background:#eee;border-color:#999;}"
    "QSlider::handle:horizontal:disabled{background:#eee;border:1px solid #aaa;border-radius:4px;}";

const char kTitleStyle[] = "QLabel{color:white;font: 50 11pt \"Adobe 楷体 Std R\";}";

}  // namespace

// Four equal bands of 25: 1 and 25 give 0, 26 gives 1, 100 gives 3, and 0 or 101 give -1.
int videoFlapSetting::bandOf(int value) {
  if (value < 1 || value > 100) return -1;
  return (value - 1) / 25;
}

videoFlapSetting::videoFlapSetting(int flip, int quality, QWidget *parent)
    : QWidget(parent, Qt::Popup), m_lastValue(quality) {
  setObjectName(QStringLiteral("videoFlapSetting"));
  setStyleSheet(QString::fromUtf8(kStyle));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(17, 12, 17, 12);
  layout->setSpacing(20);

  m_qualityLabel = new QLabel(tr("Video Quality"), this);
  m_qualityLabel->setStyleSheet(QString::fromUtf8(kTitleStyle));
  layout->addWidget(m_qualityLabel);

  auto *bands = new QHBoxLayout;
  bands->setSpacing(10);
  const QString names[4] = {tr("Fluent"), tr("SD"), tr("HD"), tr("SHD")};
  for (int i = 0; i < 4; ++i) {
    m_bands[i] = new QLabel(names[i], this);
    m_bands[i]->setAlignment(Qt::AlignCenter);
    bands->addWidget(m_bands[i]);
  }
  layout->addLayout(bands);

  auto *row = new QHBoxLayout;
  row->setSpacing(10);
  row->addWidget(new QLabel(QStringLiteral("1"), this));
  m_slider = new QSlider(Qt::Horizontal, this);
  m_slider->setObjectName(QStringLiteral("qualitySlider"));
  m_slider->setRange(1, 100);
  // The value is set before the connect so building the popup emits no ResNum.
  m_slider->setValue(qBound(1, quality, 100));
  // With tracking off, dragging the handle emits valueChanged only when the handle is released,
  // not at each step.
  m_slider->setTracking(false);
  connect(m_slider, &QSlider::valueChanged, this, &videoFlapSetting::setLineEditValue);
  row->addWidget(m_slider, 1);
  row->addWidget(new QLabel(QStringLiteral("100"), this));
  layout->addLayout(row);

  m_flipLabel = new QLabel(tr("Flip the screen"), this);
  m_flipLabel->setStyleSheet(QString::fromUtf8(kTitleStyle));
  layout->addWidget(m_flipLabel);

  auto *flips = new QHBoxLayout;
  flips->setSpacing(10);
  const QString texts[4] = {tr("Upright"), tr("Horizontal"), tr("Vertical"), tr("180rotation")};
  for (int i = 0; i < 4; ++i) {
    // Only the button of the flip passed in gets the lit look and the icon variant ending in 1.
    const bool current = i == flip;
    auto *button = new videoFlapToolButton(current ? 0.95 : 0.6, this);
    button->setObjectName(QStringLiteral("flip%1").arg(i));
    button->setIcon(QIcon(QStringLiteral(":/images/z_FlapState%1%2.png").arg(i).arg(current ? 1 : 0)));
    button->setIconSize(QSize(22, 22));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setText(texts[i]);
    // Grows to its text in either language (the style sheet's font is set on polish).
    button->ensurePolished();
    button->setMinimumWidth(qMax(60, button->fontMetrics().horizontalAdvance(texts[i]) + 22 + 12));
    connect(button, &QToolButton::clicked, this, &videoFlapSetting::onButtonClicked);
    // onButtonClicked finds the index through sender(), so each button must be inserted here.
    m_buttons.insert(button, i);
    flips->addWidget(button);
  }
  layout->addLayout(flips);
  // Highlights the initial band from the raw quality; an out-of-range quality leaves every band
  // label white, although the slider shows it clamped.
  SetVideoQualityNum(quality);
}

void videoFlapSetting::SetVideoQualityNum(int value) {
  const int band = bandOf(value);
  if (band < 0) return;
  // Exactly one label gets the blue style and the other three are reset to white, so an earlier
  // highlight does not linger.
  for (int i = 0; i < 4; ++i)
    m_bands[i]->setStyleSheet(i == band ? QStringLiteral("QLabel{color:rgb(22,121,214)}")
                                        : QStringLiteral("QLabel{color:white}"));
}

void videoFlapSetting::setLineEditValue(int value) {
  SetVideoQualityNum(value);
  m_lastValue = value;
  // Reached from the slider's valueChanged, so this is the only path that emits a user-chosen
  // quality.
  emit ResNum(value);
}

void videoFlapSetting::onButtonClicked() {
  // Clicks from anything not in the map leave m_result alone but still reach the emit below.
  const auto it = m_buttons.constFind(sender());
  if (it != m_buttons.constEnd()) {
    m_result = it.value();
    // m_loop is non-null only while exec waits, so a click outside exec changes the result but
    // ends nothing.
    if (m_loop) m_loop->exit();
  }
  // Every flip click also sets the stream quality to 60, before exec returns.
  emit ResNum(60);
}

int videoFlapSetting::exec(const QRect &rect) {
  QEventLoop loop;
  m_loop = &loop;
  // Reset on every call so a result from an earlier run never leaks into this one.
  m_result = -1;
  show();
  setGeometry(rect);
  // Set only after show, and m_loop is already in place, so any hide from here on can end the
  // loop.
  m_running = true;
  loop.exec();
  // Cleared before hide() so that hide's own hideEvent does not overwrite the flip chosen by a
  // button with -1.
  m_running = false;
  // The loop lives on this stack frame; clearing the pointer keeps later clicks and hides from
  // reaching it.
  m_loop = nullptr;
  hide();
  return m_result;
}

void videoFlapSetting::hideEvent(QHideEvent *event) {
  if (m_running) {
    // Closed by a click outside or by the window system.
    m_result = -1;
    if (m_loop) m_loop->exit();
  }
  QWidget::hideEvent(event);
}

videoFlapSetting::~videoFlapSetting() { m_buttons.clear(); }

void videoFlapSetting::DrawRoundWin() {
  QBitmap mask(size());
  // In a QBitmap mask, color0 pixels are cut away and color1 pixels stay, so only the rounded
  // rectangle drawn below remains visible.
  mask.fill(Qt::color0);
  QPainter p(&mask);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::color1);
  p.drawRoundedRect(rect(), 10, 10);
  p.end();
  setMask(mask);
}

void videoFlapSetting::paintEvent(QPaintEvent *) {
  QPainter p(this);
  // An opaque fill under the style sheet, so nothing behind the popup shows through.
  p.fillRect(rect(), Qt::black);
}
