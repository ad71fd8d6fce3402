/*
 * Both helpers HTML-escape the text into one paragraph element; tip also sets white-space pre.
 */
#include "core/kit/plaintext.h"

namespace plaintext {

QString box(const QString &text) { return QStringLiteral("<p>%1</p>").arg(text.toHtmlEscaped()); }

QString tip(const QString &text) {
  // An empty text stays empty, so no tool tip appears.
  if (text.isEmpty()) return text;
  return QStringLiteral("<p style=\"white-space:pre\">%1</p>").arg(text.toHtmlEscaped());
}

}  // namespace plaintext
