// The one-line text dialog: the caller's string changes only on OK or Return and then holds
// the text as typed (empty included); Cancel and Esc leave it as it was, even after editing;
// the pre-filled text is selected so typing replaces it.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "apptestutil.h"
#include "settings/getimputstringdialog.h"

namespace {

enum class Step { ClearText, TypeText, ClickOk, PressReturn, ClickCancel, PressEsc };

struct Case {
  const char *name;
  const char *before;
  std::vector<Step> steps;
  const char *typed;  // for TypeText
  int result;
  const char *after;
};

TEST(GetImputStringDialog, WhatReachesTheCaller) {
  const Case cases[] = {
      {"ok unchanged", "cam-1", {Step::ClickOk}, "", 1, "cam-1"},
      {"cancel after editing", "cam-1", {Step::TypeText, Step::ClickCancel}, "garage", 0, "cam-1"},
      {"esc after editing", "cam-1", {Step::TypeText, Step::PressEsc}, "garage", 0, "cam-1"},
      {"ok on empty", "cam-1", {Step::ClearText, Step::ClickOk}, "", 1, ""},
      {"typing replaces the selection", "cam-1", {Step::TypeText, Step::ClickOk}, "garage", 1, "garage"},
      {"return is ok", "pool.ntp.org", {Step::TypeText, Step::PressReturn}, " time.local ", 1, " time.local "},
      {"return on empty", "x", {Step::ClearText, Step::PressReturn}, "", 1, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QString text = QString::fromUtf8(c.before);
    getImputStringDialog dialog(QStringLiteral("ntp 1"), QStringLiteral("Address"), text, nullptr);
    auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("lineEdit"));
    auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("pushButton"));
    auto *cancel = dialog.findChild<QPushButton *>(QStringLiteral("pushButton_2"));
    ASSERT_TRUE(edit && ok && cancel);
    EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("label"))->text(), QStringLiteral("Address"));
    EXPECT_EQ(dialog.headWidget()->title(), QStringLiteral("ntp 1"));
    EXPECT_TRUE(dialog.isMoveAble());
    EXPECT_EQ(edit->text(), text);
    EXPECT_EQ(edit->selectedText(), text);
    bool ran = false;
    apptest::whenModal([&](QWidget *) {
      ran = true;
      // The line edit holds the focus and its text is still selected once the dialog shows.
      EXPECT_EQ(dialog.focusWidget(), edit);
      EXPECT_EQ(edit->selectedText(), QString::fromUtf8(c.before));
      for (Step s : c.steps) {
        switch (s) {
          case Step::ClearText:
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(edit, Qt::Key_Delete);
            break;
          case Step::TypeText: QTest::keyClicks(edit, QString::fromUtf8(c.typed)); break;
          case Step::ClickOk: QTest::mouseClick(ok, Qt::LeftButton); break;
          case Step::PressReturn: QTest::keyClick(edit, Qt::Key_Return); break;
          case Step::ClickCancel: QTest::mouseClick(cancel, Qt::LeftButton); break;
          case Step::PressEsc: QTest::keyClick(edit, Qt::Key_Escape); break;
        }
      }
      // The string is untouched while the dialog is still open on a path that rejects.
      if (c.result == 0) {
        EXPECT_EQ(text, QString::fromUtf8(c.before));
      }
    });
    EXPECT_EQ(dialog.exec(), c.result);
    EXPECT_TRUE(ran);
    EXPECT_EQ(text, QString::fromUtf8(c.after));
  }
}

// The head bar's close button rejects like Cancel.
TEST(GetImputStringDialog, HeadCloseRejects) {
  QString text = QStringLiteral("Front door");
  getImputStringDialog dialog(QStringLiteral("Set Device Name"), QStringLiteral("Device Name"), text, nullptr);
  apptest::whenModal([&](QWidget *) {
    QTest::keyClicks(dialog.findChild<QLineEdit *>(QStringLiteral("lineEdit")), QStringLiteral("Back"));
    dialog.headWidget()->closeButtonWidget()->click();
  });
  EXPECT_EQ(dialog.exec(), 0);
  EXPECT_EQ(text, QStringLiteral("Front door"));
}

}  // namespace
