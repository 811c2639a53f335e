#include "engine/language/ElementTags.h"

#include "engine/language/KeywordTables.h"
#include "engine/language/TextScanning.h"
#include "engine/model/Element.h"

namespace arvella {

namespace {

// Element type of a tag word. Keywords are ASCII, and a word with any other character must not
// reach the lower-casing lookup, which would turn the Kelvin sign into "k".
ElementTypeCode tagType(const QString& word)
{
    if (word.isEmpty())
        return -1;
    for (QChar c : word) {
        if (c.unicode() > 127)
            return -1;
    }
    return elementTypeCode(word);
}

QChar asciiLower(QChar c)
{
    return c >= u'A' && c <= u'Z' ? QChar(c.unicode() + 32) : c;
}

// Position of needle (lower-case ASCII) at or after from, comparing ASCII letters without regard
// to case and every other character exactly; -1 when absent.
int indexOfIgnoringCase(const QString& text, const QString& needle, int from)
{
    const int n = int(needle.size());
    const int last = int(text.size()) - n;
    for (int i = from; i <= last; ++i) {
        int j = 0;
        while (j < n && asciiLower(text.at(i + j)) == needle.at(j))
            ++j;
        if (j == n)
            return i;
    }
    return -1;
}

// The text from an unclosed quote to the end of its line, short enough for a message.
QString quoteExcerpt(const QString& text, int quote)
{
    constexpr int maxLength = 40;
    int end = quote + 1;
    while (end < text.size() && end - quote < maxLength && text.at(end) != u'\n' && text.at(end) != u'\r')
        ++end;
    QString excerpt = text.mid(quote, end - quote);
    if (end < text.size() && text.at(end) != u'\n' && text.at(end) != u'\r')
        excerpt += QStringLiteral("...");
    return excerpt;
}

} // namespace

int findElementTag(const QString& text, int start, ElementTypeCode& type, QString& name, int* openQuote)
{
    if (openQuote)
        *openQuote = -1;
    if (start < 0)
        return -1;
    type = -1;
    name.clear();

    int position = start;
    for (;;) {
        const int open = findUnquoted(text, position, u'<', openQuote);
        if (open < 0)
            return -1;
        QString word;
        const int wordEnd = readWord(text, open + 1, word);
        const ElementTypeCode found = tagType(word);
        if (found < 0) {
            // A close tag, a comparison in an expression or an unknown word: look on behind it.
            position = wordEnd;
            continue;
        }
        type = found;
        const int close = readUntil(text, skipBlanks(text, wordEnd), name, u'>');
        if (close < 0)
            return -1;
        return close + 1;
    }
}

QString closeTagText(ElementTypeCode type)
{
    const QString keyword = elementTypeKeyword(type);
    if (keyword.isEmpty())
        return QString();
    return QStringLiteral("</") + keyword;
}

int Element::findCloseTag(const QString& text, int start, ElementTypeCode type, bool& found)
{
    if (start < 0)
        return -1;
    const QString closeTag = closeTagText(type);
    if (closeTag.isEmpty() || start >= text.size())
        return start;

    // The extraction of the following elements scans for open tags from the same start. When that
    // scan runs into a double quote that is never closed, every element behind it is lost; the
    // element whose body the scan starts in is the one to say so.
    const auto warnIfTagsHidden = [&]() {
        ElementTypeCode nextType = -1;
        QString nextName;
        int openQuote = -1;
        if (findElementTag(text, start, nextType, nextName, &openQuote) < 0 && openQuote >= 0)
            reportWarning(QString(tagMessage::UnbalancedQuote).arg(quoteExcerpt(text, openQuote)));
    };

    const int tagStart = indexOfIgnoringCase(text, closeTag, start);
    if (tagStart < 0) {
        found = false;
        warnIfTagsHidden();
        return -1;
    }

    int end = tagStart + int(closeTag.size());
    if (end < text.size() && isBlank(text.at(end))) {
        end = skipBlanks(text, end);
        reportWarning(QString(tagMessage::CloseTagWhitespace).arg(text.mid(tagStart, end - tagStart)));
    }

    found = true;

    if (end >= text.size() || text.at(end) != u'>') {
        QString word;
        const int wordEnd = readWord(text, end, word);
        reportWarning(QString(tagMessage::CloseTagCharacters).arg(text.mid(tagStart, wordEnd - tagStart)));
    }
    warnIfTagsHidden();
    return tagStart;
}

} // namespace arvella
