// Feedback attributes: the messages shown after a response, the block feedback flags and the
// stimuli behind a block.

#include "engine/model/Element.h"

#include "engine/attributes/KeywordAttributes.h"
#include "engine/attributes/ResponseFeedback.h"
#include "engine/language/KeywordLookup.h"
#include "engine/language/TextScanning.h"
#include "engine/script/DefaultsElement.h"
#include "engine/script/Script.h"
#include "engine/script/VariablesElement.h"

#include <iterator>
#include <limits>

namespace arvella {

namespace {

// The script's stimulus under the name as written (after variable substitution), or null.
Element* findStimulus(const QString& name)
{
    // Without a current script the result is null too, so callers report the name as not located.
    const Script* script = Script::current();
    return script ? script->findElement(ElementFamily::Stimuli, name) : nullptr;
}

} // namespace

// Reads a switch word, then a stimulus name and a duration in parentheses, as in "true(errormsg,
// 400)". The fields of feedback are filled as parsing goes, so after a result of -1 they can hold
// part of the new setting.
int Element::parseFeedbackMessage(const QString& text, ResponseFeedback& feedback, double frameInterval)
{
    QString word;
    const int wordEnd = readWord(text, 0, word);
    // Any word but a switch (none before "(" included) means the message is shown.
    const int code = lookupKeyword(word, SwitchKeywords, int(std::size(SwitchKeywords)));
    feedback.kind = code == SwitchFalse ? ResponseFeedback::NoMessage : ResponseFeedback::ShowStimulus;
    // Clearing both fields drops the stimulus and duration of an earlier setting. No parentheses
    // are looked for in this case.
    if (feedback.kind == ResponseFeedback::NoMessage) {
        feedback.duration = 0;
        feedback.stimulus = nullptr;
        return checkAttributeEnd(text, wordEnd, 0);
    }

    // The search skips quoted text, so a parenthesis inside quotes does not count. As ")" is
    // looked for first, a value with neither parenthesis is reported as missing ")".
    const int close = findUnquoted(text, wordEnd, u')');
    if (close < 0) {
        formatSettingError(QString(parserMessage::MissingDelimiter), QStringLiteral(")"));
        return -1;
    }
    const int open = findUnquoted(text, wordEnd, u'(');
    if (open < 0) {
        formatSettingError(QString(parserMessage::MissingDelimiter), QStringLiteral("("));
        return -1;
    }

    QString name;
    const int nameEnd = readWord(text, open + 1, name);
    // The substituted name serves both the lookup and the report, so the message shows the name
    // that was really searched for.
    const QString lookup = substitutedElementName(name);
    // Stored before the check: an unknown name leaves the stimulus null while kind already says
    // ShowStimulus, so a caller must heed the -1.
    feedback.stimulus = findStimulus(lookup);
    if (!feedback.stimulus) {
        reportTwoArgumentError(QString(parserMessage::CouldNotLocate), QStringLiteral("stimulus"), lookup);
        return -1;
    }

    int duration = 0;
    const int durationEnd = parseIntegerInRange(text, skipSeparators(text, nameEnd), 0,
                                                std::numeric_limits<qint32>::max(), duration);
    // A stimulus can only stay for whole display frames; a refused duration is kept as well.
    feedback.duration = roundToMultiple(duration, frameInterval);
    if (durationEnd < 0)
        return -1;
    QString stray;
    // Only the name and the duration may stand between the parentheses; further text before ")" is
    // refused.
    if (readToNextAttribute(text, durationEnd, stray, close)) {
        formatSettingError(QString(parserMessage::InvalidSetting), stray);
        return -1;
    }
    return checkAttributeEnd(text, close + 1, close);
}

// Flags are only ever set here, never cleared, so a second call adds to the first. For "(correct,
// foo)" the correct flag stays set although the result is -1.
int Element::parseBlockFeedback(const QString& text, BlockFeedback& flags)
{
    int open = -1;
    int close = -1;
    if (!findParentheses(text, 0, open, close))
        return -1;
    int at = skipSeparators(text, open + 1);
    while (at < close) {
        QString word;
        const int wordEnd = readWord(text, at, word);
        const QString lower = word.toLower();
        // Both spellings set the same flag, and words match in any letter case because lower is
        // compared.
        if (lower == u"latency" || lower == u"meanlatency") {
            flags.latency = true;
        } else if (lower == u"medianlatency") {
            flags.medianLatency = true;
        } else if (lower == u"correct") {
            flags.correct = true;
        } else if (lower == u"window") {
            flags.window = true;
        } else {
            // An empty word is a stray delimiter such as "=": name what stands there.
            formatSettingError(QString(parserMessage::InvalidSetting),
                               word.isEmpty() ? text.mid(at, close - at).trimmed() : word);
            return -1;
        }
        // Commas and blanks are skipped alike, so "(latency, correct)" and "(latency correct)"
        // give the same flags.
        at = skipSeparators(text, wordEnd);
    }
    return checkAttributeEnd(text, close, close);
}

// Appends to stimuli in the order written, without emptying the list or dropping duplicates: a
// name given twice is listed twice. When the third of three names is unknown, the first two stay
// in the list and the result is -1.
int Element::parseBackgroundStimuli(const QString& text, QList<Element*>& stimuli)
{
    int open = -1;
    int close = -1;
    if (!findParentheses(text, 0, open, close))
        return -1;
    int at = skipSeparators(text, open + 1);
    while (at < close) {
        QString word;
        const int wordEnd = readWord(text, at, word);
        // Checked before the lookup, so a stray character is reported as an invalid setting rather
        // than as a stimulus with an empty name.
        if (word.isEmpty()) {
            // A stray delimiter such as "=": name what stands there.
            formatSettingError(QString(parserMessage::InvalidSetting), text.mid(at, close - at).trimmed());
            return -1;
        }
        const QString name = substitutedElementName(word);
        Element* stimulus = findStimulus(name);
        if (!stimulus) {
            reportTwoArgumentError(QString(parserMessage::CouldNotLocate), QStringLiteral("stimulus"), name);
            return -1;
        }
        stimuli.append(stimulus);
        at = skipSeparators(text, wordEnd);
    }
    return checkAttributeEnd(text, close, close);
}

} // namespace arvella
