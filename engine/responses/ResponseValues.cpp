#include "engine/responses/ResponseValues.h"

#include "engine/devices/KeyCodes.h"

#include "engine/language/KeywordLookup.h"
#include "engine/language/KeywordTables.h"
#include "engine/language/TextScanning.h"
#include "engine/model/Element.h"
#include "engine/script/Script.h"

namespace arvella {

const char* const JoystickControlKeywords[JoystickControlCount] = {
    "0",           "back",         "button1",     "button10",  "button11",    "button12",    "button13",
    "button14",    "button15",     "button16",    "button17",  "button18",    "button19",    "button2",
    "button20",    "button21",     "button22",    "button23",  "button24",    "button25",    "button26",
    "button27",    "button28",     "button29",    "button3",   "button30",    "button31",    "button32",
    "button4",     "button5",      "button6",     "button7",   "button8",     "button9",     "change",
    "down",        "forward",      "left",        "pov1back",  "pov1forward", "pov1left",    "pov1right",
    "pov2back",    "pov2forward",  "pov2left",    "pov2right", "pov3back",    "pov3forward", "pov3left",
    "pov3right",   "pov4back",     "pov4forward", "pov4left",  "pov4right",   "rback",       "rdown",
    "rforward",    "right",        "rleft",       "rright",    "rup",         "slider1left", "slider1right",
    "slider2left", "slider2right", "up",
};

const char* const MouseEventKeywords[MouseEventCount] = {
    "lbuttondblclk", "lbuttondown", "lbuttonup",     "mbuttondblclk", "mbuttondown", "mbuttonup",
    "mousemove",     "mousewheel",  "rbuttondblclk", "rbuttondown",   "rbuttonup",
};

namespace {

constexpr int ScanCodeLimit = KeyCodeLimit;
constexpr int JoystickNoResponse = -1;

// Scan codes of the keypad digits 0..9: a digit written as a character also accepts its keypad
// key, so that participants may answer with either.
constexpr int KeypadScanCodes[10] = {82, 79, 80, 81, 75, 76, 77, 71, 72, 73};

QString invalidSettingText()
{
    return QStringLiteral("Invalid setting.");
}

Element* findStimulus(const QString& name)
{
    const Script* script = Script::current();
    return script ? script->findElement(ElementFamily::Stimuli, name) : nullptr;
}

} // namespace

// ---- ResponseValues ----------------------------------------------------------------------------

ResponseValues::ResponseValues(Element* owner) : m_owner(owner) {}

ResponseValues::ResponseValues(Element* owner, const ResponseValues& other)
    : m_owner(owner), m_press(other.m_press), m_release(other.m_release), m_joystick(other.m_joystick),
      m_mouse(other.m_mouse), m_stimuli(other.m_stimuli), m_texts(other.m_texts),
      m_valueKind(other.m_valueKind), m_none(other.m_none), m_any(other.m_any), m_mode(other.m_mode),
      m_defined(other.m_defined)
{
}

ResponseValues::~ResponseValues() = default;

bool ResponseValues::addTextValue(const QString& text, int device, bool quoted)
{
    if (device < 0 || device >= InputDeviceTypeCount)
        return false;
    m_defined = true;
    const QString value = quoted ? text : text.mid(skipSeparators(text, 0));

    switch (device) {
    case InputDeviceCom:
    case InputDeviceInstruct:
    case InputDeviceKeyboard:
    case InputDeviceLpt:
    case InputDeviceLptData:
    case InputDeviceSurveyItem:
    case InputDeviceXid:
        parseKeyValue(value, quoted);
        break;
    case InputDeviceEyeTracker:
    case InputDeviceMouseOver:
    case InputDeviceTouchScreen:
        parseStimulusValue(value);
        break;
    case InputDeviceJoystick:
        parseJoystickValue(value);
        break;
    case InputDeviceLikert:
        parseNumberValue(value);
        break;
    case InputDeviceMouse:
    case InputDeviceMouseKey:
        parseMouseValue(value);
        break;
    case InputDeviceOpenEnded:
    case InputDeviceSpeech:
    case InputDeviceVoice:
        parseStimulusOrText(value, quoted);
        break;
    case InputDeviceSurveyPage:
    case InputDeviceTcpIpListener:
        parseValue(value, quoted);
        break;
    case InputDeviceVoiceKey:
    case InputDeviceVoiceRecord:
        parseQuotedText(value, quoted);
        break;
    default:
        break;
    }
    return true;
}

void ResponseValues::setResponseMode(int mode)
{
    m_mode = mode;
    // anykey (0) is the older name of anyresponse (1); noresponse is 4.
    if (mode == 0 || mode == 1) {
        m_defined = true;
    } else if (mode == 4) {
        m_press[0] = true;
        m_release[0] = true;
        m_defined = true;
    }
}

bool ResponseValues::parseNoResponse(const QString& text)
{
    if (text.isEmpty() || text == QLatin1String("\"\"") || text == QLatin1String("0") ||
        text.compare(QLatin1String("noresponse"), Qt::CaseInsensitive) == 0) {
        m_none = true;
        return true;
    }
    return false;
}

bool ResponseValues::parseAnyResponse(const QString& text)
{
    if (text == QLatin1String("*") || text.compare(QLatin1String("anyresponse"), Qt::CaseInsensitive) == 0) {
        m_any = true;
        return true;
    }
    return false;
}

void ResponseValues::parseKeyValue(const QString& text, bool quoted)
{
    m_valueKind = ResponseValueCodes;
    if (quoted) {
        // A quoted value is a character to type; an empty one is the empty response.
        if (text.isEmpty())
            m_none = true;
        else if (text.size() == 1)
            addCharacter(text.at(0));
        else
            reportInvalidSetting(text);
        return;
    }
    if (parseAnyResponse(text) || parseNoResponse(text))
        return;
    bool ok = false;
    const int code = text.toInt(&ok);
    // A word that is no number is refused rather than read as 0, which would silently turn a
    // misspelt key into "no response".
    if (!ok) {
        reportInvalidSetting(text);
        return;
    }
    addScanCode(code);
}

void ResponseValues::parseNumberValue(const QString& text)
{
    m_valueKind = ResponseValueCodes;
    if (parseAnyResponse(text) || parseNoResponse(text))
        return;
    bool ok = false;
    const int number = text.toInt(&ok);
    if (!ok || number == -1) {
        reportInvalidSetting(text);
        return;
    }
    addScanCode(number);
}

void ResponseValues::parseJoystickValue(const QString& text)
{
    if (parseAnyResponse(text) || parseNoResponse(text))
        return;
    const int code = lookupKeyword(text, JoystickControlKeywords, JoystickControlCount);
    if (code < 0) {
        reportInvalidSetting(text);
        return;
    }
    addJoystickControl(code);
}

void ResponseValues::parseMouseValue(const QString& text)
{
    if (parseAnyResponse(text) || parseNoResponse(text))
        return;
    if (Element* element = findStimulus(text)) {
        if (isVisualStimulusType(element->elementType()))
            addStimulus(element);
        else
            reportInvalidSetting(text, true);
        return;
    }
    const int code = lookupKeyword(text, MouseEventKeywords, MouseEventCount);
    if (code < 0) {
        reportInvalidSetting(text);
        return;
    }
    addMouseEvent(code);
}

void ResponseValues::parseStimulusValue(const QString& text)
{
    m_valueKind = ResponseValueStimuli;
    if (parseAnyResponse(text) || parseNoResponse(text))
        return;
    Element* element = findStimulus(text);
    if (!element) {
        if (m_owner)
            m_owner->reportTwoArgumentError(QString(parserMessage::CouldNotLocate),
                                            QStringLiteral("stimulus"), text);
        return;
    }
    if (!isVisualStimulusType(element->elementType())) {
        reportInvalidSetting(text, true);
        return;
    }
    addStimulus(element);
}

void ResponseValues::parseStimulusOrText(const QString& text, bool quoted)
{
    if (quoted) {
        // The empty text is what an unanswered box holds: it stands for no response.
        if (text.isEmpty())
            m_none = true;
        else
            addText(text);
        return;
    }
    parseStimulusValue(text);
}

void ResponseValues::parseValue(const QString& text, bool quoted)
{
    if (quoted) {
        if (text.isEmpty())
            m_none = true;
        else
            addText(text);
        return;
    }
    if (parseAnyResponse(text) || parseNoResponse(text))
        return;
    if (m_owner)
        m_owner->formatSettingError(QString(parserMessage::InvalidSyntax), text);
}

void ResponseValues::parseQuotedText(const QString& text, bool quoted)
{
    m_valueKind = ResponseValueCodes;
    if (quoted) {
        if (text.isEmpty() || text == QLatin1String("0"))
            m_none = true;
        else if (text == QLatin1String("1"))
            addCharacter(u'1');
        else
            reportInvalidSetting(text);
        return;
    }
    if (parseAnyResponse(text) || parseNoResponse(text))
        return;
    if (text == QLatin1String("1"))
        addScanCode(1);
    else
        reportError(invalidSettingText());
}

void ResponseValues::addScanCode(int code)
{
    m_valueKind = ResponseValueCodes;
    if (code == 0) {
        m_press[0] = true;
        m_release[0] = true;
        m_none = true;
    } else if (code > 0 && code <= ScanCodeLimit) {
        m_press[code] = true;
    } else if (code < 0 && code >= -ScanCodeLimit) {
        m_release[-code] = true;
    } else {
        if (m_owner)
            m_owner->reportRangeError(
                QStringLiteral("%1 is invalid. Value must be an integer from %2 to %3."), code, 0,
                ScanCodeLimit);
        return;
    }
    m_defined = true;
}

void ResponseValues::addCharacter(QChar character)
{
    m_valueKind = ResponseValueCodes;
    if (character.isNull()) {
        m_none = true;
        return;
    }
    const int scanCode = keyCodeOfCharacter(character);
    // A character that no key types cannot be answered: refuse it instead of listing a key the
    // participant never meant.
    if (scanCode <= 0 || scanCode > KeyCodeLimit) {
        reportInvalidSetting(QString(character));
        return;
    }
    if (m_press[scanCode])
        return;
    m_press[scanCode] = true;
    const char16_t c = character.unicode();
    if (c >= u'0' && c <= u'9')
        m_press[KeypadScanCodes[c - u'0']] = true;
}

void ResponseValues::addJoystickControl(int code)
{
    m_valueKind = ResponseValueCodes;
    if (code == JoystickNoResponse)
        m_none = true;
    else if (code >= 0 && code < JoystickControlCount)
        m_joystick[code] = true;
    else
        reportError(invalidSettingText());
}

void ResponseValues::addMouseEvent(int code)
{
    m_valueKind = ResponseValueCodes;
    if (code >= 0 && code < MouseEventCount)
        m_mouse[code] = true;
    else
        reportError(invalidSettingText());
}

void ResponseValues::addText(const QString& text)
{
    m_valueKind = ResponseValueTexts;
    if (!m_texts.contains(text))
        m_texts.append(text);
}

void ResponseValues::addStimulus(Element* stimulus)
{
    m_valueKind = ResponseValueStimuli;
    if (!stimulus) {
        m_none = true;
        return;
    }
    if (!m_stimuli.contains(stimulus))
        m_stimuli.append(stimulus);
}

bool ResponseValues::acceptsAnyResponse() const
{
    return m_any || m_mode == 0 || m_mode == 1;
}

bool ResponseValues::acceptsNoResponse() const
{
    return m_none || m_mode == 4;
}

bool ResponseValues::isPressListed(int scanCode) const
{
    return scanCode >= 0 && scanCode <= ScanCodeLimit && m_press[scanCode];
}

bool ResponseValues::isReleaseListed(int scanCode) const
{
    return scanCode >= 0 && scanCode <= ScanCodeLimit && m_release[scanCode];
}

bool ResponseValues::isJoystickControlListed(int code) const
{
    return code >= 0 && code < JoystickControlCount && m_joystick[code];
}

bool ResponseValues::isMouseEventListed(int code) const
{
    return code >= 0 && code < MouseEventCount && m_mouse[code];
}

void ResponseValues::reportInvalidSetting(const QString& text, bool visualOnly) const
{
    if (!m_owner)
        return;
    const QString format = visualOnly ? QString(parserMessage::InvalidSetting) +
                                            QStringLiteral(" Only a visual stimulus may be specified.")
                                      : QString(parserMessage::InvalidSetting);
    m_owner->formatSettingError(format, text);
}

void ResponseValues::reportError(const QString& text) const
{
    if (m_owner)
        m_owner->reportError(text);
}

// ---- CorrectResponseValues ---------------------------------------------------------------------

CorrectResponseValues::CorrectResponseValues(Element* owner) : ResponseValues(owner) {}

CorrectResponseValues::CorrectResponseValues(Element* owner, const CorrectResponseValues& other)
    : ResponseValues(owner, other)
{
}

CorrectResponseValues::~CorrectResponseValues() = default;

// ---- ValidResponseValues -----------------------------------------------------------------------

ValidResponseValues::ValidResponseValues(Element* owner) : ResponseValues(owner) {}

ValidResponseValues::ValidResponseValues(Element* owner, const ValidResponseValues& other)
    : ResponseValues(owner, other)
{
}

ValidResponseValues::~ValidResponseValues() = default;

bool ValidResponseValues::acceptsAnyResponse() const
{
    if (responseMode() == 0 || responseMode() == 1)
        return true;
    if (!isDefined() && m_fallback)
        return m_fallback->acceptsAnyResponse();
    return anyResponseFlag();
}

int ValidResponseValues::valueKind() const
{
    if (m_fallback && (!isDefined() || ResponseValues::valueKind() == ResponseValueNone))
        return m_fallback->valueKind();
    return ResponseValues::valueKind();
}

} // namespace arvella
