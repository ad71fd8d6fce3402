// The framed dialog base, message and input boxes, line edits, the hint and credentials
// dialogs and the language dialog.
#include <QApplication>
#include <QDialogButtonBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <gtest/gtest.h>

#include "apptestutil.h"
#include "core/kit/getusernameandpassworddialog.h"
#include "core/kit/mybasedialog.h"
#include "core/kit/mymessagebox.h"
#include "core/startup/appsettings.h"
#include "core/startup/myhintwindlg.h"
#include "core/startup/setsystemcfg.h"
#include "ui_getusernameandpassworddialog.h"
#include "ui_myhintwindlg.h"
#include "ui_setsystemcfg.h"

namespace {

QImage iconImage(const QIcon &icon) { return icon.pixmap(24, 24).toImage(); }

// ---- framed dialog ----

TEST(FramedDialog, DragTable) {
  // D is the platform's drag threshold, and every case below is built from it, so the table holds
  // whatever threshold the platform reports.
  const int D = QApplication::startDragDistance();
  // One drag: whether the dialog may be moved, the buttons held during press and move, how far the
  // pointer goes from the press point in bar coordinates, and how far the window is expected to
  // move.
  struct Case {
    const char *name;
    bool moveAble;
    Qt::MouseButtons held;
    QPoint delta;
    QPoint moved;
  } cases[] = {
      {"below the drag distance", true, Qt::LeftButton, {D - 1, 0}, {0, 0}},
      {"exactly the drag distance", true, Qt::LeftButton, {D, 0}, {D, 0}},
      {"diagonal below", true, Qt::LeftButton, {D / 2, D / 2}, {0, 0}},
      {"far diagonal", true, Qt::LeftButton, {2 * D, -D}, {2 * D, -D}},
      {"right button only", true, Qt::RightButton, {3 * D, 0}, {0, 0}},
      {"left among others", true, Qt::LeftButton | Qt::RightButton, {3 * D, 0}, {3 * D, 0}},
      {"not movable", false, Qt::LeftButton, {3 * D, 0}, {0, 0}},
  };
  // A fresh dialog for each case, so no anchor or drag state carries over from the previous case.
  for (const Case &c : cases) {
    myBaseDialog dialog;
    dialog.resize(300, 200);
    // A known start position lets every check compare displacements rather than absolute
    // positions.
    dialog.move(100, 100);
    dialog.setMoveAble(c.moveAble);
    dialog.show();
    myBaseHeadWidget *bar = dialog.headWidget();
    const QPoint start = dialog.pos();
    // The press point is inside the bar but clear of the close button, which the bar test places
    // at x 10 to 25, so the press cannot hit it.
    const QPoint press(60, 10);
    // The event's own button is always LeftButton while the held buttons vary; the
    // right-button-only case still does not move, so the held state decides whether a drag may
    // start.
    apptest::mouse(bar, QEvent::MouseButtonPress, press, Qt::LeftButton, c.held);
    // A move event carries NoButton as its button, as real moves do, and only the held state says
    // a button is down.
    apptest::mouse(bar, QEvent::MouseMove, press + c.delta, Qt::NoButton, c.held);
    // Below the threshold nothing moves; once the threshold is reached the window moves by the
    // whole delta, not by the part beyond the threshold. The exact-D case moves but the (D/2, D/2)
    // diagonal does not.
    EXPECT_EQ(dialog.pos() - start, c.moved) << c.name;
    // The window followed the pointer, so it is over the pressed point again.
    apptest::mouse(bar, QEvent::MouseButtonRelease, press, Qt::LeftButton, Qt::NoButton);
    // Releasing at the original bar-local point adds nothing, because the window already followed
    // the pointer there.
    EXPECT_EQ(dialog.pos() - start, c.moved) << c.name << " after release";
  }
}

// Once a drag has started it continues until release, even if moving is switched off in between. A
// right press only sets the anchor that the next left drag measures from.
TEST(FramedDialog, DragStartedGoesOnUntilReleaseAndRightPressMovesTheAnchor) {
  const int D = QApplication::startDragDistance();
  myBaseDialog dialog;
  dialog.setMoveAble(true);
  dialog.show();
  myBaseHeadWidget *bar = dialog.headWidget();
  const QPoint start = dialog.pos();
  apptest::mouse(bar, QEvent::MouseButtonPress, {40, 10}, Qt::LeftButton, Qt::LeftButton);
  apptest::mouse(bar, QEvent::MouseMove, {40 + 2 * D, 10}, Qt::NoButton, Qt::LeftButton);
  dialog.setMoveAble(false);  // only checked when a drag starts
  // The bar moved with the window, so bar-local x 41 against the anchor at 40 adds 1 more pixel.
  // Total: 2D + 1.
  apptest::mouse(bar, QEvent::MouseMove, {41, 10}, Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(dialog.pos() - start, QPoint(2 * D + 1, 0));
  // The release itself moves the window too: from the anchor (40, 10) to (40, 12) adds (0, 2).
  apptest::mouse(bar, QEvent::MouseButtonRelease, {40, 12}, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(dialog.pos() - start, QPoint(2 * D + 1, 2));

  // A right press updates the anchor; the next left drag measures from it.
  dialog.setMoveAble(true);
  const QPoint before = dialog.pos();
  // The right press sets the anchor at (100, 10) but starts no drag.
  apptest::mouse(bar, QEvent::MouseButtonPress, {100, 10}, Qt::RightButton, Qt::RightButton);
  // A move of exactly D with the left button held is measured from the right-press anchor, so it
  // reaches the threshold and moves the window by D.
  apptest::mouse(bar, QEvent::MouseMove, {100 + D, 10}, Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(dialog.pos() - before, QPoint(D, 0));
}

// The bar sits inside a 1-pixel frame and is 34 pixels high. At width 200 it is (1, 1, 198, 34),
// and the contents margins (1, 35, 1, 1) add the frame and the bar.
TEST(FramedDialog, BarFollowsTheWidthAndCloseButtonStaysLeft) {
  myBaseDialog dialog;
  dialog.setTitle(QStringLiteral("Title"));
  dialog.show();
  for (int w : {200, 640}) {
    dialog.resize(w, 150);
    // Processes pending events so any layout or resize handling runs before the geometries are
    // read.
    QCoreApplication::processEvents();
    myBaseHeadWidget *bar = dialog.headWidget();
    EXPECT_EQ(bar->geometry(), QRect(1, 1, w - 2, 34));
    // The close button keeps the same spot at the left edge whatever the width.
    EXPECT_EQ(bar->closeButtonWidget()->geometry(), QRect(10, 8, 16, 16));
    // The title label covers the whole bar and is centred, so the title is centred over the full
    // width rather than over the space beside the close button.
    EXPECT_EQ(bar->titleLabelWidget()->geometry(), QRect(0, 0, w - 2, 34));
    EXPECT_EQ(bar->titleLabelWidget()->alignment(), Qt::AlignCenter);
  }
  EXPECT_EQ(dialog.contentsMargins(), QMargins(1, 35, 1, 1));
  EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
  // A new dialog cannot be dragged until setMoveAble(true) is called.
  EXPECT_FALSE(dialog.isMoveAble());
}

// Esc rejects the dialog only while its close button is visible; otherwise the key leaves the
// dialog open.
TEST(FramedDialog, EscRejectsOnlyWhileTheCloseButtonShows) {
  for (bool closeVisible : {true, false}) {
    myBaseDialog dialog;
    dialog.setCloseVsiabel(closeVisible);
    // open() shows the dialog modally without blocking, so the test can send keys and wait until
    // it is visible.
    dialog.open();
    ASSERT_TRUE(apptest::waitFor([&] { return dialog.isVisible(); }));
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.isVisible(), !closeVisible) << closeVisible;
    if (closeVisible) {
      EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    // Ends the dialog that Esc left open, so no modal window remains for the next round.
    dialog.done(0);
  }
}

// The close button's icon swaps on hover, and clicking it ends exec with 0 whatever result was set
// before.
TEST(FramedDialog, CloseButtonEndsExecWithZeroAndHoverSwapsItsIcon) {
  myBaseDialog dialog;
  QToolButton *close = dialog.headWidget()->closeButtonWidget();
  // Both icons come from the program's resources. Asserting that they load and differ keeps the
  // hover checks from passing by accident.
  const QImage plain = iconImage(QIcon(QStringLiteral(":/images/45_10.png")));
  const QImage crossed = iconImage(QIcon(QStringLiteral(":/images/45_16.png")));
  ASSERT_FALSE(plain.isNull());
  ASSERT_NE(plain, crossed);
  EXPECT_EQ(iconImage(close->icon()), plain);
  // Synthetic Enter and Leave events drive the hover change without a real pointer.
  QEvent enter(QEvent::Enter);
  QApplication::sendEvent(close, &enter);
  EXPECT_EQ(iconImage(close->icon()), crossed);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(close, &leave);
  EXPECT_EQ(iconImage(close->icon()), plain);

  // done(7) sets a non-zero result first. exec returning 0 therefore proves the close button
  // writes 0 itself instead of leaving an earlier value.
  dialog.done(7);
  // whenModal runs the callback once the dialog has become modal inside the blocking exec call.
  apptest::whenModal([&](QWidget *) { close->click(); });
  EXPECT_EQ(dialog.exec(), 0);
}

// ---- message and input boxes ----

enum class Act { ClickOk, ClickCancel, ClickFirst, Return, Esc, BarClose };

// One call of a message box: the standard buttons and default asked for, the button texts and
// default text expected, the action taken, and the return value expected.
struct BoxCase {
  const char *name;
  QMessageBox::StandardButtons buttons;
  QMessageBox::StandardButton defaultButton;
  QStringList labels;
  // An empty default label means the box is expected to have no default button.
  QString defaultLabel;  // empty: no default button
  Act act;
  QMessageBox::StandardButton expected;
};

// Returns the first push button whose text matches exactly, mnemonic ampersand included (as in
// "&Yes"), or null when none matches.
QPushButton *buttonLabelled(QWidget *box, const QString &label) {
  for (auto *b : box->findChildren<QPushButton *>())
    if (b->text() == label) return b;
  return nullptr;
}

// The table shows that closing by the bar returns NoButton while Esc returns Cancel. With no
// default given, OK becomes the default. With no buttons asked for, the box adds an OK of its own
// that has no default and returns NoButton.
TEST(MessageBox, ButtonAndDefaultRules) {
  using MB = QMessageBox;
  const QStringList okCancel{"OK", "Cancel"};
  const BoxCase cases[] = {
      {"notice, click", MB::Ok, MB::NoButton, {"OK"}, "OK", Act::ClickOk, MB::Ok},
      {"notice, Return", MB::Ok, MB::NoButton, {"OK"}, "OK", Act::Return, MB::Ok},
      {"confirm, Return answers Cancel", MB::Ok | MB::Cancel, MB::Cancel, okCancel, "Cancel", Act::Return, MB::Cancel},
      {"confirm, click OK", MB::Ok | MB::Cancel, MB::Cancel, okCancel, "Cancel", Act::ClickOk, MB::Ok},
      {"confirm, Esc", MB::Ok | MB::Cancel, MB::Cancel, okCancel, "Cancel", Act::Esc, MB::Cancel},
      {"confirm, bar close", MB::Ok | MB::Cancel, MB::Cancel, okCancel, "Cancel", Act::BarClose, MB::NoButton},
      {"no default given: the accept button", MB::Ok | MB::Cancel, MB::NoButton, okCancel, "OK", Act::Return, MB::Ok},
      {"no buttons: custom OK", MB::NoButton, MB::NoButton, {"OK"}, "", Act::ClickOk, MB::NoButton},
      {"yes/no keep their own labels", MB::Yes | MB::No, MB::No, {"&Yes", "&No"}, "&No", Act::ClickFirst, MB::Yes},
  };
  for (const BoxCase &c : cases) {
    // The callback is registered before information() blocks; it checks the open box and then ends
    // it with the case's action.
    apptest::whenModal([&](QWidget *w) {
      auto *box = qobject_cast<myMessageBox *>(w);
      ASSERT_NE(box, nullptr) << c.name;
      EXPECT_EQ(box->headWidget()->title(), QStringLiteral("Tip")) << c.name;
      QStringList labels;
      for (auto *b : box->buttons()) labels << b->text();
      // Both lists are sorted, so the check does not depend on the order the button layout uses.
      labels.sort();
      QStringList want = c.labels;
      want.sort();
      EXPECT_EQ(labels, want) << c.name;
      for (auto *b : box->buttons()) {
        // The 60 by 25 size is checked only when the caller asked for standard buttons; the box's
        // own OK in the empty case is not held to it.
        if (c.buttons) {
          EXPECT_EQ(b->size(), QSize(60, 25)) << c.name;
        }
      }
      if (c.defaultLabel.isEmpty())
        EXPECT_EQ(box->defaultButton(), nullptr) << c.name;
      else
        EXPECT_EQ(box->defaultButton() ? box->defaultButton()->text() : QString(), c.defaultLabel) << c.name;
      switch (c.act) {
        case Act::ClickOk: buttonLabelled(box, "OK")->click(); break;
        case Act::ClickCancel: buttonLabelled(box, "Cancel")->click(); break;
        case Act::ClickFirst: buttonLabelled(box, c.labels.first())->click(); break;
        case Act::Return: QTest::keyClick(box, Qt::Key_Return); break;
        case Act::Esc: QTest::keyClick(box, Qt::Key_Escape); break;
        case Act::BarClose: box->headWidget()->closeButtonWidget()->click(); break;
      }
    });
    // A null parent is passed; the call returns only after the callback's action has ended the
    // box.
    EXPECT_EQ(
        myMessageBox::information(nullptr, QStringLiteral("Tip"), QStringLiteral("text"), c.buttons, c.defaultButton),
        c.expected)
        << c.name;
  }
}

// The four static functions share one signature and are paired with the icon each must show. Each
// box is also checked to be frameless and draggable by its bar.
TEST(MessageBox, KindsCarryTheirIconAndTheBoxCanBeDragged) {
  const struct {
    QMessageBox::StandardButton (*fn)(QWidget *, const QString &, const QString &, QMessageBox::StandardButtons,
                                      QMessageBox::StandardButton);
    QMessageBox::Icon icon;
  } kinds[] = {{&myMessageBox::information, QMessageBox::Information},
               {&myMessageBox::warning, QMessageBox::Warning},
               {&myMessageBox::critical, QMessageBox::Critical},
               {&myMessageBox::question, QMessageBox::Question}};
  const int D = QApplication::startDragDistance();
  for (const auto &k : kinds) {
    apptest::whenModal([&](QWidget *w) {
      auto *box = qobject_cast<myMessageBox *>(w);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->icon(), k.icon);
      EXPECT_TRUE(box->windowFlags() & Qt::FramelessWindowHint);
      EXPECT_EQ(box->headWidget()->geometry(), QRect(1, 1, box->width() - 2, 34));
      const QPoint start = box->pos();
      auto *bar = box->headWidget();
      apptest::mouse(bar, QEvent::MouseButtonPress, {30, 10}, Qt::LeftButton, Qt::LeftButton);
      // A drag of (2D, D) is at or past the threshold on both axes, so the box moves by the whole
      // delta.
      apptest::mouse(bar, QEvent::MouseMove, {30 + 2 * D, 10 + D}, Qt::NoButton, Qt::LeftButton);
      EXPECT_EQ(box->pos() - start, QPoint(2 * D, D));
      apptest::mouse(bar, QEvent::MouseButtonRelease, {30, 10}, Qt::LeftButton, Qt::NoButton);
      // Clicking OK ends the box, so the static function returns Ok for every kind.
      buttonLabelled(box, "OK")->click();
    });
    EXPECT_EQ(k.fn(nullptr, QStringLiteral("Error"), QStringLiteral("x"), QMessageBox::Ok, QMessageBox::NoButton),
              QMessageBox::Ok);
  }
}

// getText shows the title only in the frame's bar and leaves the window title empty. Accepting
// returns the typed text; Cancel and the bar's close button return a null string and set ok to
// false.
TEST(InputDialog, AcceptedRejectedAndClosedByItsBar) {
  struct Case {
    const char *name;
    QLineEdit::EchoMode mode;
    int action;  // 0 accept, 1 Cancel button, 2 bar close
    QString typed;
    QString expected;
    bool ok;
  } cases[] = {
      {"accept", QLineEdit::Normal, 0, "new name", "new name", true},
      {"accept password", QLineEdit::Password, 0, "p@ss", "p@ss", true},
      {"cancel", QLineEdit::Normal, 1, "typed", QString(), false},
      {"bar close", QLineEdit::Normal, 2, "typed", QString(), false},
  };
  for (const Case &c : cases) {
    apptest::whenModal([&](QWidget *w) {
      auto *d = qobject_cast<myInputDialog *>(w);
      ASSERT_NE(d, nullptr);
      EXPECT_EQ(d->headWidget()->title(), QStringLiteral("Rename")) << c.name;
      EXPECT_TRUE(d->windowTitle().isEmpty()) << c.name;
      EXPECT_EQ(d->labelText(), QStringLiteral("Name")) << c.name;
      EXPECT_EQ(d->textEchoMode(), c.mode) << c.name;
      EXPECT_EQ(d->textValue(), QStringLiteral("old")) << c.name;
      EXPECT_EQ(d->okButtonText(), QStringLiteral("OK"));
      EXPECT_EQ(d->cancelButtonText(), QStringLiteral("Cancel"));
      d->setTextValue(c.typed);
      if (c.action == 0)
        d->accept();
      else if (c.action == 1)
        buttonLabelled(d, "Cancel")->click();
      else
        d->headWidget()->closeButtonWidget()->click();
    });
    // ok starts as the opposite of the expected value, so the check proves getText wrote it.
    bool ok = !c.ok;
    const QString got =
        myInputDialog::getText(nullptr, QStringLiteral("Rename"), QStringLiteral("Name"), c.mode, "old", &ok);
    EXPECT_EQ(got, c.expected) << c.name;
    // A rejected dialog returns a null string, not merely an empty one.
    EXPECT_EQ(got.isNull(), !c.ok) << c.name;
    EXPECT_EQ(ok, c.ok) << c.name;
  }
}

// The confirm button appears only while there is text, emits returnPressed when clicked, and stays
// a 24-pixel square near the right edge, vertically centred, at any width.
TEST(LineEdits, ConfirmButtonFollowsTheTextAndActsAsReturn) {
  withButtonLineEdit edit;
  edit.resize(200, 30);
  edit.show();
  QToolButton *enter = edit.enterButtonWidget();
  EXPECT_FALSE(enter->isVisible());
  // The right text margin of 24 keeps text clear of the 24-pixel confirm button.
  EXPECT_EQ(edit.textMargins(), QMargins(4, 0, 24, 0));
  edit.setText(QStringLiteral("a"));
  EXPECT_TRUE(enter->isVisible());
  int returns = 0;
  QObject::connect(&edit, &QLineEdit::returnPressed, [&] { ++returns; });
  enter->click();
  EXPECT_EQ(returns, 1);
  edit.clear();
  EXPECT_FALSE(enter->isVisible());

  for (int w : {150, 320}) {
    edit.resize(w, 40);
    QCoreApplication::processEvents();
    EXPECT_EQ(enter->size(), QSize(24, 24));
    EXPECT_GE(enter->geometry().right(), w - 30) << w;
    EXPECT_LE(enter->geometry().right(), w - 1) << w;
    // At height 40 the button's centre must lie within 2 pixels of y 20.
    EXPECT_LE(qAbs(enter->geometry().center().y() - 20), 2) << w;
  }

  withIconLineEdit iconEdit;
  // The left margin is the icon width plus 4: 24 + 4 = 28 by default, and 16 + 4 = 20 after
  // setIconSize(16, 16).
  EXPECT_EQ(iconEdit.textMargins(), QMargins(28, 0, 4, 0));
  iconEdit.setIconSize(QSize(16, 16));
  EXPECT_EQ(iconEdit.textMargins(), QMargins(20, 0, 4, 0));
  iconEdit.setIcon(QIcon(QStringLiteral(":/images/online.png")));
  iconEdit.resize(120, 30);
  // Grabbing the edit with an icon set paints it and yields a non-null pixmap.
  EXPECT_FALSE(iconEdit.grab().isNull());
}

TEST(LineEdits, TracingStyleDrawsNothingForEmptyText) {
  myWindowsVistaStyle style;
  QImage img(60, 20, QImage::Format_ARGB32);
  img.fill(Qt::white);
  // A copy of the white image is kept before any painting, so it can be compared afterwards.
  const QImage blank = img;
  {
    // Each painter lives in its own scope and ends before the image is compared.
    QPainter p(&img);
    // An empty string leaves every pixel unchanged, while "Ab" below changes some, so the
    // comparison tells drawing from not drawing.
    style.drawItemText(&p, img.rect(), Qt::AlignCenter, QPalette(), true, QString(), QPalette::WindowText);
  }
  EXPECT_EQ(img, blank);
  {
    QPainter p(&img);
    style.drawItemText(&p, img.rect(), Qt::AlignCenter, QPalette(), true, QStringLiteral("Ab"), QPalette::WindowText);
  }
  EXPECT_NE(img, blank);
}

// ---- hint and credentials dialogs ----

TEST(HintDialog, BothModes) {
  // Modes 0, 1 and 2 share the title, the drag setting, the link label and the setters. OK ends
  // exec with 0 in each mode.
  for (int mode : {0, 1, 2}) {
    MyHintWinDlg dlg(mode);
    EXPECT_EQ(dlg.headWidget()->title(), QStringLiteral("Presentation"));
    EXPECT_TRUE(dlg.isMoveAble());
    // The link label starts as linkText("Help") and after SetHelpOrLoin contains the new text
    // inside a span.
    EXPECT_EQ(dlg.form()->label_3->text(), MyHintWinDlg::linkText(QStringLiteral("Help")));
    dlg.setHintWord(QStringLiteral("After login account can do this!"));
    dlg.SetHelpOrLoin(QStringLiteral("Account login"));
    EXPECT_EQ(dlg.form()->label->text(), QStringLiteral("After login account can do this!"));
    EXPECT_TRUE(dlg.form()->label_3->text().contains(QStringLiteral(">Account login</span>")));
    // OK closes it in every mode.
    apptest::whenModal([&](QWidget *) { dlg.form()->toolButton->click(); });
    EXPECT_EQ(dlg.exec(), 0) << mode;
  }
}

// In mode 1 the link shows a help tooltip and the dialog stays open. Clicking twice shows the
// tooltip both times.
TEST(HintDialog, ModeOneShowsHelpAndStaysOpen) {
  MyHintWinDlg dlg(1);
  dlg.show();
  ASSERT_TRUE(apptest::waitFor([&] { return dlg.isVisible(); }));
  for (int click = 0; click < 2; ++click) {
    // Hiding the tooltip first makes the wait see a fresh showing rather than the previous one.
    QToolTip::hideText();
    // linkActivated is emitted directly; the handler shows the help text, which does not depend on
    // the link text.
    emit dlg.form()->label_3->linkActivated(QStringLiteral("Retrieve password"));
    EXPECT_TRUE(apptest::waitFor([] { return QToolTip::isVisible(); }));
    EXPECT_EQ(QToolTip::text(),
              QStringLiteral("Device is offline(Please use the phone APP set up device online first)"));
    EXPECT_TRUE(dlg.isVisible());
  }
  EXPECT_TRUE(dlg.styleSheet().contains(QStringLiteral("QToolTip{font-size: 12pt;")));
  const QString text = QToolTip::text();
  const QPoint c = dlg.mapToGlobal(dlg.contentsRect().center());
  const int w = QFontMetrics(QToolTip::font()).horizontalAdvance(text);
  // The tooltip is centred on the dialog's content centre, then moved 43 pixels left and 35 up. A
  // centre of (400, 300) and a text 100 pixels wide give (307, 265).
  EXPECT_EQ(dlg.toolTipPosition(text), QPoint(c.x() - w / 2 - 43, c.y() - 35));
  QToolTip::hideText();
}

// In mode 0 the link ends the application's event loop with 123 while the dialog is still shown.
TEST(HintDialog, ModeZeroLinkRestartsWithoutClosingTheDialog) {
  MyHintWinDlg dlg(0);
  bool stillOpen = false;
  // The zero timer runs the dialog inside QApplication::exec, so the loop that ends with 123 is
  // the one this test waits on.
  QTimer::singleShot(0, [&] {
    apptest::whenModal(
        [&](QWidget *) { emit dlg.form()->label_3->linkActivated(QStringLiteral("Retrieve password")); });
    dlg.exec();
    // Read after the dialog's exec returns, so it records that ending the loop left the dialog
    // visible.
    stillOpen = dlg.isVisible();
  });
  EXPECT_EQ(QApplication::exec(), 123);
  EXPECT_TRUE(stillOpen);
}

// A picture is scaled so its longer side is 35, keeping the aspect ratio and enlarging small
// pictures. For example, 100x50 becomes 35x17.5, shown as 35x18, and 10x10 becomes 35x35.
TEST(HintDialog, PicturesScaleToTheLabelsLongerSide) {
  QTemporaryDir dir;
  struct Case {
    QSize source;
    QSize shown;
  } cases[] = {{{80, 80}, {35, 35}}, {{100, 50}, {35, 18}}, {{50, 100}, {18, 35}}, {{10, 10}, {35, 35}}};
  for (const Case &c : cases) {
    QImage img(c.source, QImage::Format_ARGB32);
    img.fill(Qt::blue);
    const QString path = dir.filePath(QStringLiteral("p.png"));
    ASSERT_TRUE(img.save(path));
    // Each case uses a new dialog, so no earlier picture remains on the label.
    MyHintWinDlg dlg(1);
    dlg.setImages(path);
    EXPECT_EQ(dlg.form()->label_2->pixmap(Qt::ReturnByValue).size(), c.shown)
        << c.source.width() << "x" << c.source.height();
  }
  MyHintWinDlg dlg(1);
  dlg.setImages(dir.filePath(QStringLiteral("missing.png")));  // nothing shown changes
  EXPECT_FALSE(dlg.form()->label_2->pixmap(Qt::ReturnByValue).isNull());
}

// OK ends exec with 1; Cancel, Esc and the bar's close button all end it with 0.
TEST(CredentialsDialog, PresetMaskedAndEveryWayOutRejects) {
  struct Case {
    const char *name;
    int way;  // 0 OK, 1 Cancel, 2 Esc, 3 bar close
    int result;
  } cases[] = {{"ok", 0, 1}, {"cancel", 1, 0}, {"esc", 2, 0}, {"bar close", 3, 0}};
  for (const Case &c : cases) {
    getUserNameAndPasswordDialog dlg;
    EXPECT_EQ(dlg.headWidget()->title(), QStringLiteral("Login"));
    EXPECT_TRUE(dlg.isMoveAble());
    // The user name starts as "admin", the password starts empty, and the password field is
    // masked.
    EXPECT_EQ(dlg.getUserName(), QStringLiteral("admin"));
    EXPECT_EQ(dlg.getPassword(), QString());
    EXPECT_EQ(dlg.form()->lineEdit_2->echoMode(), QLineEdit::Password);
    apptest::whenModal([&](QWidget *w) {
      // The password is typed while the dialog is modal, so on OK the getter returns what was
      // typed.
      dlg.form()->lineEdit_2->setText(QStringLiteral("secret"));
      switch (c.way) {
        case 0: dlg.form()->buttonBox->button(QDialogButtonBox::Ok)->click(); break;
        case 1: dlg.form()->buttonBox->button(QDialogButtonBox::Cancel)->click(); break;
        case 2: QTest::keyClick(w, Qt::Key_Escape); break;
        case 3: dlg.headWidget()->closeButtonWidget()->click(); break;
      }
    });
    EXPECT_EQ(dlg.exec(), c.result) << c.name;
    if (c.result == 1) {
      EXPECT_EQ(dlg.getPassword(), QStringLiteral("secret"));
    }
  }
}

// ---- language dialog ----

class LanguageDialog : public ::testing::Test {
 protected:
  // Every test starts with empty settings, so no stored language leaks from one test to the next.
  void SetUp() override { appSettings().clear(); }
  static QVariant stored() { return appSettings().value(settingsKey::LanguageType); }
};

// The Chinese button is checked only when the stored value is exactly "Chinese_s"; a different
// case, any other text or no value selects English.
TEST_F(LanguageDialog, InitialStateTable) {
  struct Case {
    const char *stored;
    bool chinese;
  } cases[] = {{nullptr, false}, {"Chinese_s", true}, {"English", false}, {"chinese_s", false}, {"x", false}};
  for (const Case &c : cases) {
    {
      // The scope ends this settings object before the dialog is built and reads the value.
      appSettings s;
      if (c.stored)
        s.setValue(settingsKey::LanguageType, QString::fromLatin1(c.stored));
      else
        s.remove(settingsKey::LanguageType);
    }
    setSystemCfg dlg;
    EXPECT_EQ(dlg.form()->radioButton_5->isChecked(), c.chinese) << (c.stored ? c.stored : "(absent)");
    EXPECT_EQ(dlg.form()->radioButton_6->isChecked(), !c.chinese) << (c.stored ? c.stored : "(absent)");
  }
}

TEST_F(LanguageDialog, OpensOnTheLanguagePageWithOnlyOkAndCancel) {
  setSystemCfg dlg;
  dlg.show();
  // The size is fixed: minimum, maximum and current size are all 585 by 420.
  EXPECT_EQ(dlg.size(), QSize(585, 420));
  EXPECT_EQ(dlg.minimumSize(), QSize(585, 420));
  EXPECT_EQ(dlg.maximumSize(), QSize(585, 420));
  EXPECT_EQ(dlg.headWidget()->title(), QStringLiteral("System Settings"));
  EXPECT_TRUE(dlg.isMoveAble());
  auto *f = dlg.form();
  // The dialog opens on stack page 1. Only the OK (pushButton) and Cancel (pushButton_2) buttons
  // are shown, and nothing on the basic page is preselected.
  EXPECT_EQ(f->stackedWidget->currentIndex(), 1);
  EXPECT_FALSE(f->pushButton_4->isVisible());
  EXPECT_TRUE(f->pushButton_5->isVisible());
  EXPECT_TRUE(f->pushButton_5->isChecked());
  EXPECT_TRUE(f->pushButton->isVisible());
  EXPECT_TRUE(f->pushButton_2->isVisible());
  EXPECT_FALSE(f->pushButton_3->isVisible());
  EXPECT_FALSE(f->checkBox->isChecked());
  EXPECT_FALSE(f->radioButton->isChecked() || f->radioButton_2->isChecked());
}

// OK stores the chosen language before asking about a restart. Declining with Cancel or with the
// bar's close button keeps the stored value and leaves the dialog open.
TEST_F(LanguageDialog, OkStoresEvenWhenTheRestartIsDeclined) {
  for (auto answer : {QMessageBox::Cancel, QMessageBox::NoButton}) {
    appSettings().clear();
    setSystemCfg dlg;  // a first run: nothing stored shows "English"
    dlg.show();
    apptest::whenModal([&](QWidget *w) {
      auto *box = qobject_cast<myMessageBox *>(w);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->headWidget()->title(), QStringLiteral("Tip"));
      // The restart question defaults to Cancel, so pressing Return declines it.
      EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Cancel"));
      if (answer == QMessageBox::Cancel)
        buttonLabelled(box, "Cancel")->click();
      else
        box->headWidget()->closeButtonWidget()->click();
    });
    // Clicking OK opens the restart question at once, and the handler registered above answers it.
    dlg.form()->pushButton->click();
    EXPECT_EQ(stored().toString(), QStringLiteral("English"));
    EXPECT_TRUE(dlg.isVisible());
  }
}

// Confirming the restart while the dialog runs modally stores "Chinese_s" and ends the
// application's loop with 123 while the dialog is still visible.
TEST_F(LanguageDialog, OkThenOkRestartsWhileTheDialogIsOpen) {
  setSystemCfg dlg;
  bool openWhenRestarting = false;
  QTimer::singleShot(0, [&] {
    // The outer handler fires when the dialog becomes modal inside its exec.
    apptest::whenModal([&](QWidget *) {
      dlg.form()->radioButton_5->setChecked(true);
      // The inner handler is registered with the dialog as the third argument, for the restart box
      // it opens, before OK is clicked.
      apptest::whenModal(
          [&](QWidget *box) {
            openWhenRestarting = dlg.isVisible();
            buttonLabelled(box, "OK")->click();
          },
          &dlg);
      dlg.form()->pushButton->click();
    });
    dlg.exec();
  });
  EXPECT_EQ(QApplication::exec(), 123);
  EXPECT_TRUE(openWhenRestarting);
  EXPECT_EQ(stored().toString(), QStringLiteral("Chinese_s"));
}

// Way 0 is the Cancel button and way 1 is Esc. Both end exec with 0 and leave the language key
// absent, even though a radio button was checked.
TEST_F(LanguageDialog, CancelAndEscStoreNothing) {
  for (int way : {0, 1}) {
    appSettings().clear();
    setSystemCfg dlg;
    dlg.form()->radioButton_6->setChecked(true);
    apptest::whenModal([&](QWidget *w) {
      if (way == 0)
        dlg.form()->pushButton_2->click();
      else
        QTest::keyClick(w, Qt::Key_Escape);
    });
    EXPECT_EQ(dlg.exec(), 0);
    EXPECT_FALSE(stored().isValid()) << way;
  }
}

// The Apply button stays hidden but becomes enabled through the checkbox. Calling its slot stores
// the basic page's three settings, writes the autostart entry and ends the loop with 123 after the
// restart box is confirmed.
TEST_F(LanguageDialog, HiddenApplyStoresTheBasicPageAndRestarts) {
  setSystemCfg dlg;
  dlg.show();
  auto *f = dlg.form();
  f->checkBox->click();  // enables the (still hidden) Apply button
  EXPECT_TRUE(f->pushButton_3->isEnabled());
  EXPECT_FALSE(f->pushButton_3->isVisible());
  EXPECT_TRUE(f->pushButton_3->styleSheet().contains(QStringLiteral("Bauhaus 93")));
  f->radioButton_2->setChecked(true);
  f->radioButton_6->setChecked(true);
  QTimer::singleShot(0, [&] {
    apptest::whenModal([](QWidget *box) { buttonLabelled(box, "OK")->click(); });
    // The slot is called by name through the meta-object, because the button is not shown.
    QMetaObject::invokeMethod(&dlg, "on_pushButton_3_clicked");
  });
  EXPECT_EQ(QApplication::exec(), 123);
  appSettings s;
  // minSetting 1 follows radioButton_2, languageSetting 1 follows radioButton_6, and startSetting
  // follows the checkbox.
  EXPECT_EQ(s.value(settingsKey::minSetting).toInt(), 1);
  EXPECT_EQ(s.value(settingsKey::languageSetting).toInt(), 1);
  EXPECT_TRUE(s.value(settingsKey::startSetting).toBool());
  EXPECT_TRUE(QFile::exists(setSystemCfg::autoStartFile()));
  // Removes the autostart entry the slot wrote, so it does not outlive the test.
  setSystemCfg::setAutoStart(false);
}

// The path column holds ordinary C strings, so its "\n" is a real line feed. The raw strings hold
// the two characters backslash and n. A line feed in the path therefore comes out as an escape
// inside the one quoted value.
TEST(AutoStartEntry, ProgramPathsAreQuotedForTheEntryFormat) {
  // Raw strings hold the exact bytes of the entry file.
  const struct {
    // Each case pairs a program path with the exact quoted text expected after Exec=.
    const char *path, *value;
  } cases[] = {
      {"/opt/orva/orvacms", R"("/opt/orva/orvacms")"},           {"/opt/my apps/orvacms", R"("/opt/my apps/orvacms")"},
      {"/opt/100%f/orvacms", R"("/opt/100%%f/orvacms")"},  // no field code
      {"/opt/a$b/orvacms", R"("/opt/a\\$b/orvacms")"},           {"/opt/a\"b`c/orvacms", R"("/opt/a\\"b\\`c/orvacms")"},
      {"/opt/a\\b/orvacms", R"("/opt/a\\\\b/orvacms")"},          // one backslash takes four
      {"/opt/a\nExec=x/orvacms", R"("/opt/a\nExec=x/orvacms")"},  // never a second line
  };
  for (const auto &c : cases)
    EXPECT_EQ(setSystemCfg::desktopExecValue(QString::fromUtf8(c.path)), QString::fromUtf8(c.value)) << c.path;
}

// setAutoStart(true) writes an entry that starts with the group header and runs the program's own
// path in quotes; setAutoStart(false) deletes the file.
TEST_F(LanguageDialog, AutoStartEntryIsWrittenAndRemoved) {
  setSystemCfg::setAutoStart(true);
  QFile f(setSystemCfg::autoStartFile());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString entry = QString::fromUtf8(f.readAll());
  f.close();
  EXPECT_TRUE(entry.startsWith(QStringLiteral("[Desktop Entry]\n")));
  // The plain quoted path matches only because the test program's path has no character that needs
  // escaping.
  EXPECT_TRUE(entry.contains(QStringLiteral("Exec=\"%1\"").arg(QCoreApplication::applicationFilePath())));
  setSystemCfg::setAutoStart(false);
  EXPECT_FALSE(QFile::exists(setSystemCfg::autoStartFile()));
}

}  // namespace
