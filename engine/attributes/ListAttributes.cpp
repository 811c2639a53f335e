// Element's parsers of the list attributes: /selectionmode, /itemprobabilities, /items and /not
// of a list (and the items of any list an element makes for itself, such as the list of
// /monkeyresponse). Messages are errors of the calling element.

#include "engine/attributes/ItemSplitting.h"
#include "engine/attributes/KeywordAttributes.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/language/KeywordLookup.h"
#include "engine/language/TextScanning.h"
#include "engine/model/Element.h"
#include "engine/script/Script.h"
#include "engine/selection/List.h"

#include <iterator>
#include <memory>

namespace arvella {

namespace {

constexpr const char* const ListModeKeywords[] = {"random", "sequence"};

// The item text evaluated once, as a probability.
double evaluateProbability(List* list, const QString& itemText)
{
    ExpressionSetting setting(list, itemText);
    ExpressionValue value;
    setting.evaluate(value);
    return value.toDouble();
}

// Reads the text between start and end as one integer; true when it is an integer and nothing else
// (so 2*3-4 and 1.5-2 are expressions, not ranges).
bool readRangeBound(const QString& text, int start, int end, int& value)
{
    const QString part = text.mid(start, end - start);
    const int stop = readInteger(part, 0, value);
    bool digits = false;
    for (int at = 0; at < stop; ++at)
        digits = digits || part.at(at).isDigit();
    return digits && stop == part.size();
}

} // namespace

int Element::parseSelectionMode(List* list, const QString& text)
{
    QString word;
    const int end = readWord(text, 0, word);
    const int mode = lookupKeyword(word, ListModeKeywords, int(std::size(ListModeKeywords)));
    if (mode >= 0) {
        list->setModeCode(mode == 0 ? List::ModeRandom : List::ModeSequence);
        return checkAttributeEnd(text, end, 0);
    }
    // Anything else is the index expression, whatever it holds.
    list->setExpression(text);
    return int(text.size());
}

int Element::parseItemProbabilities(List* list, const QString& text)
{
    QString word;
    readWord(text, 0, word);
    const int kind = lookupKeyword(word, DistributionKeywords, int(std::size(DistributionKeywords)));
    if (kind == DistributionNormal) {
        list->setProbabilityKind(List::ProbabilityNormal);
        return int(text.size());
    }
    if (kind == DistributionUniform)
        return int(text.size());
    list->setProbabilityKind(List::ProbabilityExplicit);
    return parseListItems(list, text, true);
}

int Element::parseListItems(List* list, const QString& text, bool evaluate)
{
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(u'(')) {
        if (trimmed.endsWith(u')'))
            return parseListItem(list, trimmed, evaluate);
        formatSettingError(QString(parserMessage::MissingDelimiter), QStringLiteral(")"));
        return -1;
    }
    if (!trimmed.startsWith(u'[')) {
        formatSettingError(QString(parserMessage::MissingDelimiter), QStringLiteral("("));
        return -1;
    }
    if (!trimmed.endsWith(u']') || trimmed.size() < 2) {
        formatSettingError(QString(parserMessage::MissingDelimiter), QStringLiteral("]"));
        return -1;
    }

    // "[" item ";" item ";" ... "]": every item ends with a ";" outside quotes and braces; text
    // behind the last ";" is no item.
    const QString inner = trimmed.mid(1, trimmed.size() - 2);
    bool inQuotes = false;
    bool escape = false;
    int depth = 0;
    int itemStart = 0;
    for (int at = 0; at < inner.size(); ++at) {
        const QChar c = inner.at(at);
        if (c == QuoteCharacter && !escape) {
            inQuotes = !inQuotes;
        } else if (!inQuotes && c == u'{') {
            ++depth;
        } else if (!inQuotes && c == u'}') {
            --depth;
        } else if (!inQuotes && depth == 0 && c == u';') {
            const QString itemText = inner.mid(itemStart, at - itemStart).trimmed();
            itemStart = at + 1;
            if (!itemText.isEmpty()) {
                if (evaluate)
                    list->appendProbability(evaluateProbability(list, itemText));
                else
                    list->appendItemSetting(std::make_unique<ExpressionSetting>(list, itemText), false);
            }
        }
        escape = c == EscapeCharacter ? !escape : false;
    }
    // Text behind the last ";" is no item: it is dropped, with a warning when it is not blank.
    const int restStart = skipBlanks(inner, itemStart);
    if (restStart < int(inner.size())) {
        reportTextWarning(QString(parserMessage::InvalidText), inner.mid(restStart).trimmed());
        // The position of that text in the value: behind the leading blanks and the "[".
        return skipBlanks(text, 0) + 1 + restStart;
    }
    return int(text.size());
}

int Element::parseListItem(List* list, const QString& text, bool evaluate)
{
    if (text.isEmpty()) {
        formatSettingError(QString(parserMessage::MissingDelimiter), QStringLiteral("("));
        return -1;
    }
    ItemList items;
    if (!splitItemList(*this, text, true, items))
        return -1;
    for (const QString& itemText : std::as_const(items.items)) {
        if (evaluate)
            list->appendProbability(evaluateProbability(list, itemText));
        else
            parseListItemProperty(list, itemText);
    }
    return int(text.size());
}

void Element::parseListItemProperty(List* list, const QString& itemText)
{
    // An integer range "first-last" (an integer and nothing else on each side of the first "-"
    // behind the first character) gives one constant item per integer, both bounds included,
    // counting down when the first bound is the larger; anything else is one expression (x-1 a
    // subtraction). A range of more than MaximumRangeItems items is refused.
    const int dash = itemText.size() < 3 || itemText.startsWith(QuoteCharacter)
                         ? -1
                         : int(itemText.indexOf(u'-', 1));
    int first = 0;
    int last = 0;
    if (dash > 0 && readRangeBound(itemText, 0, dash, first)
        && readRangeBound(itemText, dash + 1, int(itemText.size()), last)) {
        if (qAbs(qint64(last) - qint64(first)) >= MaximumRangeItems) {
            formatSettingError(QString(parserMessage::InvalidSetting), itemText);
            return;
        }
        const int step = first <= last ? 1 : -1;
        for (qint64 n = first;; n += step) {
            list->appendItemSetting(std::make_unique<ExpressionSetting>(list, ExpressionValue(n)), false);
            if (n == last)
                break;
        }
        return;
    }
    list->appendItemSetting(std::make_unique<ExpressionSetting>(list, itemText), false);
}

int Element::parseExcludedItems(List* list, const QString& text)
{
    ItemList items;
    if (!splitItemList(*this, text, true, items))
        return -1;
    for (const QString& itemText : std::as_const(items.items))
        list->addNotExpression(std::make_unique<ExpressionSetting>(list, itemText));
    return int(text.size());
}

int Element::parseMonkeyResponse(const QString& text, List*& monkeyResponse)
{
    Script* script = Script::current();
    if (!script)
        return -1;
    // The earlier list stays with the script: whatever refers to it keeps a valid list.
    monkeyResponse =
        script->createElement<List>(this, QStringLiteral("monkeyResponse"), int(NamedAfterOwner));
    monkeyResponse->setSelectionMode(SelectionModeReplace);
    return parseListItems(monkeyResponse, text, false);
}

} // namespace arvella
