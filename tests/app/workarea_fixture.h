// Shared by the work area's tests: the answer to a message box the work area asks.
#pragma once

#include <QAbstractButton>
#include <QMessageBox>
#include <QString>
#include <QWidget>
#include <gtest/gtest.h>

#include "apptestutil.h"

namespace workareatest {

// Answers the next modal dialog: a message box with `button`, keeping its text as shown.
inline void answerBox(QMessageBox::StandardButton button, QString *text = nullptr) {
  apptest::whenModal([button, text](QWidget *w) {
    auto *box = qobject_cast<QMessageBox *>(w);
    ASSERT_NE(box, nullptr) << w->metaObject()->className();
    if (text) *text = apptest::shownText(box->text(), box->textFormat());
    box->button(button)->click();
  });
}

}  // namespace workareatest
