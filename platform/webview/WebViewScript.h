#pragma once

#include <QString>
#include <QVariant>

namespace arvella::platform {

// Text as a JavaScript expression: a one-element JSON array holding it ("[\"text\"]"), so that
// quotes, backslashes and line breaks stay data. U+2028 and U+2029 (line ends to older script
// engines) and "</" (which would end a <script> element of a page) are escaped too. The text is
// the expression's [0].
QString jsonArgument(const QString& text);

// The script that reads the body's inner HTML: a one-element array holding it, or null without a
// document or body.
QString bodyHtmlScript();
// The script that replaces the body's inner HTML with html: true, or false without a document or
// body.
QString setBodyHtmlScript(const QString& html);

// What bodyHtmlScript answered: true with the text, or false.
bool bodyHtmlResult(const QVariant& result, QString& html);

} // namespace arvella::platform
