// Message and input boxes in the look of the framed dialogs, and two line edits.
//
// Calling convention: notices use information()/warning() with QMessageBox::Ok and no
// default; confirmations use information() with Ok | Cancel and the default Cancel and go
// on only when the answer is QMessageBox::Ok. Titles are the translated "Tip" or "Error".
#pragma once

#include <QIcon>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProxyStyle>
#include <QSize>

class QToolButton;
class myBaseHeadWidget;

class myMessageBox : public QMessageBox {
  Q_OBJECT
 public:
  myMessageBox(QMessageBox::Icon icon, const QString &title, const QString &text,
               QMessageBox::StandardButtons buttons = NoButton, QWidget *parent = nullptr,
               Qt::WindowFlags flags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

  static StandardButton information(QWidget *parent, const QString &title, const QString &text,
                                    StandardButtons buttons = Ok, StandardButton defaultButton = NoButton);
  static StandardButton warning(QWidget *parent, const QString &title, const QString &text,
                                StandardButtons buttons = Ok, StandardButton defaultButton = NoButton);
  static StandardButton critical(QWidget *parent, const QString &title, const QString &text,
                                 StandardButtons buttons = Ok, StandardButton defaultButton = NoButton);
  static StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                 StandardButtons buttons = StandardButtons(Yes | No),
                                 StandardButton defaultButton = NoButton);

  myBaseHeadWidget *headWidget() const { return head; }

 public slots:
  void onNeedMove(int x, int y);

 protected:
  void paintEvent(QPaintEvent *e) override;
  void resizeEvent(QResizeEvent *e) override;

 private:
  myBaseHeadWidget *head;
};

// Builds a myMessageBox with the given buttons (OK and Cancel relabelled with the
// translated "OK" and "Cancel"), runs it modally and returns the button clicked:
// QMessageBox::NoButton when it was closed by its title bar.
QMessageBox::StandardButton showNewMessageBox(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                              const QString &text, QMessageBox::StandardButtons buttons,
                                              QMessageBox::StandardButton defaultButton);

class myInputDialog : public QInputDialog {
  Q_OBJECT
 public:
  myInputDialog(const QString &title, QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

  // A one-line text input; an empty (null) text and *ok false when it was not accepted.
  static QString getText(QWidget *parent, const QString &title, const QString &label,
                         QLineEdit::EchoMode mode = QLineEdit::Normal, const QString &text = QString(),
                         bool *ok = nullptr, Qt::WindowFlags flags = Qt::WindowFlags(),
                         Qt::InputMethodHints hints = Qt::ImhNone);

  myBaseHeadWidget *headWidget() const { return head; }

 public slots:
  void onNeedMove(int x, int y);

 protected:
  void paintEvent(QPaintEvent *e) override;
  void resizeEvent(QResizeEvent *e) override;

 private:
  myBaseHeadWidget *head;
};

// A line edit with a confirm button inside its right end, shown while there is text;
// the button acts as Return.
class withButtonLineEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit withButtonLineEdit(QWidget *parent = nullptr);
  QToolButton *enterButtonWidget() const { return enterButton; }

 public slots:
  void onTextChanged(QString str);

 protected:
  void resizeEvent(QResizeEvent *e) override;

 private:
  QToolButton *enterButton;
};

// A line edit with an icon inside its left end.
class withIconLineEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit withIconLineEdit(QWidget *parent = nullptr);
  void setIcon(const QIcon &icon);
  void setIconSize(const QSize &size);

 protected:
  void paintEvent(QPaintEvent *e) override;

 private:
  QIcon icon;
  QSize iconSize{24, 24};
};

// A proxy style that traces the texts it draws (a debugging aid).
class myWindowsVistaStyle : public QProxyStyle {
  Q_OBJECT
 public:
  myWindowsVistaStyle();
  void drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &pal, bool enabled,
                    const QString &text, QPalette::ColorRole textRole = QPalette::NoRole) const override;
};
