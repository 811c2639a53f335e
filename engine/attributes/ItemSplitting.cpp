/*
 * Cuts a parenthesised list into raw item strings in one pass over the characters, without
 * evaluating them. The quote state and the parenthesis depth decide whether a comma, blank or ")"
 * is item text or structure, and two flags remember whether an item has begun and whether a blank
 * has just ended one. The caller's ItemList is filled only on success; a missing parenthesis is
 * reported through the element.
 */
#include "engine/attributes/ItemSplitting.h"

#include "engine/language/TextScanning.h"
#include "engine/model/Element.h"

namespace arvella {

namespace {

// Six ASCII blanks only, unlike QChar::isSpace, so a no-break space (U+00A0) stays part of an
// item.
bool isItemBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

} // namespace

bool splitItemList(Element& element, const QString& text, bool openOutsideQuotes, ItemList& list)
{
    list = ItemList();
    const int open = openOutsideQuotes ? findUnquoted(text, 0, u'(') : int(text.indexOf(u'('));
    if (open < 0) {
        element.formatSettingError(QString(parserMessage::MissingDelimiter), QStringLiteral("("));
        return false;
    }

    QStringList items;
    QString item;
    bool inQuotes = false;
    bool escape = false;
    int depth = 0;
    bool itemStarted = false; // a non-blank character of the current item was seen
    bool endedByBlank = false; // the previous item ended at a blank; its comma may follow
    for (int at = open + 1; at < text.size(); ++at) {
        const QChar c = text.at(at);
        if (!inQuotes && depth == 0 && c == u')') {
            // Blanks since a blank ended the previous item add nothing.
            if (!(endedByBlank && !itemStarted))
                items << item;
            list.items = items;
            list.open = open;
            list.close = at;
            return true;
        }
        if (inQuotes || depth > 0) {
            if (c == u'"' && !escape)
                inQuotes = !inQuotes;
            else if (!inQuotes && c == u'(')
                ++depth;
            else if (!inQuotes && c == u')')
                --depth;
            // A second "~" turns escape off again, so in "a~~" the last quote still closes the
            // text.
            escape = c == u'~' ? !escape : false;
            item += c;
            itemStarted = true;
            continue;
        }
        if (c == u',') {
            // In "(1 , 2)" the blank stores 1 and sets endedByBlank, and this comma only clears
            // it. In "(1 , , 2)" the second comma finds it cleared and stores an empty item.
            if (endedByBlank && !itemStarted) {
                // The comma behind the blanks that ended the previous item.
                endedByBlank = false;
                continue;
            }
            items << item;
            item.clear();
            itemStarted = false;
            endedByBlank = false;
            escape = false;
            continue;
        }
        if (isItemBlank(c)) {
            if (itemStarted) {
                items << item;
                item.clear();
                itemStarted = false;
                endedByBlank = true;
            }
            escape = false;
            continue;
        }
        if (c == u'"' && !escape)
            inQuotes = true;
        else if (c == u'(')
            ++depth;
        escape = c == u'~' ? !escape : false;
        item += c;
        itemStarted = true;
        endedByBlank = false;
    }
    element.formatSettingError(QString(parserMessage::MissingDelimiter), QStringLiteral(")"));
    return false;
}

} // namespace arvella
