#pragma once

#include "engine/language/KeywordLookup.h"

#include <QLatin1String>
#include <QString>

namespace arvella {

// Cutting a script text at its element tags. An element runs from its open tag ("<trial t1>") to
// its close tag ("</trial>"); elements never nest. The close tag is found by
// Element::findCloseTag.

// The next open tag at or after start: a "<" outside double quotes and not escaped by "~",
// followed (after blanks) by an element-type keyword in any case. type receives its code and name
// the text up to the next ">", trimmed. Returns the position behind that ">", or -1 when no further
// open tag exists or the recognised tag has no ">" behind it (type then stays set). Other "<"
// (close tags, comparisons, unknown words) are passed over. A start of -1 returns -1 and touches
// nothing; otherwise type starts at -1 and name empty.
//
// Quote state counts from start, so a double quote that is never closed hides every tag behind
// it. When the search ends inside such a quote and openQuote is given, it receives the quote's
// position (otherwise -1), so that the caller can warn.
int findElementTag(const QString& text, int start, ElementTypeCode& type, QString& name,
                   int* openQuote = nullptr);

// "</type" for an element type, lower case; empty for a code out of range.
QString closeTagText(ElementTypeCode type);

namespace tagMessage {
// Blanks between the type and the ">" of a close tag: the text from "<" through the blanks.
inline constexpr QLatin1String CloseTagWhitespace{"Close tag '%1' has invalid whitespace characters."};
// Something other than ">" behind a close tag's type: the text from "<" to the end of that word.
inline constexpr QLatin1String CloseTagCharacters{"Close tag '%1' has invalid  characters."};
// A double quote that is never closed hides every tag behind it; %1 is the text from the quote on
// (shortened).
inline constexpr QLatin1String UnbalancedQuote{
    "Double quote without a closing partner at '%1': the rest of the script is read as quoted text, "
    "so no element tag behind it is found."};
} // namespace tagMessage

} // namespace arvella
