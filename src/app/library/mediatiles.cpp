/*
 * Builds the three media tiles and the helpers they share. Each tile paints a grey rounded ground
 * while hovered, then a picture from the mediaThumbnails cache under a key that is a prefix
 * ("pic:", "stack:" or "movie:") plus a path, then its texts along the bottom. On a cache miss the
 * tile hands the cache a maker lambda together with itself and paints a placeholder instead.
 * loadData() drops the tile's key, so the next paint makes the picture again. Delete buttons are
 * built on the first hover, and a click opens a viewer or player through runOverTopLevel, which
 * blocks until the dialog closes.
 */
#include "library/mediatiles.h"

#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>
#include <QToolButton>

#include "core/kit/mymessagebox.h"
#include "core/kit/plaintext.h"
#include "core/media/mediastore.h"
#include "library/mediathumbs.h"
#include "library/viewmp4dialog.h"
#include "library/viewpicturedialog.h"

namespace {

// Style of the delete button: a grey border while it is checked or hovered; each button turns this
// Latin-1 literal into its own QString.
const char kDeleteStyle[] =
    "QToolButton:on{border-color: rgb(162, 162, 162);}QToolButton:hover{border: 1px solid "
    "#369EFF;border-color: rgb(162, 162, 162);}";
// Pixel sizes: kCard is the whole card image, kCardPicture the box one snapshot is scaled into,
// kStackPicture the box of each stacked picture, kMovie the recording thumbnail.
const QSize kCard(172, 102);
const QSize kCardPicture(171, 97);
const QSize kStackPicture(160, 90);
const QSize kMovie(234, 135);

// Builds a hidden, auto-raised, icon-only button as a child of the tile; the caller places it,
// connects it and shows it on hover.
QToolButton *makeDeleteButton(QWidget *tile) {
  auto *b = new QToolButton(tile);
  b->setObjectName(QStringLiteral("toolButton_delete"));
  b->setIcon(QIcon(QStringLiteral(":/images/tool_delete.png")));
  b->setToolButtonStyle(Qt::ToolButtonIconOnly);
  b->setIconSize(QSize(24, 24));
  b->setAutoRaise(true);
  b->setStyleSheet(QString::fromLatin1(kDeleteStyle));
  b->hide();
  return b;
}

// Reads the hover state the way the style sees it for w, so it is valid inside a paint event.
bool mouseOver(const QWidget *w) {
  QStyleOption option;
  option.initFrom(w);
  return option.state & QStyle::State_MouseOver;
}

// Draws nothing unless hovered; otherwise a grey rounded rectangle with 10-pixel radii over the
// whole widget, one pixel short on the right and bottom so the outline stays inside.
void paintHover(QPainter &p, const QWidget *w) {
  if (!mouseOver(w)) return;
  p.setPen(QColor(180, 180, 180));
  p.setBrush(QColor(180, 180, 180));
  p.drawRoundedRect(QRect(0, 0, w->width() - 1, w->height() - 1), 10, 10);
}

// What a tile shows while its picture is made, or when it cannot be made.
void paintPlaceholder(QPainter &p, const QRect &r, bool failed) {
  // save and restore keep the painter's pen and brush for the text drawn after the placeholder.
  p.save();
  p.setPen(Qt::NoPen);
  // The darker grey marks a picture whose making failed; the lighter grey one not made yet.
  p.setBrush(failed ? QColor(200, 200, 200) : QColor(228, 226, 227));
  p.drawRect(r);
  p.restore();
}

// The cached picture of `key`, made by `make` on a worker when missing.
bool cachedPicture(QWidget *who, const QString &key, mediaThumbnails::maker make, QImage *out, bool *failed) {
  mediaThumbnails *t = mediaThumbnails::instance();
  // A hit fills out and stops here. A miss that the lookup marks as failed is not requested again,
  // so a file that does not decode is not handed to a worker on every paint.
  if (t->lookup(key, out, failed)) return true;
  if (!*failed) t->request(key, who, std::move(make));
  return false;
}

// The two picture tiles: hover ground, the lazily made picture (a placeholder of
// `placeholder` size until then) and the texts at the bottom, left and right.
void paintPictureTile(QFrame *tile, const QString &key, mediaThumbnails::maker make, QSize placeholder,
                      const QString &left, const QString &right) {
  QPainter p(tile);
  p.setRenderHint(QPainter::Antialiasing);
  paintHover(p, tile);
  const QRect c = tile->contentsRect();
  QImage picture;
  bool failed = false;
  // On a hit the picture is drawn at its own size from the contents' top-left; on a miss a
  // placeholder of the given size stands in.
  if (cachedPicture(tile, key, std::move(make), &picture, &failed))
    p.drawImage(c.topLeft(), picture);
  else
    paintPlaceholder(p, QRect(c.topLeft(), placeholder), failed);
  QFont font = p.font();
  font.setPointSize(10);
  p.setFont(font);
  p.setPen(Qt::black);
  // The text box is the bottom 30 pixels of the contents, stopping 6 pixels short of the right
  // edge: a 178 x 138 tile with 3-pixel margins has contents right 174 and bottom 134, so text
  // spans x 3 to 168 and y 104 to 133.
  const QRect text(QPoint(c.left(), c.bottom() - 30), QPoint(c.right() - 6, c.bottom() - 1));
  p.drawText(text, Qt::AlignLeft | Qt::AlignBottom, left);
  // pictureBox passes an empty right text, so only its name is drawn.
  if (!right.isEmpty()) p.drawText(text, Qt::AlignRight | Qt::AlignBottom, right);
}

}  // namespace

// Climbs parent links to the top-level window, lays the dialog over that window's geometry and
// runs it modally; the call returns only when the dialog closes.
void runOverTopLevel(QDialog *dialog, QWidget *from) {
  QWidget *top = from;
  while (top->parentWidget()) top = top->parentWidget();
  dialog->setGeometry(top->geometry());
  dialog->exec();
}

// ---- pictureBox ----

pictureBox::pictureBox(const QString &folder, const QString &imageFile, QWidget *parent)
    : QFrame(parent), m_folder(folder), m_imageFile(imageFile) {
  // The card paints no ground of its own (what "background:transparent" asked for);
  // thousands of per-card style sheets would make a long day slow to open.
  setContentsMargins(3, 3, 3, 3);
}

// Built once; later calls return the same button. At 143,3 with size 30 x 30 it ends at x 173, in
// the top-right corner of the 178-wide card.
QToolButton *pictureBox::deleteButton() {
  if (!m_delete) {
    m_delete = makeDeleteButton(this);
    m_delete->setGeometry(143, 3, 30, 30);
    // The click is only forwarded as needDelete; the page decides what deleting means.
    connect(m_delete, &QToolButton::clicked, this, &pictureBox::needDelete);
  }
  return m_delete;
}

bool pictureBox::loadData() {
  // Only the name and a header check; the picture itself is decoded on the first paint.
  m_name = QFileInfo(m_imageFile).fileName();
  // Dropping the cached card makes the next paint build it from the file as it is now.
  mediaThumbnails::instance()->forget(QStringLiteral("pic:") + m_imageFile);
  return mediaStore::looksLikePicture(m_imageFile);
}

// The snapshot is scaled into 171 x 97 and drawn at the top-left of a transparent 172 x 102
// canvas, so every card picture in the cache has the same size; a null scale result is returned as
// it is.
QImage pictureBox::makePicture(const QString &imageFile) {
  const QImage scaled = mediaThumbnails::scaledPicture(imageFile, kCardPicture);
  if (scaled.isNull()) return scaled;
  QImage card(kCard, QImage::Format_ARGB32_Premultiplied);
  card.fill(QColor(255, 255, 255, 0));
  QPainter p(&card);
  p.drawImage(0, 0, scaled);
  return card;
}

// Only a left press opens the viewer, and the viewer gets the card's folder rather than its file.
void pictureBox::mousePressEvent(QMouseEvent *event) {
  if (event->button() != Qt::LeftButton) return;
  viewPictureDialog viewer(m_folder, this);
  runOverTopLevel(&viewer, this);
}

// QWidget's default double-click handling calls mousePressEvent; this empty override keeps a
// double click from opening a second viewer.
void pictureBox::mouseDoubleClickEvent(QMouseEvent *) {}

// The first hover builds the delete button.
void pictureBox::enterEvent(QEvent *) {
  deleteButton()->show();
  update();
}

void pictureBox::leaveEvent(QEvent *) {
  // m_delete stays null until the pointer first enters, so there may be nothing to hide.
  if (m_delete) m_delete->hide();
  update();
}

void pictureBox::paintEvent(QPaintEvent *event) {
  // The path is captured by value rather than through this, since the maker runs on a worker
  // thread.
  const QString file = m_imageFile;
  paintPictureTile(
      this, QStringLiteral("pic:") + file, [file] { return makePicture(file); }, kCardPicture, m_name, QString());
  // QFrame draws its frame last, over the tile's own painting.
  QFrame::paintEvent(event);
}

// ---- pictureBoxAll ----

pictureBoxAll::pictureBoxAll(const QString &folder, const QString &day, QWidget *parent)
    : QFrame(parent), m_folder(folder), m_day(day) {
  setContentsMargins(3, 3, 3, 3);
}

bool pictureBoxAll::loadData() {
  const QStringList names = mediaStore::pictureNames(m_folder, true);
  // m_count counts every listed name, whether or not it decodes.
  m_count = names.size();
  mediaThumbnails::instance()->forget(QStringLiteral("stack:") + m_folder);
  // Returns true at the first name that passes the header check; false when the folder lists none
  // or none passes.
  for (const QString &n : names)
    if (mediaStore::looksLikePicture(QStringLiteral("%1/%2").arg(m_folder, n))) return true;
  return false;
}

// Up to five pictures, each offset 3 pixels right and down from the one before, on a transparent
// 172 x 102 canvas; names that do not decode are skipped and do not use up one of the five.
QImage pictureBoxAll::drawStack(const QString &folder) {
  QImage stack(kCard, QImage::Format_ARGB32_Premultiplied);
  stack.fill(QColor(255, 255, 255, 0));
  QPainter p(&stack);
  int n = 0;
  for (const QString &name : mediaStore::pictureNames(folder, true)) {
    if (n == 5) break;
    const QImage picture = mediaThumbnails::scaledPicture(QStringLiteral("%1/%2").arg(folder, name), kStackPicture);
    if (picture.isNull()) continue;
    if (n > 0) {
      // Behind the pictures drawn so far: only a 3-pixel band along its right and bottom
      // edges shows.
      const int d = 3 * n;
      // For n = 2 (d = 6) the band is the strip x 163 to 166 from the top down to y 96, joined
      // with the strip y 93 to 96 from x 0; the picture drawn at 6,6 reaches 166,96, so only its
      // right and bottom edges appear.
      QPainterPath band;
      band.moveTo(157 + d, 87 + d);
      band.lineTo(157 + d, 0);
      band.lineTo(160 + d, 0);
      band.lineTo(160 + d, 90 + d);
      band.lineTo(0, 90 + d);
      band.lineTo(0, 87 + d);
      band.closeSubpath();
      p.setClipPath(band, Qt::ReplaceClip);
    }
    // The first picture is drawn whole; each later one is clipped to its band.
    p.drawImage(3 * n, 3 * n, picture);
    ++n;
  }
  // The painter is ended before the image is returned.
  p.end();
  // n counts the pictures drawn, so a folder where none decodes gives a null image.
  return n > 0 ? stack : QImage();
}

void pictureBoxAll::mousePressEvent(QMouseEvent *event) {
  if (event->button() != Qt::LeftButton) return;
  {
    viewPictureDialog viewer(m_folder, this);
    runOverTopLevel(&viewer, this);
  }
  // The viewer may have removed pictures: loadData recounts and drops the cached stack, so the
  // next paint redraws it.
  loadData();
  update();
  // An emptied folder asks the page to drop the tile.
  if (m_count < 1) emit needDelete();
}

// Empty for the same reason as pictureBox's: the default would turn a double click into a second
// press.
void pictureBoxAll::mouseDoubleClickEvent(QMouseEvent *) {}

// Hover only repaints the ground; this tile has no delete button.
void pictureBoxAll::enterEvent(QEvent *) { update(); }
void pictureBoxAll::leaveEvent(QEvent *) { update(); }

void pictureBoxAll::paintEvent(QPaintEvent *event) {
  const QString folder = m_folder;
  paintPictureTile(
      this, QStringLiteral("stack:") + folder, [folder] { return drawStack(folder); }, kStackPicture, m_day,
      QString::number(m_count));
  QFrame::paintEvent(event);
}

// ---- movieBox ----

movieBox::movieBox(const QPixmap &thumbnail, const QString &name, const QString &dateTime, const QString &recording,
                   QWidget *parent)
    : QWidget(parent), m_deviceName(name), m_dateTime(dateTime), m_recording(recording) {
  // Stretched once here, ignoring the aspect ratio and without smoothing, and kept in the tile.
  m_thumbnail = thumbnail.scaled(kMovie, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  init();
}

movieBox::movieBox(const QString &thumbnailFile, const QString &name, const QString &dateTime, const QString &recording,
                   QWidget *parent)
    : QWidget(parent),
      m_deviceName(name),
      m_dateTime(dateTime),
      m_recording(recording),
      m_thumbnailFile(thumbnailFile) {
  // With no file the tile keeps a black pixmap and never uses the cache; with a file, m_thumbnail
  // stays null and paintEvent reads the cache.
  if (m_thumbnailFile.isEmpty()) {
    m_thumbnail = QPixmap(kMovie);
    m_thumbnail.fill(Qt::black);
  }
  init();
}

void movieBox::init() {
  setContentsMargins(3, 3, 3, 3);
  updateTip();
}

// Room is the content width less the date's width and an 8-pixel gap: contents 234 wide and a date
// 90 wide leave 136 pixels, and a longer name ends in an ellipsis.
QString movieBox::shownName(const QFontMetrics &fm) const {
  const int room = contentsRect().width() - fm.horizontalAdvance(m_dateTime) - 8;
  return fm.elidedText(m_deviceName, Qt::ElideRight, room);
}

// The 10-point font matches the one paintEvent draws with, so the comparison sees the same cut.
void movieBox::updateTip() {
  // The tip says why a damaged recording does not play, or gives back a name the tile cut.
  QFont small = font();
  small.setPointSize(10);
  if (m_damaged)
    setToolTip(tr("This recording was not finished and cannot be played."));
  else
    setToolTip(shownName(QFontMetrics(small)) == m_deviceName ? QString() : plaintext::tip(m_deviceName));
}

QToolButton *movieBox::deleteButton() {
  if (!m_delete) {
    m_delete = makeDeleteButton(this);
    connect(m_delete, &QToolButton::clicked, this, &movieBox::needDelete);
    // Calls resizeEvent directly to place the new button; the null event is never read.
    resizeEvent(nullptr);
  }
  return m_delete;
}

void movieBox::resizeEvent(QResizeEvent *) {
  // A new width changes the room for the name, and with it the tip.
  updateTip();
  if (!m_delete) return;
  const QRect c = contentsRect();
  // A 30 x 30 square in the contents' top-right corner: a 240 x 171 tile has contents right 236
  // and top 3, so x 206 to 235 and y 3 to 32.
  m_delete->setGeometry(QRect(QPoint(c.right() - 30, c.top()), QPoint(c.right() - 1, c.top() + 29)));
}

void movieBox::setDamaged(bool damaged) {
  m_damaged = damaged;
  updateTip();
  update();
}

void movieBox::mouseDoubleClickEvent(QMouseEvent *) {
  // A damaged recording gets an explanation instead of the player.
  if (m_damaged) {
    myMessageBox::warning(this, tr("Tip"),
                          tr("This recording was not finished when the program ended and cannot be played. "
                             "It is kept on the disk until you delete it."),
                          QMessageBox::Ok);
    return;
  }
  // With no parent the player is its own top-level window, which runOverTopLevel lays over this
  // tile's window.
  viewMp4Dialog player(m_recording, nullptr);
  runOverTopLevel(&player, this);
}

void movieBox::enterEvent(QEvent *) {
  deleteButton()->show();
  update();
}

void movieBox::leaveEvent(QEvent *) {
  if (m_delete) m_delete->hide();
  update();
}

void movieBox::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  paintHover(p, this);
  const QRect c = contentsRect();
  const QRect picture(c.topLeft(), kMovie);
  // With no file the pixmap is drawn; with one, the picture comes from the cache.
  if (m_thumbnailFile.isEmpty()) {
    p.drawPixmap(picture.topLeft(), m_thumbnail);
  } else {
    QImage thumbnail;
    bool failed = false;
    const QString file = m_thumbnailFile;
    // The picture is black while it is being made or when it cannot be made.
    if (cachedPicture(
            this, QStringLiteral("movie:") + file, [file] { return mediaThumbnails::scaledPicture(file, kMovie); },
            &thumbnail, &failed))
      p.drawImage(picture.topLeft(), thumbnail);
    else
      p.fillRect(picture, Qt::black);
  }
  QFont font = p.font();
  font.setPointSize(10);
  p.setFont(font);
  p.setPen(Qt::black);
  // Unlike the picture tiles, the text box runs to the contents' right edge, and both texts are
  // centred vertically in it.
  const QRect text(QPoint(c.left(), c.bottom() - 30), QPoint(c.right(), c.bottom() - 1));
  p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, m_dateTime);
  // The device name is the user's own text: it would run over the date.
  p.drawText(text, Qt::AlignRight | Qt::AlignVCenter, shownName(p.fontMetrics()));

  // The centre of the picture: at 3,3 with size 234 x 135 it is (3 + 236) / 2, (3 + 137) / 2 =
  // 119, 70.
  const QPoint centre((picture.left() + picture.right()) / 2, (picture.top() + picture.bottom()) / 2);
  if (m_damaged) {
    // No play mark: a band that says the recording does not play.
    const QRect band(picture.left(), centre.y() - 14, picture.width(), 28);
    // A semi-opaque band 28 pixels high across the full picture width, centred on the picture.
    p.fillRect(band, QColor(179, 84, 30, 220));
    p.setPen(Qt::white);
    p.drawText(band, Qt::AlignCenter, tr("Damaged"));
    // Returning here leaves out the play mark.
    return;
  }
  // The play mark.
  p.setPen(QColor(255, 255, 255, 0));
  p.setBrush(QColor(0, 0, 0, 120));
  // A 60 x 60 dark, half-transparent circle around the centre.
  p.drawEllipse(QRect(QPoint(centre.x() - 30, centre.y() - 30), QPoint(centre.x() + 29, centre.y() + 29)));
  p.setBrush(Qt::white);
  // A right-pointing triangle: tip 20 pixels right of the centre, base 10 pixels left of it and 36
  // pixels tall.
  const QPoint triangle[3] = {QPoint(centre.x() + 20, centre.y()), QPoint(centre.x() - 10, centre.y() + 18),
                              QPoint(centre.x() - 10, centre.y() - 18)};
  p.drawPolygon(triangle, 3);
}
