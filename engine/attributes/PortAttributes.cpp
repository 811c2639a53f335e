// Port, trial signal, drawing brush and trial data attributes.

#include "engine/model/Element.h"

#include "engine/attributes/KeywordAttributes.h"
#include "engine/attributes/PortSetting.h"
#include "engine/devices/InputDevice.h"
#include "engine/devices/ParallelPort.h"
#include "engine/host/RunContext.h"
#include "engine/language/KeywordCodes.h"
#include "engine/language/KeywordLookup.h"
#include "engine/language/TextScanning.h"
#include "engine/script/Script.h"
#include "engine/script/VariablesElement.h"

namespace arvella {

namespace {

// The message for a /draw stimulus that cannot draw; it names no stimulus.
const QLatin1String NotABrush{
    "'1%' is not a valid setting. Only a shape, text, or picture stimulus may be specified."};

// The kind a port word names by its prefix (lower case), and the prefix's length; false when no
// port prefix begins the word.
bool portPrefix(const QString& lower, qint32& kind, int& length)
{
    if (lower.startsWith(u"com")) {
        kind = InputDeviceCom;
        length = 3;
    } else if (lower.startsWith(u"xid")) {
        kind = InputDeviceXid;
        length = 3;
    } else if (lower.startsWith(u"lptdata")) {
        kind = InputDeviceLptData;
        length = 7;
    } else if (lower.startsWith(u"lpt")) {
        kind = InputDeviceLpt;
        length = 3;
    } else {
        return false;
    }
    return true;
}

// A stimulus that a trial can draw with: the visual kinds other than video.
bool drawsAsBrush(ElementTypeCode type)
{
    return type == element::clock || type == element::html || type == element::picture
           || type == element::shape || type == element::text;
}

// True when a decimal integer starts at start (blanks and one "-" skipped).
bool digitFollows(const QString& text, int start)
{
    int at = skipBlanks(text, start);
    if (at < int(text.size()) && text.at(at) == u'-')
        ++at;
    return at < int(text.size()) && text.at(at).isDigit() && text.at(at).unicode() < 128;
}

} // namespace

SerialDevice* runSerialDevice(const PortSetting& setting)
{
    const Script* script = Script::current();
    return script != nullptr ? script->runContext().serialDevice(setting) : nullptr;
}

int Element::readPortWord(const QString& text, int start, PortSetting& setting, bool lookUpAddress,
                          ParallelPort* parallelPort, bool tableEntry, int nameStart, int& nameClose,
                          int& wordEnd)
{
    nameClose = -1;
    QString word;
    wordEnd = readWord(text, start, word);
    const QString lower = word.toLower();
    qint32 kind = InputDeviceNone;
    int prefixLength = 0;
    if (!portPrefix(lower, kind, prefixLength)) {
        formatSettingError(QString(parserMessage::InvalidSetting), word);
        return -1;
    }
    const QString digits = lower.mid(prefixLength);
    const bool numbered = !digits.isEmpty();
    int number = 0;
    const bool parallel = kind == InputDeviceLpt || kind == InputDeviceLptData;
    if ((numbered && !readWholeDecimal(digits, number)) || (parallel && !numbered)) {
        formatSettingError(QString(parserMessage::InvalidSetting), word);
        return -1;
    }
    setting.kind = kind;
    setting.portNumber = number;
    setting.name.clear();
    setting.serialDevice = nullptr;

    if (parallel) {
        // Finding the port's address may need the device manager: do it now, not at run time.
        if (parallelPort)
            parallelPort->registerPort(number, lookUpAddress);
        return wordEnd;
    }
    if (number != 0) {
        setting.name = QStringLiteral("COM%1").arg(number);
        return wordEnd;
    }
    // A device of a defaults table is known by its number only.
    if (tableEntry) {
        formatSettingError(QString(parserMessage::InvalidSetting), word);
        return -1;
    }
    const int open = findUnquoted(text, nameStart < 0 ? wordEnd : nameStart, u'(');
    if (open < 0) {
        // An xid box may be found by itself; a com port has to be named.
        if (kind == InputDeviceXid && !numbered)
            return wordEnd;
        formatSettingError(QString(parserMessage::MissingDelimiter), QStringLiteral("("));
        return -1;
    }
    const int close = findUnquoted(text, open + 1, u')');
    if (close < 0) {
        formatSettingError(QString(parserMessage::MissingDelimiter), QStringLiteral(")"));
        return -1;
    }
    QString name;
    const int nameEnd = readQuotedAt(text, open + 1, name);
    // The name counts only when both quotes stand inside the parentheses.
    if (nameEnd > close) {
        formatSettingError(QString(parserMessage::InvalidSetting), word);
        return -1;
    }
    setting.name = name;
    nameClose = close;
    return nameEnd;
}

int Element::parsePort(const QString& text, PortSetting& setting, bool lookUpAddress,
                       ParallelPort* parallelPort)
{
    QString word;
    const int end = readWord(text, 0, word);
    if (word.toLower().startsWith(u"eyetracker")) {
        setting.kind = InputDeviceEyeTracker;
        setting.portNumber = 0;
        setting.name.clear();
        setting.serialDevice = nullptr;
        return checkAttributeEnd(text, end, 0);
    }
    int nameClose = -1;
    int wordEnd = -1;
    const int position =
        readPortWord(text, 0, setting, lookUpAddress, parallelPort, false, -1, nameClose, wordEnd);
    if (position < 0)
        return -1;
    setting.serialDevice = runSerialDevice(setting);
    return checkAttributeEnd(text, position, nameClose < 0 ? 0 : nameClose);
}

int Element::parseSignal(const QString& text, PortSignal& signal, ParallelPort* parallelPort)
{
    int open = -1;
    int close = -1;
    if (!findParentheses(text, 0, open, close))
        return -1;
    const int size = int(text.size());
    const QString whole = text.trimmed();

    QString word;
    const int wordEnd = readWord(text, open + 1, word);
    const int valueStart = skipSeparators(text, wordEnd);
    int value = -1;
    const int valueEnd = readInteger(text, valueStart, value);
    if (word.isEmpty() || wordEnd >= size || valueEnd >= size || !digitFollows(text, valueStart)
        || valueEnd > close) {
        formatSettingError(QString(parserMessage::InvalidSetting), whole);
        return -1;
    }

    int position = valueEnd;
    int closer = close;
    if (word.compare(QLatin1String("keyboard"), Qt::CaseInsensitive) == 0) {
        signal.port.kind = InputDeviceKeyboard;
        signal.port.portNumber = 0;
        signal.port.name.clear();
        signal.port.serialDevice = nullptr;
    } else {
        qint32 kind = InputDeviceNone;
        int prefixLength = 0;
        if (!portPrefix(word.toLower(), kind, prefixLength)) {
            formatSettingError(QString(parserMessage::InvalidSetting), whole);
            return -1;
        }
        // A serial device given by name has its quoted name behind the value.
        int nameClose = -1;
        int portWordEnd = -1;
        const int portEnd = readPortWord(text, open + 1, signal.port, false, parallelPort, false,
                                         valueEnd, nameClose, portWordEnd);
        if (portEnd < 0)
            return -1;
        if (nameClose >= 0) {
            position = portEnd;
            closer = findUnquoted(text, nameClose + 1, u')');
            if (closer < 0) {
                formatSettingError(QString(parserMessage::MissingDelimiter), QStringLiteral(")"));
                return -1;
            }
            // Close the name's parenthesis so that the end check meets the signal's own.
            position = skipBlanks(text, nameClose + 1);
        }
    }
    // Serial and parallel ports send one byte: a larger value could only be cut short.
    if (sendsBytes(signal.port.kind) && value > MaximumPortByte) {
        int judged = value;
        parseIntegerInRange(text, -1, 0, MaximumPortByte, judged);
        return -1;
    }
    signal.value = value;
    signal.port.serialDevice = runSerialDevice(signal.port);
    return checkAttributeEnd(text, position, closer);
}

int Element::parseDraw(const QString& text, DrawBrush& brush)
{
    QString word;
    const int end = readWord(text, 0, word);
    const int code = lookupKeyword(word, SwitchKeywords, int(std::size(SwitchKeywords)));
    if (code == SwitchTrue) {
        brush.ownShape = true;
        brush.stimulus = nullptr;
    } else if (code != SwitchFalse) {
        const QString name = substitutedElementName(word);
        const Script* script = Script::current();
        Element* stimulus =
            script ? script->findElement(ElementFamily::Stimuli, name.toLower()) : nullptr;
        if (!stimulus) {
            reportTwoArgumentError(QString(parserMessage::CouldNotLocate),
                                   QStringLiteral("stimulus"), name);
        } else if (!drawsAsBrush(stimulus->elementType())) {
            reportError(QString(NotABrush));
        } else {
            brush.ownShape = false;
            brush.stimulus = stimulus;
        }
    }
    // The brush's messages do not stop the check of what follows the word.
    return checkAttributeEnd(text, end, 0);
}

int Element::parseTrialData(const QString& text, QStringList& columns)
{
    int open = -1;
    int close = -1;
    if (!findBrackets(text, open, close))
        return -1;
    const int size = int(text.size());
    const Script* script = Script::current();
    int at = skipSeparators(text, open + 1);
    while (at < close) {
        if (text.at(at) == u'"') {
            QString literal;
            at = readQuotedAt(text, at, literal);
            // A quote left open runs to the end: nothing more to read.
            if (at >= size) {
                formatSettingError(QString(parserMessage::InvalidSetting), text.trimmed());
                return -1;
            }
            columns.append(literal);
        } else {
            QString word;
            const int wordEnd = readWord(text, at, word);
            if (wordEnd >= size || word.isEmpty()) {
                formatSettingError(QString(parserMessage::InvalidSetting), text.trimmed());
                return -1;
            }
            const QString name = substitutedElementName(word);
            if (!script || !script->findElement(ElementFamily::Stimuli, name.toLower())) {
                reportTwoArgumentError(QString(parserMessage::CouldNotLocate),
                                       QStringLiteral("stimulus"), name);
                return -1;
            }
            columns.append(word);
            at = wordEnd;
        }
        at = skipSeparators(text, at);
    }
    return checkAttributeEnd(text, at, close);
}

} // namespace arvella
