// Event lists: the numbered entries of /trials, /blocks, /pages, /questions and the frame lists of
// a trial, "[1-4 = noreplace(easy, hard); 5 = final]".

#include "engine/model/Element.h"

#include "engine/attributes/EventList.h"
#include "engine/attributes/ItemSplitting.h"
#include "engine/attributes/KeywordAttributes.h"
#include "engine/language/KeywordCodes.h"
#include "engine/language/KeywordLookup.h"
#include "engine/language/TextScanning.h"
#include "engine/script/Script.h"
#include "engine/script/VariablesElement.h"
#include "engine/selection/ARSet.h"
#include "engine/selection/List.h"

#include <QStringList>

#include <iterator>

namespace arvella {

namespace {

const QLatin1String MissingSeparator{"Missing ',' or '-' before '%1'."};
const QLatin1String CouldNotAdd{"Could not add '%2' to event list."};

// The entry set's kind for the selection word: the drawing modes and sequences keep their code
// (random and serial read as noreplace and sequence), every other mode keyword is a single name,
// and the qualified name of a list element lets that list choose (selector then receives it).
qint32 entryKind(const QString& word, Selector*& selector)
{
    const int mode = lookupKeyword(word, SelectionModeKeywords, int(std::size(SelectionModeKeywords)));
    switch (mode) {
    case SelectionModeRandom:
    case SelectionModeNoReplace:
        return SelectionModeNoReplace;
    case SelectionModeSerial:
    case SelectionModeSequence:
        return SelectionModeSequence;
    case SelectionModeNoReplaceNoRepeat:
    case SelectionModeReplace:
    case SelectionModeReplaceNoRepeat:
        return mode;
    default:
        break;
    }
    if (mode >= 0)
        return SelectionModeConstant;
    const Script* script = Script::current();
    Element* found = script ? script->findElementByQualifiedName(word) : nullptr;
    if (found != nullptr && found->elementType() == element::list) {
        selector = dynamic_cast<List*>(found);
        if (selector != nullptr)
            return ARSet::ListSelected;
    }
    return SelectionModeConstant;
}

// Only blanks, commas and semicolons.
bool holdsOnlySeparators(const QString& text)
{
    return skipSeparators(text, 0) >= text.size();
}

bool isDecimalDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Looks the name up in the family, makes it a member of the event and of the entry set.
bool addEventListMember(Element& event, EventList& list, ARSet& set, const QString& name,
                        ElementFamily family)
{
    const QString substituted = substitutedElementName(name);
    const Script* script = Script::current();
    Element* found = script ? script->findElement(family, substituted.toLower()) : nullptr;
    if (found == nullptr) {
        event.reportTwoArgumentError(QString(parserMessage::CouldNotLocate), QStringLiteral("element"),
                                     substituted);
        return false;
    }
    if (!list.addMember(found)) {
        event.formatSettingError(QString(CouldNotAdd), found->name());
        return false;
    }
    set.appendMember(found);
    return true;
}

// The event numbers of one entry: "n", "n, m", "n-m", in any mix. Every number stored shares set.
// Numbers and ranges beyond MaximumRangeItems are refused: a list that long cannot be meant and
// would fill memory.
bool storeEventNumbers(Element& event, EventList& list, ARSet& set, const QString& numbers,
                       const QString& text)
{
    const auto refuse = [&] {
        event.formatSettingError(QString(parserMessage::InvalidSetting), text);
        return false;
    };
    int value = -1;
    bool outOfRange = false;
    int at = 0;
    // Reads the number at start into value, moving at behind it; false when no digit stands there.
    const auto readNumberAt = [&](int start) {
        at = readInteger(numbers, start, value, &outOfRange);
        return at > 0 && isDecimalDigit(numbers.at(at - 1)) && at > skipBlanks(numbers, start);
    };
    bool read = readNumberAt(0);
    // A place without a number (two commas in a row) stores -1, which the list refuses.
    while (read || skipBlanks(numbers, at) < numbers.size()) {
        if (outOfRange || value > MaximumRangeItems)
            return refuse();
        at = skipBlanks(numbers, at);
        if (at >= numbers.size()) {
            list.setEntry(event, &set, value);
            return true;
        }
        const QChar c = numbers.at(at);
        if (c == u',') {
            list.setEntry(event, &set, value);
            ++at;
        } else if (c == u'-') {
            const int first = value;
            if (!readNumberAt(at + 1) || outOfRange || value > MaximumRangeItems ||
                qint64(value) - first + 1 > MaximumRangeItems)
                return refuse();
            for (qint64 number = first; number <= value; ++number)
                list.setEntry(event, &set, number);
            if (at < numbers.size() && numbers.at(at) == u',')
                ++at;
        } else {
            event.formatSettingError(QString(MissingSeparator), numbers);
            return false;
        }
        read = readNumberAt(at);
    }
    return true;
}

} // namespace

int Element::parseEventList(EventList& list, const QString& text, ElementFamily family)
{
    if (text.isEmpty())
        return 0;
    const int open = text.indexOf(u'[');
    if (open < 0) {
        formatSettingError(QString(parserMessage::MissingDelimiter), QStringLiteral("["));
        return -1;
    }
    const int close = text.indexOf(u']');
    if (close < 0) {
        formatSettingError(QString(parserMessage::MissingDelimiter), QStringLiteral("]"));
        return -1;
    }

    // A "]" before the "[" leaves no entries.
    const QString inside = close > open ? text.mid(open + 1, close - open - 1) : QString();
    const QStringList pieces = inside.split(u';', Qt::SkipEmptyParts);
    for (qsizetype p = 0; p < pieces.size(); ++p) {
        const QString& piece = pieces.at(p);
        const QStringList parts = piece.split(u'=', Qt::SkipEmptyParts);
        if (parts.size() != 2) {
            if (p == pieces.size() - 1 && holdsOnlySeparators(piece))
                break;
            formatSettingError(QString(MissingSeparator), piece);
            return -1;
        }
        const QString& numbers = parts.at(0);
        const QString& selection = parts.at(1);

        QString word;
        readWord(selection, 0, word);
        Selector* selector = nullptr;
        const qint32 kind = entryKind(word, selector);
        ARSet* set = list.createSet();
        set->setKind(kind);
        if (kind == ARSet::ListSelected) {
            set->setSelector(selector);
        } else if (kind != SelectionModeConstant) {
            // A drawing mode or sequence: the names between its parentheses; text between the
            // keyword and "(" and behind ")" is not read.
            const int namesClose = selection.indexOf(u')');
            if (namesClose < 0) {
                formatSettingError(QString(parserMessage::MissingDelimiter), QStringLiteral(")"));
                return -1;
            }
            const int namesOpen = selection.indexOf(u'(');
            if (namesOpen < 0) {
                formatSettingError(QString(parserMessage::MissingDelimiter), QStringLiteral("("));
                return -1;
            }
            int at = skipSeparators(selection, namesOpen + 1);
            while (at < namesClose) {
                QString name;
                int nameEnd = readWord(selection, at, name);
                if (name.isEmpty()) {
                    // A delimiter that separates nothing, such as an apostrophe: it is no name.
                    name = selection.at(at);
                    nameEnd = at + 1;
                }
                if (!addEventListMember(*this, list, *set, name, family))
                    return -1;
                at = skipSeparators(selection, nameEnd);
            }
        } else {
            // One name, or several in sequence.
            int at = skipBlanks(selection, 0);
            int count = 0;
            while (at < selection.size()) {
                int nameEnd = findWordEnd(selection, at);
                if (nameEnd == at)
                    nameEnd = at + 1;
                if (!addEventListMember(*this, list, *set, selection.mid(at, nameEnd - at), family))
                    return -1;
                if (++count == 2)
                    set->setKind(SelectionModeSequence);
                at = skipSeparators(selection, nameEnd);
            }
        }
        if (!storeEventNumbers(*this, list, *set, numbers, text))
            return -1;
    }
    return checkAttributeEnd(text, close + 1, 0);
}

} // namespace arvella
