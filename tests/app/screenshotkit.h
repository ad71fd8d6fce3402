// Helpers of the screenshot tests: put the program's look and language on, take a window
// from the X server once it painted, find texts drawn with the font's "missing glyph" box,
// count the ink in a rectangle, and find texts that do not fit their widget.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGlyphRun>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRawFont>
#include <QScreen>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>
#include <QTranslator>
#include <QWindow>
#include <gtest/gtest.h>
#include <map>
#include <utility>
#include <vector>

#include "apptestutil.h"
#include "core/startup/appsettings.h"
#include "core/startup/appstartup.h"

namespace screenshotkit {

// Counts the paints of a window and its children (an opaque child covering the window
// takes its paint), so a screenshot is taken only after the window drew itself.
class paintCounter : public QObject {
 public:
  explicit paintCounter(QWidget *top) : m_top(top) {}
  int paints = 0;
  bool eventFilter(QObject *o, QEvent *e) override {
    if (e->type() == QEvent::Paint && o->isWidgetType() &&
        (o == m_top || m_top->isAncestorOf(static_cast<QWidget *>(o))))
      ++paints;
    return false;
  }

 private:
  QWidget *m_top;
};

inline QString plainText(const QString &text) {
  if (!Qt::mightBeRichText(text)) return text;
  QTextDocument doc;
  doc.setHtml(text);
  return doc.toPlainText();
}

// The visible texts of a window with the widget that draws each.
inline std::vector<std::pair<QWidget *, QString>> visibleTexts(QWidget *top) {
  std::vector<std::pair<QWidget *, QString>> out;
  for (QWidget *w : top->findChildren<QWidget *>()) {
    if (!w->isVisible()) continue;
    QString text;
    if (auto *l = qobject_cast<QLabel *>(w))
      text = plainText(l->text());
    else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
      // A tool button that shows only its icon draws no text.
      auto *t = qobject_cast<QToolButton *>(w);
      if (!(t && t->toolButtonStyle() == Qt::ToolButtonIconOnly && !t->icon().isNull())) text = b->text();
    } else if (auto *e = qobject_cast<QLineEdit *>(w))
      text = e->echoMode() == QLineEdit::Normal ? e->text() : QString();
    else if (auto *c = qobject_cast<QComboBox *>(w))
      text = c->currentText();
    text.remove(QLatin1Char('&'));
    if (!text.trimmed().isEmpty()) out.emplace_back(w, text);
  }
  return out;
}

// Glyph 0 is a font's "missing glyph" box.
inline QString missingGlyphs(const QString &text, const QFont &font) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  QString missing;
  for (const QGlyphRun &run : layout.glyphRuns())
    for (quint32 g : run.glyphIndexes())
      if (g == 0) missing += QStringLiteral(" [") + run.rawFont().familyName() + QLatin1Char(']');
  return missing;
}

inline int inkPixels(const QImage &shot, const QRect &r) {
  const QRect area = r.intersected(shot.rect());
  if (area.isEmpty()) return 0;
  std::map<QRgb, int> counts;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) ++counts[shot.pixel(x, y)];
  int most = 0;
  for (auto &c : counts) most = std::max(most, c.second);
  return area.width() * area.height() - most;
}

// Why a widget's text does not fit it (empty when it fits). Line edits hold the user's
// own text and are left out; word-wrapped labels only need their height.
inline QString clipped(QWidget *w) {
  if (qobject_cast<QLineEdit *>(w)) return QString();
  QSize need;
  if (auto *l = qobject_cast<QLabel *>(w)) {
    need = l->wordWrap() ? QSize(0, l->heightForWidth(l->width())) : l->sizeHint();
  } else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
    const QFontMetrics fm = b->fontMetrics();
    const QString text = QString(b->text()).remove(QLatin1Char('&'));
    need = QSize(fm.horizontalAdvance(text) + 4, fm.height());
    auto *t = qobject_cast<QToolButton *>(w);
    if (!b->icon().isNull() && t && t->toolButtonStyle() == Qt::ToolButtonTextUnderIcon)
      need = QSize(qMax(need.width(), b->iconSize().width()), need.height() + b->iconSize().height());
    else if (!b->icon().isNull())
      need.rwidth() += b->iconSize().width() + 4;
  } else {
    need = w->sizeHint();
  }
  if (need.width() > w->width() || need.height() > w->height())
    return QStringLiteral("needs %1 x %2, has %3 x %4")
        .arg(need.width())
        .arg(need.height())
        .arg(w->width())
        .arg(w->height());
  return QString();
}

// Waits until the window is on screen and painted, then takes it from the X server.
inline QImage shoot(QWidget *top) {
  paintCounter counter(top);
  qApp->installEventFilter(&counter);
  top->raise();
  top->activateWindow();
  apptest::waitFor([&] { return top->windowHandle() && top->windowHandle()->isExposed(); });
  // Painted once more now that it is on screen (it may have been painted before the count
  // began, and nothing else would paint it again).
  const int seen = counter.paints;
  top->update();
  apptest::waitFor([&] { return counter.paints > seen; });
  // Our requests reach the server in order, so the grab below sees what was drawn.
  qApp->removeEventFilter(&counter);
  return QGuiApplication::primaryScreen()->grabWindow(top->winId()).toImage();
}

// The program's fonts and style sheet, and its language English or Chinese; the catalogues
// stay installed while `app` and `qt` live.
inline void useLanguage(bool chinese, QTranslator &app, QTranslator &qt) {
  installFontSubstitutions();
  QApplication::setFont(applicationFont(QApplication::font()));
  qApp->setStyleSheet(applicationStyleSheet());
  appSettings().setValue(settingsKey::LanguageType, chinese ? QStringLiteral("Chinese_s") : QStringLiteral("English"));
  ASSERT_EQ(loadApplicationCatalogue(app, appSettings()), chinese);
  ASSERT_EQ(loadQtCatalogue(qt, appSettings()), chinese);
  QCoreApplication::installTranslator(&app);
  QCoreApplication::installTranslator(&qt);
}

// Whether a text holds a Chinese character (a CJK ideograph; the brackets and marks some
// English texts use for decoration do not count).
inline bool hasChinese(const QString &text) {
  for (const QChar c : text) {
    const ushort u = c.unicode();
    if ((u >= 0x3400 && u <= 0x4DBF) || (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF)) return true;
  }
  return false;
}

// The texts of a window that are not in its language: in English any Chinese text, in
// Chinese the English captions Qt gives its standard buttons. Calendars name months and
// days in the system's locale, whatever the program's language.
inline QStringList otherLanguage(QWidget *top, bool chinese) {
  static const QStringList qtButtons = {
      QStringLiteral("OK"),        QStringLiteral("Cancel"),   QStringLiteral("Yes"),
      QStringLiteral("No"),        QStringLiteral("Close"),    QStringLiteral("Apply"),
      QStringLiteral("Save"),      QStringLiteral("Open"),     QStringLiteral("Abort"),
      QStringLiteral("Retry"),     QStringLiteral("Ignore"),   QStringLiteral("Help"),
      QStringLiteral("Reset"),     QStringLiteral("Discard"),  QStringLiteral("Yes to All"),
      QStringLiteral("No to All"), QStringLiteral("Save All"), QStringLiteral("Restore Defaults")};
  QStringList out;
  for (auto &[widget, text] : visibleTexts(top)) {
    if (chinese ? (qobject_cast<QAbstractButton *>(widget) && qtButtons.contains(text.trimmed())) : hasChinese(text))
      out << text;
  }
  return out;
}

inline void checkOneLanguage(QWidget *top, bool chinese) {
  const QStringList other = otherLanguage(top, chinese);
  EXPECT_TRUE(other.isEmpty()) << (chinese ? "English Qt buttons in a Chinese window: "
                                           : "Chinese in an English window: ")
                               << other.join(QStringLiteral(" | ")).toStdString();
}

// Every visible text of a window drawn from real glyphs, fitting its widget, with ink in
// the window's shot, all in the language set (appSettings). With skipWindows, texts in
// windows of their own (tips) are passed over: they are not in the shot.
inline void checkTexts(QWidget *top, const QImage &shot, bool skipWindows = false) {
  checkOneLanguage(top, appSettings().languageIsChinese());
  for (auto &[widget, text] : visibleTexts(top)) {
    if (skipWindows && widget->isWindow()) continue;
    EXPECT_EQ(missingGlyphs(text, widget->font()).toStdString(), "")
        << "empty boxes in \"" << text.toStdString() << "\"";
    EXPECT_EQ(clipped(widget).toStdString(), "") << "\"" << text.toStdString() << "\" does not fit";
    const QRect r(widget->mapTo(top, QPoint(0, 0)), widget->size());
    EXPECT_GT(inkPixels(shot, r), 3) << "no ink for \"" << text.toStdString() << "\"";
  }
}

}  // namespace screenshotkit
