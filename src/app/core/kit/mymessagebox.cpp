/*
 * Gives QMessageBox and QInputDialog the program's frameless look. Each subclass puts a
 * myBaseHeadWidget title bar on top, moves by its NeedMove offsets, rejects on its NeddClose and
 * paints its own outline and ground. The static information, warning, critical and question calls
 * all go through showNewMessageBox, which builds the box without buttons and adds the requested
 * ones itself in the application's button look. Two line edits add a right-hand enter button or a
 * left-hand icon, and a proxy of the WindowsVista style draws item text.
 */
#include "core/kit/mymessagebox.h"

#include <QDebug>
#include <QDialogButtonBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOptionFrame>
#include <QToolButton>

#include "core/kit/applog.h"
#include "core/kit/mybasedialog.h"

namespace {
// The application's look of the boxes' buttons, given to each button itself: the sheet of
// the window a box opens over (the login window's white button text, say) would otherwise
// win over the application's.
void keepApplicationButtonLook(QPushButton *button) {
  if (!button) return;
  button->setStyleSheet(QString::fromUtf8(
      "border: 1px solid #d1d1d1;background-color:  #d1d1d1;border-radius: 3px;padding: 4 4px;font: 100 12pt "
      "\"微软雅黑\";min-width: 80px;color : rgb(110,110,110);"));
}

void paintBox(QWidget *w, const QColor &outline, const QColor &ground) {
  QPainter p(w);
  QPainterPath path;
  path.addRect(QRectF(0, 0, w->width() - 1, w->height() - 1));
  p.setPen(outline);
  p.setBrush(ground);
  p.drawPath(path);
}
}  // namespace

// ---- myMessageBox ----

myMessageBox::myMessageBox(QMessageBox::Icon icon, const QString &title, const QString &text,
                           QMessageBox::StandardButtons buttons, QWidget *parent, Qt::WindowFlags flags)
    : QMessageBox(icon, title, text, buttons, parent, flags | Qt::FramelessWindowHint) {
  // A transparent background lets the ground painted in paintEvent show through the box's
  // children.
  setStyleSheet(QStringLiteral("background:transparent"));
  head = new myBaseHeadWidget(this);
  // The bar's close button rejects the box rather than just closing it.
  connect(head, &myBaseHeadWidget::NeddClose, this, &QDialog::reject);
  connect(head, &myBaseHeadWidget::NeedMove, this, &myMessageBox::onNeedMove);
  head->moveAble = true;
  head->setTitle(title);
  setContentsMargins(1, 35, 1, 1);
}

void myMessageBox::onNeedMove(int x, int y) { move(pos() + QPoint(x, y)); }

void myMessageBox::resizeEvent(QResizeEvent *) { head->setGeometry(1, 1, width() - 2, 34); }

void myMessageBox::paintEvent(QPaintEvent *e) {
  paintBox(this, QColor(170, 170, 170), QColor(237, 236, 241));
  QWidget::paintEvent(e);
}

QMessageBox::StandardButton myMessageBox::information(QWidget *parent, const QString &title, const QString &text,
                                                      StandardButtons buttons, StandardButton defaultButton) {
  return showNewMessageBox(parent, Information, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton myMessageBox::warning(QWidget *parent, const QString &title, const QString &text,
                                                  StandardButtons buttons, StandardButton defaultButton) {
  return showNewMessageBox(parent, Warning, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton myMessageBox::critical(QWidget *parent, const QString &title, const QString &text,
                                                   StandardButtons buttons, StandardButton defaultButton) {
  return showNewMessageBox(parent, Critical, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton myMessageBox::question(QWidget *parent, const QString &title, const QString &text,
                                                   StandardButtons buttons, StandardButton defaultButton) {
  return showNewMessageBox(parent, Question, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton showNewMessageBox(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                              const QString &text, QMessageBox::StandardButtons buttons,
                                              QMessageBox::StandardButton defaultButton) {
  // The box starts without buttons so that each one can be added and styled below; the caller's
  // flags are applied there.
  myMessageBox box(icon, title, text, QMessageBox::NoButton, parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  auto *buttonBox = box.findChild<QDialogButtonBox *>();
  // An empty set of flags still gives one OK button, with the accept role.
  if (!buttons) {
    keepApplicationButtonLook(box.addButton(QObject::tr("OK"), QMessageBox::AcceptRole));
  } else {
    // Walks the standard-button flags from Ok to RestoreDefaults in ascending order, one bit at a
    // time, and adds a button for each flag that is set. Yes | No gives Yes first, then No.
    for (uint bit = QMessageBox::Ok; bit <= QMessageBox::RestoreDefaults; bit <<= 1) {
      if (!(buttons & bit)) continue;
      const auto which = QMessageBox::StandardButton(bit);
      QPushButton *button = box.addButton(which);
      // addButton can return null for a flag it cannot make, and that flag is then skipped.
      if (!button) continue;
      // OK and Cancel carry the program's own wording; any other button keeps its
      // standard (translated) label, so a Yes never reads "Cancel".
      if (which == QMessageBox::Ok)
        button->setText(QObject::tr("OK"));
      else if (which == QMessageBox::Cancel)
        button->setText(QObject::tr("Cancel"));
      keepApplicationButtonLook(button);
      button->setFixedSize(60, 25);
      // Text only: a style's button icon leaves no room for the text at this size.
      button->setIcon(QIcon());
      // Only the first match becomes the default. With no default asked for, that is the first
      // button whose role in the button box is accept; otherwise it is the button of that flag.
      if (!box.defaultButton()) {
        if (defaultButton == QMessageBox::NoButton) {
          if (buttonBox && buttonBox->buttonRole(button) == QDialogButtonBox::AcceptRole) box.setDefaultButton(button);
        } else if (which == defaultButton) {
          box.setDefaultButton(button);
        }
      }
    }
  }
  // An exec() result of -1 is reported as Cancel. Otherwise the answer is the standard button that
  // was clicked, which is NoButton for the custom OK of the empty-flags case.
  if (box.exec() == -1) return QMessageBox::Cancel;
  return box.standardButton(box.clickedButton());
}

// ---- myInputDialog ----

myInputDialog::myInputDialog(const QString &title, QWidget *parent, Qt::WindowFlags flags)
    : QInputDialog(parent, flags | Qt::FramelessWindowHint) {
  head = new myBaseHeadWidget(this);
  connect(head, &myBaseHeadWidget::NeddClose, this, &QDialog::reject);
  connect(head, &myBaseHeadWidget::NeedMove, this, &myInputDialog::onNeedMove);
  head->moveAble = true;
  head->setTitle(title);
  setContentsMargins(1, 35, 1, 1);
}

void myInputDialog::onNeedMove(int x, int y) { move(pos() + QPoint(x, y)); }

// The base resize runs first, and then the bar is laid over the top again.
void myInputDialog::resizeEvent(QResizeEvent *e) {
  QInputDialog::resizeEvent(e);
  head->setGeometry(1, 1, width() - 2, 34);
}

void myInputDialog::paintEvent(QPaintEvent *e) {
  paintBox(this, QColor(170, 170, 170), Qt::white);
  QWidget::paintEvent(e);
}

QString myInputDialog::getText(QWidget *parent, const QString &title, const QString &label, QLineEdit::EchoMode mode,
                               const QString &text, bool *ok, Qt::WindowFlags flags, Qt::InputMethodHints hints) {
  myInputDialog dialog(title, parent, flags);
  dialog.setLabelText(label);
  dialog.setTextValue(text);
  dialog.setTextEchoMode(mode);
  dialog.setInputMethodHints(hints);
  dialog.setOkButtonText(tr("OK"));
  dialog.setCancelButtonText(tr("Cancel"));
  // Buttons are styled after their texts are set, covering every push button the dialog holds.
  for (QPushButton *button : dialog.findChildren<QPushButton *>()) keepApplicationButtonLook(button);
  // The text is read while the dialog is still alive. On cancel the result is an empty string, and
  // *ok, if given, is false.
  const bool accepted = dialog.exec() == QDialog::Accepted;
  if (ok) *ok = accepted;
  return accepted ? dialog.textValue() : QString();
}

// ---- withButtonLineEdit ----

withButtonLineEdit::withButtonLineEdit(QWidget *parent) : QLineEdit(parent) {
  // The 24-pixel right margin keeps typed text from running under the enter button.
  setTextMargins(4, 0, 24, 0);
  enterButton = new QToolButton(this);
  enterButton->setIconSize(QSize(24, 24));
  enterButton->setAutoRaise(true);
  enterButton->setIcon(QIcon(QStringLiteral(":/images/online.png")));
  enterButton->setCursor(Qt::ArrowCursor);
  enterButton->hide();
  // Clicking the button emits returnPressed, so it acts the same as pressing Enter.
  connect(enterButton, &QToolButton::clicked, this, &QLineEdit::returnPressed);
  connect(this, &QLineEdit::textChanged, this, &withButtonLineEdit::onTextChanged);
}

// The button shows only while the field holds text.
void withButtonLineEdit::onTextChanged(QString str) { enterButton->setVisible(!str.isEmpty()); }

void withButtonLineEdit::resizeEvent(QResizeEvent *e) {
  QWidget::resizeEvent(e);
  QStyleOptionFrame opt;
  initStyleOption(&opt);
  const QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this);
  // Example: contents from y 2 to 27 give a centre of 14, so the 24-pixel button spans y 2 to 25.
  // It ends one pixel left of the contents' right edge.
  const int c = (r.top() + r.bottom()) / 2;
  enterButton->setGeometry(r.right() - 24, c - 12, 24, 24);
}

// ---- withIconLineEdit ----

withIconLineEdit::withIconLineEdit(QWidget *parent) : QLineEdit(parent) { setTextMargins(28, 0, 4, 0); }

void withIconLineEdit::setIcon(const QIcon &i) { icon = i; }

void withIconLineEdit::setIconSize(const QSize &size) {
  iconSize = size;
  // The left text margin is the icon width plus 4, so a 16-pixel icon gives 20. Before any size is
  // set the margin is 28.
  setTextMargins(size.width() + 4, 0, 4, 0);
}

void withIconLineEdit::paintEvent(QPaintEvent *e) {
  QLineEdit::paintEvent(e);
  if (icon.isNull()) return;
  QStyleOptionFrame opt;
  initStyleOption(&opt);
  const QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this);
  // The icon is centred vertically in the contents rect: contents from y 2 to 27 and a 16-pixel
  // icon give a top of 6.
  const int top = (r.top() + r.bottom() - iconSize.height()) / 2;
  QPainter p(this);
  p.drawPixmap(QRect(QPoint(r.left(), top), iconSize), icon.pixmap(iconSize, QIcon::Normal, QIcon::Off));
}

// ---- myWindowsVistaStyle ----

myWindowsVistaStyle::myWindowsVistaStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("WindowsVista"))) {}

void myWindowsVistaStyle::drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &pal,
                                       bool enabled, const QString &text, QPalette::ColorRole textRole) const {
  qCDebug(lcKit) << "myWindowsVistaStyle::drawItemText" << text;
  // Empty text draws nothing. The painter state is saved and restored around the base call, so the
  // font set here does not carry over to later drawing.
  if (text.isEmpty()) return;
  painter->save();
  painter->setFont(QFont(painter->font()));
  QProxyStyle::drawItemText(painter, rect, flags, pal, enabled, text, textRole);
  painter->restore();
}
