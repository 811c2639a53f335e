// Input-device, parallel-port address and serial baud-rate attributes.

#include "engine/model/Element.h"

#include "engine/attributes/PortSetting.h"
#include "engine/devices/InputDevice.h"
#include "engine/devices/ParallelPort.h"
#include "engine/files/Path.h"
#include "engine/language/TextScanning.h"
#include "engine/script/DefaultsElement.h"
#include "engine/script/Script.h"
#include "engine/script/VariablesElement.h"

namespace arvella {

namespace {

// Sent by parseInputDevice on hosts other than the desktop.
const QLatin1String VoiceRecordNotSupported{"'voicerecord' is not supported by Arvella Web."};
// parseLptAddresses fills the placeholder with "Address".
const QLatin1String InvalidHexNumber{"Invalid setting. %1 must be a hexadecimal number."};

// The host kind of the desktop program; the web hosts record no voice.
constexpr qint32 DesktopHost = 0;

// Length of "tcpiplistener" and the one character that separates the listener's name.
constexpr int ListenerPrefixLength = 14;

} // namespace

// Tries port words first, then the listener prefix, then the keyword table, because the first two
// carry a number or name that a plain keyword does not. Besides filling setting, it creates the
// port's device or marks in the current script which devices the run must open.
int Element::parseInputDevice(const QString& text, InputDeviceSetting& setting,
                              ParallelPort* parallelPort)
{
    QString word;
    const int wordEnd = readWord(text, 0, word);
    const QString lower = word.toLower();

    // Serial and parallel ports are read as every port word is; the parallel port's address is
    // looked up now, while the script is built.
    if (lower.startsWith(u"com") || lower.startsWith(u"xid") || lower.startsWith(u"lpt")) {
        PortSetting port;
        int nameClose = -1;
        int portWordEnd = -1;
        const int end = readPortWord(text, 0, port, true, parallelPort, false, -1, nameClose, portWordEnd);
        // Kind and number stay set when the name is refused.
        if (port.kind != InputDeviceNone) {
            // Copied before the result is tested, so setting can be changed even when -1 is
            // returned.
            setting.kind = port.kind;
            setting.portNumber = port.portNumber;
            setting.name = port.name;
        }
        if (end < 0)
            return -1;
        // The run's device exists from now on; response collection finds it by kind and name.
        runSerialDevice(port);
        // nameClose stays negative when no name in parentheses was read; the end check then gets 0
        // instead.
        return checkAttributeEnd(text, end, nameClose < 0 ? 0 : nameClose);
    }

    if (lower.startsWith(u"tcpiplistener")) {
        // For a word such as "tcpiplistener.server" the 13 letters and the dot are skipped, which
        // leaves "server". The separator itself is not examined. The text is cut from the word as
        // written, so the message keeps its case while the lookup uses lower case.
        const QString rest = word.mid(ListenerPrefixLength);
        const QString name = substitutedElementName(rest);
        const Script* script = Script::current();
        Element* listener =
            script ? script->findElement(ElementFamily::TcpIpListeners, name.toLower()) : nullptr;
        if (!listener) {
            reportTwoArgumentError(QString(parserMessage::CouldNotLocate),
                                   QStringLiteral("tcpiplistener"), name);
            return -1;
        }
        // Set only after the listener is found; an unknown name leaves setting as it was.
        setting.kind = InputDeviceTcpIpListener;
        setting.listener = listener;
        return checkAttributeEnd(text, wordEnd, 0);
    }

    int code = -1;
    const int end = parseKeyword(text, 0, InputDeviceKeywords, code);
    if (end < 0)
        return -1;
    // The kind is kept even without a current script; only the requests below are then dropped.
    setting.kind = code;
    // The devices the run opens as it starts.
    Script* script = Script::current();
    // Speech and voice share one request, and voice recording on the desktop uses the voice key's.
    // Other keywords need nothing opened here.
    switch (code) {
    case InputDeviceJoystick:
        if (script)
            script->setJoystickRequested(true);
        break;
    case InputDeviceSpeech:
    case InputDeviceVoice:
        if (script)
            script->setSpeechRequested(true);
        break;
    case InputDeviceVoiceKey:
        if (script)
            script->setVoiceKeyRequested(true);
        break;
    case InputDeviceVoiceRecord:
        // The message does not end the parse: the kind stays set and the result still comes from
        // the end check.
        if (webIdentity().applicationMode != DesktopHost)
            reportError(VoiceRecordNotSupported);
        else if (script)
            script->setVoiceKeyRequested(true);
        break;
    default:
        break;
    }
    return checkAttributeEnd(text, end, 0);
}

// Reads entries of the form port=address between parentheses and hands each to parallelPort at
// once: "(lpt1=378)" sets port 1 to hexadecimal 378, which is 888. Entries before a faulty one
// stay set.
int Element::parseLptAddresses(const QString& text, ParallelPort* parallelPort)
{
    int open = -1;
    int close = -1;
    if (!findParentheses(text, 0, open, close))
        return -1;
    const int end = int(text.size());
    int at = skipSeparators(text, open + 1);
    while (at < close) {
        QString word;
        int wordEnd = readWord(text, at, word);
        // A word that reaches the end of the text has no ")" behind it.
        if (wordEnd >= end) {
            formatSettingError(QString(parserMessage::InvalidSetting), word);
            return -1;
        }
        PortSetting port;
        int nameClose = -1;
        // wordEnd is passed on to be set again, since the search for "=" starts behind the port
        // word as readPortWord saw it.
        if (readPortWord(text, at, port, false, nullptr, true, -1, nameClose, wordEnd) < 0)
            return -1;
        // readPortWord knows other kinds of port too, so the kind must be tested here.
        if (port.kind != InputDeviceLpt) {
            formatSettingError(QString(parserMessage::InvalidSetting), text.trimmed());
            return -1;
        }
        const int number = port.portNumber;
        const int equals = int(text.indexOf(u'=', wordEnd));
        if (equals < 0) {
            formatSettingError(QString(parserMessage::MissingDelimiter), QStringLiteral("="));
            return -1;
        }
        int address = 0;
        const int addressEnd = readHexNumber(text, equals + 1, address);
        if (addressEnd >= end) {
            formatSettingError(QString(InvalidHexNumber), QStringLiteral("Address"));
            return -1;
        }
        // Without a parallel port the entries are still checked in full, but their addresses go
        // nowhere.
        if (parallelPort)
            parallelPort->setPortAddress(number, quint16(address));
        at = skipSeparators(text, addressEnd);
    }
    return checkAttributeEnd(text, close, close);
}

// Reads entries of the form port=rate into a table the caller has already sized: "(com1=9600,
// com3=19200)" writes rates[0] and rates[2] and leaves rates[1] alone. The table never grows, and
// entries before a faulty one stay written.
int Element::parseBaudRates(const QString& text, std::vector<qint32>& rates)
{
    int open = -1;
    int close = -1;
    if (!findParentheses(text, 0, open, close))
        return -1;
    int at = skipSeparators(text, open + 1);
    while (at < close) {
        QString word;
        // The word is read only to be quoted if the port number is out of range; readPortWord
        // reads the same place again.
        readWord(text, at, word);
        PortSetting port;
        int nameClose = -1;
        int wordEnd = -1;
        if (readPortWord(text, at, port, false, nullptr, true, -1, nameClose, wordEnd) < 0)
            return -1;
        if (port.kind != InputDeviceCom) {
            formatSettingError(QString(parserMessage::InvalidSetting), text.trimmed());
            return -1;
        }
        const int number = port.portNumber;
        // The table has an entry for COM1 to COMn only; nothing is written outside it.
        if (number < 1 || number > int(rates.size())) {
            formatSettingError(QString(parserMessage::InvalidSetting), word);
            return -1;
        }
        const int equals = int(text.indexOf(u'=', wordEnd));
        if (equals < 0) {
            formatSettingError(QString(parserMessage::MissingDelimiter), QStringLiteral("="));
            return -1;
        }
        // Starts negative so that a rate that was never filled in fails the test below. Zero
        // passes it.
        int rate = -1;
        const int rateEnd = readIntegerSetting(text, equals + 1, rate);
        if (rateEnd < 0)
            return -1;
        // No number, or one that runs to the end of the value (no ")" behind it).
        if (rate < 0 || rateEnd >= int(text.size()) || rateEnd > close) {
            // Quotes the entry from its port word on, cut at the ")" when the number ran past it.
            formatSettingError(QString(parserMessage::InvalidSetting),
                               text.mid(at, qMin(rateEnd, close) - at).trimmed());
            return -1;
        }
        // Port numbers start at 1 and the table at 0, so COM1 is entry 0. The range test above
        // keeps the index inside the table.
        rates[size_t(number - 1)] = rate;
        at = skipSeparators(text, rateEnd);
    }
    // The loop may stop beyond the last entry, so the end check starts from the ")" itself.
    return checkAttributeEnd(text, close, close);
}

} // namespace arvella
