// The attribute parsers that fill counters: /select of counters and stimuli, the value list behind a
// selection mode, /items and /not of a counter.

#include "engine/model/Element.h"

#include "engine/attributes/ItemSplitting.h"
#include "engine/attributes/KeywordAttributes.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/language/KeywordLookup.h"
#include "engine/language/TextScanning.h"
#include "engine/script/Script.h"
#include "engine/script/VariablesElement.h"
#include "engine/selection/Counter.h"

#include <cmath>
#include <iterator>

namespace arvella {

namespace {

// Sent by parseCounterExclusions when a counter that already has items is given at least as many
// exclusions as items.
const QLatin1String PoolTooSmall{"Selection pool size must be greater than number of excluded items."};

// Without a current script the result is null, just as for an unknown name, so callers need a
// single test.
Element* findInFamily(ElementFamily family, const QString& name)
{
    const Script* script = Script::current();
    return script ? script->findElement(family, name) : nullptr;
}

} // namespace

// The first word picks the path: exclusion modes go to parseCounterExclusions, value modes to
// parseSelectValue, linking modes look up one named element, and any other word becomes a
// constant, a link through itemSelector or an expression. selector must not be null; itemSelector
// may be, and a name is then kept as an expression. After a negative result the selection mode may
// already have changed.
int Element::parseSelect(Selector* selector, Selector** itemSelector, const QString& text)
{
    // Messages go through the selector: a stimulus's own counter attributes them to the stimulus.
    Element& reporter = *selector;
    QString word;
    const int wordEnd = readWord(text, 0, word);
    const int mode = lookupKeyword(word, SelectionModeKeywords, int(std::size(SelectionModeKeywords)));
    auto* counter = dynamic_cast<Counter*>(selector);

    switch (mode) {
    case SelectionModeNot:
    case SelectionModeNoReplaceNot:
    case SelectionModeReplaceNot:
        // SelectionModeNot is stored as its no-replace variant, the other two as themselves. The
        // mode is set before the names are read, so it stays when one of them is refused.
        selector->setSelectionMode(mode == SelectionModeNot ? int(SelectionModeNoReplaceNot) : mode);
        // The exclusion parser ends with its own end check.
        return reporter.parseCounterExclusions(counter, text, wordEnd);

    case SelectionModeRandom:
    case SelectionModeSerial:
    case SelectionModeConstant:
    case SelectionModeExpression:
    case SelectionModeNoReplace:
    case SelectionModeNoReplaceCorrect:
    case SelectionModeNoReplaceError:
    case SelectionModeNoReplaceNoRepeat:
    case SelectionModeReplace:
    case SelectionModeReplaceNoRepeat:
    case SelectionModeSequence: {
        // Two codes are aliases: Random is stored as NoReplace and Serial as Sequence, so the
        // selector gets neither of them from here.
        const int code = mode == SelectionModeRandom   ? int(SelectionModeNoReplace)
                         : mode == SelectionModeSerial ? int(SelectionModeSequence)
                                                       : mode;
        selector->setSelectionMode(code);
        // A negative result covers both a missing and a faulty value list. The search for "("
        // below separates them: with one present the message has been sent already, without one
        // the mode stands alone.
        const int valueEnd = reporter.parseSelectValue(selector, text, wordEnd);
        if (valueEnd >= 0)
            return reporter.checkAttributeEnd(text, valueEnd, 0);
        if (text.indexOf(u'(', wordEnd) >= 0)
            return -1;
        // Without a value list the mode alone is the setting.
        return reporter.checkAttributeEnd(text, wordEnd, 0);
    }

    case SelectionModeCurrent:
    case SelectionModeLinked:
    case SelectionModeNext: {
        selector->setSelectionMode(mode);
        int open = -1;
        int close = -1;
        if (!reporter.findParentheses(text, wordEnd, open, close))
            return -1;
        QString name;
        const int nameEnd = readWord(text, open + 1, name);
        const QString lookup = substitutedElementName(name).toLower();
        // Selectors are tried first, so a name found in both families means the selector. If the
        // selector being filled is not a counter it gets the mode but no link, though the name
        // must still exist.
        if (Element* found = findInFamily(ElementFamily::Selectors, lookup)) {
            if (counter != nullptr)
                counter->linkToSelector(dynamic_cast<Selector*>(found));
        } else if (Element* stimulus = findInFamily(ElementFamily::Stimuli, lookup)) {
            if (counter != nullptr)
                counter->linkToStimulus(stimulus);
        } else {
            reporter.reportTwoArgumentError(QString(parserMessage::CouldNotLocate),
                                            QStringLiteral("element"), substitutedElementName(name));
            return -1;
        }
        QString stray;
        // The parentheses hold one name; further text between it and the ")" is refused.
        if (readToNextAttribute(text, nameEnd, stray, close)) {
            reporter.formatSettingError(QString(parserMessage::InvalidSetting), stray);
            return -1;
        }
        return reporter.checkAttributeEnd(text, close + 1, close);
    }

    default:
        break;
    }

    // Not a mode: a constant number, another selector or stimulus (for a stimulus), or a
    // one-word expression.
    if (word.isEmpty()) {
        // There is no word to quote here, so the message shows the whole value.
        reporter.formatSettingError(QString(parserMessage::InvalidSetting), text.trimmed());
        return -1;
    }
    double number = 0.0;
    // readScriptNumber only decides whether the word is a number; the constant is what readNumber
    // then puts in its place.
    if (readScriptNumber(word, number)) {
        readNumber(word, 0, number);
        selector->setConstant(ExpressionValue(number));
    } else if (itemSelector != nullptr) {
        // A name that is found changes *itemSelector alone; selector gets neither constant nor
        // expression. For a stimulus the link goes to that stimulus's own item selector.
        if (Element* found = findInFamily(ElementFamily::Selectors, word))
            *itemSelector = dynamic_cast<Selector*>(found);
        else if (Element* stimulus = findInFamily(ElementFamily::Stimuli, word))
            *itemSelector = dynamic_cast<Selector*>(stimulus->itemSelector());
        else
            selector->setExpression(word);
    } else {
        selector->setExpression(word);
    }
    return reporter.checkAttributeEnd(text, wordEnd, 0);
}

// Reads numbers and ranges up to the first ")" and replaces the selector's items with them:
// "(1-3,7 9)" gives 1, 2, 3, 7 and 9. Returns -1 without a message when there is no "(", and -1
// with one when the list is faulty.
int Element::parseSelectValue(Selector* selector, const QString& text, int start)
{
    if (text.isEmpty() || start < 0)
        return -1;
    const int open = int(text.indexOf(u'(', start));
    if (open < 0)
        return -1;

    Element& reporter = *selector;
    // Cleared only once a "(" is found, so a mode without a list keeps the items. A list refused
    // halfway leaves those appended before the error.
    selector->clearItems();
    QString inner;
    if (readUntil(text, open + 1, inner, u')') < 0) {
        reporter.formatSettingError(QString(parserMessage::MissingDelimiter), QStringLiteral(")"));
        return -1;
    }

    const int end = int(inner.size());
    double number = 0.0;
    int at = readNumber(inner, 0, number);
    // A value of -1 from readNumber ends the list without a message, so -1 cannot be an item.
    while (number != -1.0) {
        if (at >= end) {
            selector->appendItem(ExpressionValue(number));
            break;
        }
        at = skipBlanks(inner, at);
        const QChar c = at < end ? inner.at(at) : QChar();
        // A comma, or only blanks up to the end, completes a single number. A trailing comma adds
        // nothing: it moves at to the end and the loop stops.
        if (at >= end || c == u',') {
            selector->appendItem(ExpressionValue(number));
            if (at < end)
                ++at;
        } else if (c == u'-') {
            double last = 0.0;
            at = readNumber(inner, at + 1, last);
            if (last == -1.0) {
                reporter.formatSettingError(QString(parserMessage::InvalidSetting), text);
                return -1;
            }
            // Checked before the loop so that a huge upper bound cannot flood the selector. The
            // limit holds for one range, not for the whole list.
            if (last - std::trunc(number) >= double(MaximumRangeItems)) {
                reporter.formatSettingError(QString(parserMessage::InvalidSetting), text);
                return -1;
            }
            // The lower bound loses its fraction and the upper bound is inclusive: "2.5-4" appends
            // 2, 3 and 4. A descending range such as "5-2" appends nothing.
            for (qint64 v = qint64(std::trunc(number)); double(v) <= last; ++v)
                selector->appendItem(ExpressionValue(v));
            at = skipBlanks(inner, at);
            // The comma behind a range is optional; "1-3 7" goes on with 7.
            if (at < end && inner.at(at) == u',')
                ++at;
        } else if (c == u'.' || (c >= u'0' && c <= u'9')) {
            // A blank separates this number from the next.
            selector->appendItem(ExpressionValue(number));
        } else {
            reporter.formatSettingError(QString(parserMessage::InvalidSetting), text);
            return -1;
        }
        if (at >= end)
            break;
        at = readNumber(inner, at, number);
    }
    // The end of the text, not the position behind ")"; parseSelect only needs a result that is
    // not negative.
    return int(text.size());
}

int Element::parseCounterItems(Counter* counter, const QString& text)
{
    ItemList list;
    // The split is finished before the first append, so a list it refuses leaves the counter
    // unchanged.
    if (!splitItemList(*counter, text, false, list))
        return -1;
    for (const QString& item : std::as_const(list.items)) {
        ExpressionValue value;
        // An empty item still appends a default value, which keeps the later items at their
        // positions.
        if (!item.isEmpty()) {
            // Evaluated once, now: the counter keeps the value, not the expression.
            ExpressionSetting setting(counter, item);
            setting.evaluate(value);
            // A reference is replaced by what it refers to at this moment, so later changes there
            // do not reach the item.
            if (value.isReference())
                value = value.resolved();
        }
        counter->appendItem(value);
    }
    return int(text.size());
}

// Reads the names between the parentheses and adds each to the counter's exclusions as it is
// found. Names before a refused one therefore stay excluded although the result is -1.
int Element::parseCounterExclusions(Counter* counter, const QString& text, int start)
{
    Element& reporter = *counter;
    int open = -1;
    int close = -1;
    if (!reporter.findParentheses(text, start, open, close))
        return -1;

    // Counts names as listed, so a name given twice counts twice.
    int added = 0;
    int at = skipSeparators(text, open + 1);
    while (at < close) {
        QString word;
        const int wordEnd = readWord(text, at, word);
        // An empty word would leave the position where it is and the loop would never end, so it
        // is an error.
        if (wordEnd >= text.size() || word.isEmpty()) {
            reporter.formatSettingError(QString(parserMessage::InvalidSetting),
                                        word.isEmpty() ? text.mid(at, close - at).trimmed() : word);
            return -1;
        }
        const QString name = substitutedElementName(word);
        // A selector that is not a counter is treated as not found here, and the name is then
        // sought among the stimuli.
        Counter* excluded = dynamic_cast<Counter*>(findInFamily(ElementFamily::Selectors, name));
        if (excluded != nullptr) {
            counter->addNotCounter(excluded);
        } else if (Element* stimulus = findInFamily(ElementFamily::Stimuli, name)) {
            counter->addNotElement(stimulus);
        } else {
            reporter.reportTwoArgumentError(QString(parserMessage::CouldNotLocate),
                                            QStringLiteral("element"), name);
            return -1;
        }
        ++added;
        at = skipSeparators(text, wordEnd);
    }

    // A counter whose items are still to come (/select is applied before /items) is checked when
    // it is validated.
    if (added < counter->itemCount() || counter->itemCount() == 0)
        return reporter.checkAttributeEnd(text, at, close);
    // With three items, two exclusions pass (2 < 3) and three arrive here. The exclusions stay
    // added.
    counter->reportError(PoolTooSmall);
    return -1;
}

} // namespace arvella
