// Shared set-up of the library's GUI tests: a generated media tree, a session hub that
// points at it, and helpers that answer the boxes and dialogs a user would.
#pragma once

#include <QAbstractButton>
#include <QFileDialog>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

#include "apptestutil.h"
#include "core/startup/appsettings.h"
#include "core/hub/camsdata.h"
#include "library/mediatiles.h"
#include "library/mydevicelist.h"
#include "mediatree.h"

namespace librarytest {

// The next modal message box gets `button` clicked; its text as shown is kept in *text.
inline void answerNextBox(QMessageBox::StandardButton button, QString *text = nullptr) {
  apptest::whenModal([button, text](QWidget *w) {
    auto *box = qobject_cast<QMessageBox *>(w);
    ASSERT_NE(box, nullptr) << w->metaObject()->className();
    if (text) *text = apptest::shownText(box->text(), box->textFormat());
    QAbstractButton *b = box->button(button);
    ASSERT_NE(b, nullptr);
    b->click();
  });
}

// The next modal message boxes, one after the other, get these buttons clicked; their
// texts as shown are appended to *texts.
inline void answerBoxes(QList<QMessageBox::StandardButton> buttons, QStringList *texts, QWidget *after = nullptr) {
  if (buttons.isEmpty()) return;
  const QMessageBox::StandardButton button = buttons.takeFirst();
  apptest::whenModal(
      [buttons, texts, button](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        ASSERT_NE(box, nullptr) << w->metaObject()->className();
        if (texts) *texts << apptest::shownText(box->text(), box->textFormat());
        answerBoxes(buttons, texts, box);
        box->button(button)->click();
      },
      after);
}

// The next modal file dialog chooses `path` (or is cancelled for an empty path).
inline void answerNextFolderDialog(const QString &path) {
  apptest::whenModal([path](QWidget *w) {
    auto *dialog = qobject_cast<QFileDialog *>(w);
    ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
    if (path.isEmpty()) {
      dialog->reject();
      return;
    }
    dialog->selectFile(path);
    if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))) name->setText(path);
    QMetaObject::invokeMethod(dialog, "accept");
  });
}

// What the tiles of a layout show, in order: "day:count" for a day tile, the file name for
// a picture card, "date time|device" for a recording tile.
inline QStringList tileTexts(QLayout *layout) {
  QStringList out;
  for (int i = 0; i < layout->count(); ++i) {
    QWidget *w = layout->itemAt(i)->widget();
    if (auto *day = qobject_cast<pictureBoxAll *>(w))
      out << QStringLiteral("%1:%2").arg(day->day()).arg(day->count());
    else if (auto *card = qobject_cast<pictureBox *>(w))
      out << card->name();
    else if (auto *movie = qobject_cast<movieBox *>(w))
      out << movie->dateTime() + QLatin1Char('|') + movie->deviceName();
  }
  return out;
}

template <typename T>
T *tileAt(QLayout *layout, int i) {
  return qobject_cast<T *>(layout->itemAt(i)->widget());
}

inline QStringList dayTexts(const QList<mydevicelist *> &entries) {
  QStringList out;
  for (mydevicelist *e : entries) out << e->text();
  return out;
}

class libraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    tree = makeTree(dir.path());
    hub = std::make_unique<camsData>(nullptr, false);
    hub->setPicturePath(tree.pictureRoot);
    hub->setVideoPath(tree.videoRoot);
    appSettings s;
    s.remove(settingsKey::UpdataPicDataList);
    s.remove(settingsKey::UpdataVideoDataList);
  }
  void TearDown() override {
    // Tiles and entries go with deleteLater().
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  void logIn(const QString &user) {
    hub->m_userName = user;
    hub->m_logined = true;
  }
  QString pic(const QString &rest) const { return tree.pictureRoot + QStringLiteral("/Orva Picture/") + rest; }
  QString vid(const QString &rest) const { return tree.videoRoot + QStringLiteral("/Orva Video/") + rest; }

  QTemporaryDir dir;
  mediaTree tree;
  std::unique_ptr<camsData> hub;
};

}  // namespace librarytest
