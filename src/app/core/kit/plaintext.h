// Outside text (device, account and file names, server strings) in the places that read a
// text as markup when it looks like markup: message boxes and tool tips. Each helper
// escapes the text inside a paragraph, so the place takes it as markup and shows the text
// exactly as written. Labels take outside text with Qt::PlainText instead.
#pragma once

#include <QString>

namespace plaintext {
// A message box's text (wraps like any box text).
QString box(const QString &text);
// A tool tip's text: kept on its own lines, never wrapped.
QString tip(const QString &text);
}  // namespace plaintext
