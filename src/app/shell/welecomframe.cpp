/*
 * Wires the welcome page's login link and three buttons to its signals, paints the darkened
 * designFrame, and gives loadPixmapThread its body.
 */
#include "shell/welecomframe.h"

#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include "ui_welecomframe.h"

welecomFrame::welecomFrame(QWidget *parent) : QFrame(parent), ui(new Ui::welecomFrame) {
  ui->setupUi(this);
  ui->label->setText(QStringLiteral("<a href=\"login\"><span style=\" font-size:14pt; text-decoration: underline; "
                                    "color:#369EFF;\">%1</span></a>")
                         .arg(tr("login/registration")));
  // linkActivated passes the link's href, which needLogin drops, so any link in the label requests
  // login.
  connect(ui->label, &QLabel::linkActivated, this, &welecomFrame::needLogin);
  connect(ui->pushButton, &QPushButton::clicked, this, &welecomFrame::needAddDevice);
  connect(ui->pushButton_2, &QPushButton::clicked, this, &welecomFrame::needPublicDevice);
  connect(ui->pushButton_3, &QPushButton::clicked, this, &welecomFrame::needLocalMode);
}

welecomFrame::~welecomFrame() { delete ui; }

designFrame::designFrame(QWidget *parent) : QFrame(parent) {}

void designFrame::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setOpacity(0.8);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  // The frame is filled with black at 0.8 opacity as a rectangle with corners of radius 10.
  p.drawRoundedRect(rect(), 10, 10);
}

// Accepting the press keeps it from reaching the widgets beneath.
void designFrame::mousePressEvent(QMouseEvent *event) { event->accept(); }

loadPixmapThread::loadPixmapThread(orvaDevice *device, QObject *parent) : QThread(parent), m_device(device) {}

loadPixmapThread::~loadPixmapThread() { wait(5000); }

void loadPixmapThread::run() {
  // The device is not consulted; a fixed resource is loaded, and done is set even if loading fails
  // and leaves the picture null.
  picture.load(QStringLiteral(":/images/43_07.png"));
  done = true;
}
