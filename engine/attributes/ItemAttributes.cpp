// Element's parsers of item lists, labels and file names: the items of stimuli, item elements and
// port stimuli, the erase byte of a port, rating-scale labels, data columns, instruction labels and
// the files of include and batch elements.

#include "engine/attributes/ItemLists.h"
#include "engine/attributes/KeywordAttributes.h"
#include "engine/attributes/PortSetting.h"
#include "engine/files/Path.h"
#include "engine/language/KeywordCodes.h"
#include "engine/language/KeywordLookup.h"
#include "engine/language/TextScanning.h"
#include "engine/model/Element.h"
#include "engine/script/IncludeElement.h"
#include "engine/script/Script.h"
#include "engine/script/VariablesElement.h"
#include "engine/stimuli/Item.h"
#include "engine/stimuli/Stimulus.h"

#include <climits>
#include <iterator>

namespace arvella {

namespace {

inline constexpr QLatin1String BitCountMessage{"Item values must specificy exactly 8 bits: '%1'."};

// A port item or erase byte is written as exactly this many binary digits.
constexpr int ItemBitCount = 8;

// The element of the family that a name written in a value stands for (variables substituted),
// or null; name gets the substituted name for the message.
Element* findNamedElement(ElementFamily family, const QString& word, QString& name)
{
    name = word.isEmpty() ? word : substitutedElementName(word);
    const Script* script = Script::current();
    return script && !name.isEmpty() ? script->findElement(family, name) : nullptr;
}

// The item element named by the first word of a value without "(": it becomes the source of the
// stimulus's items. Shared by parseStimulusItems and parseItems.
int parseItemSourceName(Element& element, const QString& text, StimulusItemList& items)
{
    QString word;
    const int end = readWord(text, 0, word);
    QString name;
    Element* source = findNamedElement(ElementFamily::Items, word, name);
    if (!source) {
        element.reportTwoArgumentError(QString(parserMessage::CouldNotLocate), QStringLiteral("item"), name);
        return -1;
    }
    items.source = source;
    // The stimulus shares the list from now on: it hears of every item added, removed or cleared.
    auto* list = dynamic_cast<Item*>(source);
    Stimulus* stimulus = Stimulus::fromElement(&element);
    if (list && stimulus)
        list->addListener(stimulus);
    return element.checkAttributeEnd(text, end, 0);
}

} // namespace

int Element::parseStimulusItems(const QString& text, StimulusItemList& items)
{
    if (!text.contains(u'('))
        return parseItemSourceName(*this, text, items);

    const int open = findDelimiter(text, 0, u'(');
    if (open < 0)
        return -1;
    const int close = findUnquotedOutsideEmbedded(text, open + 1, u')');
    if (close < 0) {
        formatSettingError(QString(parserMessage::MissingDelimiter), QStringLiteral(")"));
        return -1;
    }

    int position = skipSeparators(text, open + 1);
    while (position < close) {
        QString item;
        position = readQuotedText(text, position, item);
        if (position < 0)
            return -1;
        items.texts.append(item);
        position = skipSeparators(text, position);
    }
    return checkAttributeEnd(text, position, close);
}

int Element::parseItems(const QString& text, StimulusItemList& items)
{
    const ElementTypeCode type = elementType();
    if (type != element::port && type != element::xid) {
        formatSettingError(QString(parserMessage::InvalidSetting), text);
        return -1;
    }
    if (!text.contains(u'('))
        return parseItemSourceName(*this, text, items);

    int open = -1;
    int close = -1;
    if (!findParentheses(text, 0, open, close))
        return -1;

    int position = skipSeparators(text, open + 1);
    if (text.indexOf(QuoteCharacter, open + 1) < 0) {
        // Decimal numbers, each one byte for the port: a missing, negative or larger one is refused
        // by the range check while the script is built.
        while (position < close) {
            int value = 0;
            position = parseIntegerInRange(text, position, 0, MaximumPortByte, value);
            if (position < 0)
                return -1;
            items.texts.append(QString::number(value));
            items.format = StimulusItemList::Decimal;
            position = skipSeparators(text, position);
        }
    } else {
        // Bit strings: only their length is judged here, the digits when the stimulus converts
        // the item.
        while (position < close) {
            QString bits;
            position = readQuotedText(text, position, bits);
            if (position < 0)
                return -1;
            if (bits.size() != ItemBitCount) {
                formatSettingError(QString(BitCountMessage), bits);
                return -1;
            }
            items.texts.append(bits);
            position = skipSeparators(text, position);
        }
    }
    return checkAttributeEnd(text, position, close);
}

int Element::parseItemBits(const QString& text, qint32& eraseFlag, qint32& eraseValue)
{
    QString word;
    const int wordEnd = readWord(text, 0, word);
    const int code = lookupKeyword(word, SwitchKeywords, int(std::size(SwitchKeywords)));
    if (code >= 0)
        eraseFlag = code;
    if (code == SwitchFalse)
        return checkAttributeEnd(text, wordEnd, 0);

    // The value is the whole text, or the part in parentheses behind true.
    int start = 0;
    int closer = int(text.size());
    if (code < 0) {
        eraseFlag = 1;
    } else {
        int open = -1;
        if (!findParentheses(text, wordEnd, open, closer))
            return -1;
        start = open + 1;
    }
    // checkAttributeEnd passes over the closer only when it is a ")".
    const int endCloser = code < 0 ? 0 : closer;

    const int quote = int(text.indexOf(QuoteCharacter, start));
    if (quote < 0) {
        QString number;
        const int numberEnd = readWord(text, start, number);
        if (numberEnd > closer)
            formatSettingError(QString(parserMessage::InvalidSetting), text);
        eraseValue = parseIntegerInBase(number, 10, INT_MAX);
        return checkAttributeEnd(text, numberEnd, endCloser);
    }

    const int closingQuote = int(text.indexOf(QuoteCharacter, quote + 1));
    if (closingQuote < 0) {
        reportError(QString(parserMessage::MissingQuotes));
        return -1;
    }
    const QString bits = text.mid(quote + 1, closingQuote - quote - 1);
    if (bits.size() != ItemBitCount) {
        formatSettingError(QString(BitCountMessage), bits);
        return -1;
    }
    eraseValue = parseIntegerInBase(bits, 2, 255);
    return checkAttributeEnd(text, closingQuote + 1, endCloser);
}

int Element::parseItemSource(const QString& text, ItemElementList& list)
{
    list.filledByTrials = true;

    const int open = int(text.indexOf(u'('));
    const int start = open < 0 ? 0 : open + 1;
    const int close = int(text.indexOf(u')', start));
    const int limit = close < 0 ? int(text.size()) : close;

    int position = skipSeparators(text, start);
    while (position < limit) {
        QString word;
        position = readWord(text, position, word);
        QString name;
        // An empty word (a delimiter where a name belongs) names no trial and ends the scan.
        Element* trial = findNamedElement(ElementFamily::Trials, word, name);
        if (!trial) {
            reportTwoArgumentError(QString(parserMessage::CouldNotLocate), QStringLiteral("trial"), name);
            return -1;
        }
        list.trials.append(trial);
        position = skipSeparators(text, position);
    }
    return checkAttributeEnd(text, position, close < 0 ? 0 : close);
}

int Element::parseItemStrings(const QString& text, ItemElementList& list)
{
    QString item;
    const int end = readQuotedText(text, 0, item);
    if (end < 0)
        return -1;
    list.items.append(item);
    return checkAttributeEnd(text, end, 0);
}

// "[" { number [anything] "label" separators } "]": the literal labels by number.
int Element::parseScalePoints(const QString& text, QList<std::pair<int, QString>>& points)
{
    int open = -1;
    int close = -1;
    if (!findBrackets(text, open, close))
        return -1;

    int position = open + 1;
    while (position < close) {
        int number = -1;
        position = readInteger(text, position, number);
        const int openQuote = int(text.indexOf(QuoteCharacter, position));
        const int closeQuote = openQuote < 0 ? -1 : int(text.indexOf(QuoteCharacter, openQuote + 1));
        if (closeQuote < 0) {
            formatSettingError(QString(parserMessage::MissingDelimiter), QStringLiteral("\""));
            return -1;
        }
        points.append({number, text.mid(openQuote + 1, closeQuote - openQuote - 1)});
        position = skipSeparators(text, closeQuote + 1);
    }
    return checkAttributeEnd(text, position, close);
}

namespace {

int parseScalePointTexts(Element& element, const QString& text, QMap<int, QString>& texts)
{
    QList<std::pair<int, QString>> points;
    const int result = element.parseScalePoints(text, points);
    for (const auto& [number, label] : points)
        texts.insert(number, label);
    return result;
}

} // namespace

int Element::parseAnchors(const QString& text, QMap<int, QString>& anchors)
{
    return parseScalePointTexts(*this, text, anchors);
}

int Element::parseButtonValues(const QString& text, QMap<int, QString>& values)
{
    return parseScalePointTexts(*this, text, values);
}

int Element::parseColumns(const QString& text, QStringList& columns)
{
    int open = -1;
    int close = -1;
    if (!findBrackets(text, open, close))
        return -1;

    int position = skipSeparators(text, open + 1);
    while (position < close) {
        const int start = position;
        QString column;
        if (text.at(position) == QuoteCharacter)
            position = readQuotedAt(text, position, column);
        else
            position = readWord(text, position, column);
        if (position <= start) {
            // A delimiter such as "*" or "=" where a column belongs.
            formatSettingError(QString(parserMessage::InvalidSyntax), text.mid(start, 1));
            position = start + 1;
        } else {
            columns.append(column);
        }
        position = skipSeparators(text, position);
    }
    return checkAttributeEnd(text, position, close);
}

int Element::parseQuotedLabel(const QString& text, QString& label)
{
    const int openQuote = int(text.indexOf(QuoteCharacter));
    const int closeQuote = openQuote < 0 ? -1 : int(text.indexOf(QuoteCharacter, openQuote + 1));
    if (closeQuote < 0) {
        reportError(QString(parserMessage::MissingQuotes));
        return -1;
    }
    label = text.mid(openQuote + 1, closeQuote - openQuote - 1);

    const int open = int(text.indexOf(u'(', closeQuote + 1));
    if (open < 0)
        return checkAttributeEnd(text, closeQuote + 1, 0);
    const int close = int(text.indexOf(u')', open + 1));
    if (close < 0) {
        formatSettingError(QString(parserMessage::MissingDelimiter), QStringLiteral(")"));
        return -1;
    }
    return checkAttributeEnd(text, close + 1, 0);
}

int Element::parseIncludeFile(const QString& text, Include& include)
{
    // One quoted string taken literally (blanks inside the quotes stay); the file is read before
    // what follows the value is checked.
    const int openQuote = int(text.indexOf(QuoteCharacter));
    const int closeQuote = openQuote < 0 ? -1 : int(text.indexOf(QuoteCharacter, openQuote + 1));
    if (closeQuote < 0) {
        reportError(QString(parserMessage::MissingQuotes));
        return -1;
    }
    include.addFile(text.mid(openQuote + 1, closeQuote - openQuote - 1));
    return checkAttributeEnd(text, closeQuote + 1, 0);
}

int Element::parseBatchPath(const QString& text, const QString& folder, QStringList& paths)
{
    const int openQuote = int(text.indexOf(QuoteCharacter));
    QString name;
    const int closeQuote = openQuote < 0 ? -1 : readUntil(text, openQuote + 1, name, QuoteCharacter);
    if (closeQuote < 0) {
        reportError(QString(parserMessage::MissingQuotes));
        return -1;
    }
    // A name that cannot be combined with the folder (an ftp or mailto base) is kept as written.
    QString resolved;
    paths.append(Path::resolve(name, folder, resolved) ? resolved : name);
    return checkAttributeEnd(text, closeQuote + 1, 0);
}

} // namespace arvella
