/*
 * Presents a question answered by typed text, with an edit box above a submit button, both centred
 * on the item's position. Attributes and properties fill the settings; prepare has layout turn
 * them into two rectangles, which placeControls needs when it creates the windows. Enter or a
 * pending stop acts by clicking the button, so submission takes one path. isValidResponse then
 * tests the text and, on a refusal, beeps and returns the focus to the box. removeControls drops
 * the windows and repaints their rectangles in the screen colour.
 */
#include "engine/survey/OpenEnded.h"

#include "engine/attributes/KeywordAttributes.h"
#include "engine/devices/InputDevice.h"
#include "engine/devices/ResponseCollection.h"
#include "engine/display/GraphicsBase.h"
#include "engine/expressions/ARExtent.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/host/RunContext.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/AttributeCommand.h"
#include "engine/model/Property.h"
#include "engine/responses/ResponseEvent.h"
#include "engine/responses/ResponseValues.h"
#include "engine/script/DefaultsElement.h"
#include "engine/script/Script.h"
#include "engine/survey/OpenEndedButton.h"
#include "engine/survey/OpenEndedEdit.h"
#include "platform/window/RunMessage.h"
#include "platform/window/WindowInputTranslator.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace arvella {

namespace {

const QLatin1String InvalidSetting{"Invalid setting."};
const QLatin1String DefaultButtonLabel{"Next >>"};

constexpr quint64 ReturnKey = 0x0D;
constexpr quint64 EscapeKey = 0x1B;
constexpr quint64 ControlKey = 0x11;

PixelRect pixelRect(const QRect& rect)
{
    return PixelRect{rect.x(), rect.y(), rect.width(), rect.height()};
}

} // namespace

// The 82 characters mix both letter cases, digits and symbols; layout divides their measured width
// by their count to get an average character width.
const char* const OpenEnded::SampleText =
    "abcdefghijklmnopqrstuvwxyz1234567890!@#$%ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890!@#$%";

OpenEnded::OpenEnded(const QString& name, const QString& baseText)
    : Question(name, baseText, element::openended), m_buttonLabel(DefaultButtonLabel)
{
}

OpenEnded::~OpenEnded() = default;

bool OpenEnded::isMultilineBox() const
{
    // A height setting or more than one line makes the box multi-line even with the flag off. This
    // also decides whether plain Enter submits, see handleMessage.
    return m_multiline || m_height != nullptr || m_numLines > 1;
}

// ---- Element -----------------------------------------------------------------------------------

void OpenEnded::applyDefaults()
{
    // The base defaults come first so that the device, the valid responses and the free response
    // mode set below replace them.
    Trial::applyDefaults();
    InputDeviceSetting device;
    device.kind = InputDeviceOpenEnded;
    setInputDevice(device);
    newResponseValues();
    parseResponseValues(QStringLiteral("(anyresponse)"), *validValues(), InputDeviceOpenEnded);
    setResponseMode(ResponseModeFree);
}

bool OpenEnded::setAttribute(AttributeCommand& command)
{
    const AttributeCode code = command.code;
    const QString& text = command.value;
    // The starting value -2 survives for a code that no case handles and sends the attribute on to
    // Question; other negative results make the call fail.
    int result = -2;
    try {
        switch (code) {
        case attr::buttonlabel: {
            QString label;
            result = parseQuotedString(text, label);
            // The label changes only after a successful parse, so a bad attribute leaves the
            // earlier one in place.
            if (result >= 0)
                m_buttonLabel = label;
            break;
        }
        case attr::charlimit:
        case attr::linelength:
        case attr::numlines: {
            ScalarAttributeValue value;
            result = parseScalarAttribute(code, text, value);
            if (result >= 0) {
                qint32& field = code == attr::charlimit ? m_charLimit
                                : code == attr::linelength ? m_lineLength
                                                           : m_numLines;
                field = value.integer;
            }
            break;
        }
        case attr::multiline:
        case attr::required: {
            ScalarAttributeValue value;
            result = parseScalarAttribute(code, text, value);
            if (result >= 0)
                (code == attr::multiline ? m_multiline : m_required) = value.flag;
            break;
        }
        case attr::mask:
            result = parseMask(text, m_masks);
            break;
        case attr::range:
            result = parseRange(text, m_minimum, m_maximum);
            break;
        case attr::size:
            result = parseSize(text, m_width, m_height, ARExtent::Px);
            break;
        case attr::correctresponse:
        case attr::correctkeys:
            newCorrectValues();
            // The valid set is handed to the parser along with the correct responses. A set given
            // earlier by validkeys or validresponse is kept; otherwise a new one is started first.
            if (!m_validSetGiven)
                newValidValues();
            result = parseCorrectResponses(text, validValues(), *correctValues(), inputDevice().kind);
            break;
        case attr::validkeys:
        case attr::validresponse:
            // Remembered so that a later correctresponse or correctkeys does not replace this
            // explicit set.
            m_validSetGiven = true;
            newValidValues();
            result = parseResponseValues(text, *validValues(), inputDevice().kind);
            break;
        default:
            break;
        }
    } catch (const std::exception&) {
        // An exception from a parser ends here as a reported failure and does not reach the
        // caller.
        reportParseFailure();
        return false;
    }
    if (result == -2)
        return Question::setAttribute(command);
    return result >= 0;
}

void OpenEnded::validate()
{
    Trial::validate();
    // The current attribute is switched before each report to the one at fault, and the caller's
    // value is put back at the end.
    const QString previous = currentAttribute();
    // Answers here are typed text, so a set of the codes kind is reported as invalid, for correct
    // and valid responses alike.
    if (correctValues() != nullptr && correctValues()->valueKind() == ResponseValueCodes) {
        setCurrentAttribute(QStringLiteral("correctresponse"));
        reportError(QString(InvalidSetting));
    }
    if (validValues() != nullptr && validValues()->valueKind() == ResponseValueCodes) {
        setCurrentAttribute(QStringLiteral("validresponse"));
        reportError(QString(InvalidSetting));
    }
    setCurrentAttribute(previous);
}

// ---- Properties --------------------------------------------------------------------------------

bool OpenEnded::providesProperty(PropertyCode code, bool& readOnly) const
{
    switch (code) {
    case prop::width:
    case prop::height:
    case prop::charlimit:
    case prop::buttonlabel:
    case prop::multiline:
    case prop::maxvalue:
    case prop::minvalue:
    case prop::required:
        readOnly = false;
        return true;
    // The latencies are measured by stampKeystroke, so scripts may read but not assign them.
    case prop::firstcharlatency:
    case prop::lastcharlatency:
        readOnly = true;
        return true;
    default:
        return Question::providesProperty(code, readOnly);
    }
}

bool OpenEnded::getProperty(Property& property, ExpressionValue& value)
{
    // A limit that was not given reads as a default-constructed value instead of a number such as
    // 0.
    const auto limit = [&value](const std::unique_ptr<ExpressionSetting>& setting) {
        if (setting)
            setting->evaluate(value);
        else
            value = ExpressionValue();
        return true;
    };
    switch (property.code()) {
    case prop::width:
        // Without a width setting, the answer is the width of the box as last laid out, which is 0
        // before the first layout; height works the same way.
        value.setInt64(m_width ? m_width->evaluateInteger() : m_editRect.width());
        return true;
    case prop::height:
        value.setInt64(m_height ? m_height->evaluateInteger() : m_editRect.height());
        return true;
    case prop::charlimit:
        value.setInt(m_charLimit);
        return true;
    case prop::buttonlabel:
        value.setString(m_buttonLabel);
        return true;
    case prop::multiline:
        value.setBool(m_multiline);
        return true;
    case prop::required:
        value.setBool(m_required);
        return true;
    case prop::minvalue:
        return limit(m_minimum);
    case prop::maxvalue:
        return limit(m_maximum);
    case prop::firstcharlatency:
        value.setInt64(m_firstKeystroke);
        return true;
    case prop::lastcharlatency:
        value.setInt64(m_lastKeystroke);
        return true;
    default:
        return Question::getProperty(property, value);
    }
}

bool OpenEnded::setProperty(Property& property, const ExpressionValue& value)
{
    // Creates the setting on the first write, after which layout uses it in place of the computed
    // size. Writing height therefore also turns the box into a multi-line one.
    const auto assign = [this, &value](std::unique_ptr<ExpressionSetting>& setting, qint32 axis, qint32 unit) {
        if (!setting)
            setting = std::make_unique<ExpressionSetting>(this, 0.0, axis, unit);
        return setting->setValue(value);
    };
    // Plain fields take this resolved value, while the size and limit settings are passed the
    // value as it came.
    const ExpressionValue resolved = value.resolved();
    switch (property.code()) {
    case prop::width:
        return assign(m_width, ExpressionSetting::Horizontal, ARExtent::Px);
    case prop::height:
        return assign(m_height, ExpressionSetting::Vertical, ARExtent::Px);
    case prop::charlimit:
        // Keeps the limit within 0 to INT_MAX: -5 becomes 0, and a larger 64-bit number is cut to
        // INT_MAX before it is narrowed.
        m_charLimit = qint32(std::clamp<qint64>(resolved.toInteger(), 0, INT_MAX));
        return true;
    case prop::buttonlabel:
        m_buttonLabel = resolved.toString();
        return true;
    case prop::multiline:
        m_multiline = resolved.isTrue();
        return true;
    case prop::required:
        m_required = resolved.isTrue();
        return true;
    case prop::minvalue:
        if (!m_minimum)
            m_minimum = std::make_unique<ExpressionSetting>(this, 0.0);
        return m_minimum->setValue(value);
    case prop::maxvalue:
        if (!m_maximum)
            m_maximum = std::make_unique<ExpressionSetting>(this, 0.0);
        return m_maximum->setValue(value);
    default:
        return Question::setProperty(property, value);
    }
}

// ---- Layout ------------------------------------------------------------------------------------

bool OpenEnded::prepare()
{
    // A trial already begun keeps its rectangles and keystroke times; going on would reset them in
    // the middle of an answer.
    if (isBegun())
        return true;
    if (!Trial::prepare())
        return false;
    layout();
    // Zero marks that no keystroke has been stamped yet, so both times must be cleared before each
    // new presentation.
    m_firstKeystroke = 0;
    m_lastKeystroke = 0;
    return true;
}

bool OpenEnded::layout()
{
    GraphicsBase* display = GraphicsBase::current();
    if (display == nullptr)
        return false;
    const QString sample = QString::fromLatin1(SampleText);
    qint32 sampleWidth = 0;
    qint32 sampleHeight = 0;
    if (!display->measureText(sample, nullptr, 0, sampleWidth, sampleHeight))
        return false;
    qint32 labelWidth = 0;
    qint32 labelHeight = 0;
    if (!display->measureText(m_buttonLabel, ownFont(), 0, labelWidth, labelHeight))
        return false;
    const qint64 buttonWidth = qint64(labelWidth) + 20;
    const qint64 buttonHeight = qint64(labelHeight) + 10;

    // The average character width, rounded half away from zero.
    const qint64 average = qint64(std::lround(double(sampleWidth) / double(sample.size())));
    // A sample 600 pixels wide gives 600 / 82 = 7.3, rounded to 7; a line length of 40 then gives
    // 7 * 40 + 4 = 284 pixels.
    qint64 width = average * qint64(m_lineLength) + 4;
    // Each line gets the text height plus one pixel: a height of 16 and 3 lines give 17 * 3 = 51.
    qint64 height = (qint64(sampleHeight) + 1) * qint64(m_numLines);
    // An explicit size replaces the computed one entirely, without the extra pixels added above.
    if (m_width)
        width = m_width->evaluateInteger();
    if (m_height)
        height = m_height->evaluateInteger();

    const qint64 cx = centerX();
    const qint64 cy = centerY();
    // The box ends 5 pixels above the centre and the button starts 5 below it. With the centre at
    // (400, 300) and a box of 284 by 51, the box starts at (258, 244) and ends at 295, and the
    // button's top is 305, before clamping to the canvas.
    m_editRect = clampedToCanvas(cx - width / 2, cy - height - 5, width, height);
    m_buttonRect = clampedToCanvas(cx - buttonWidth / 2, cy + 5, buttonWidth, buttonHeight);
    return true;
}

// ---- Controls ----------------------------------------------------------------------------------

void OpenEnded::createControls()
{
    placeControls();
}

void OpenEnded::destroyControls()
{
    removeControls();
}

bool OpenEnded::placeControls()
{
    RunControls* run = controls();
    // A simulated run needs no windows, so creating none counts as success.
    if (simulatedRun() || run == nullptr)
        return true;
    GraphicsBase* display = GraphicsBase::current();
    run->setDialogMode(false);
    m_edit = std::make_unique<OpenEndedEdit>(*this);
    // The edit control takes only the first mask, or null without one; the finished answer is
    // tested against the whole list in isValidResponse.
    if (!m_edit->create(*run, pixelRect(m_editRect), isMultilineBox(), rightToLeft(),
                        m_masks.isEmpty() ? nullptr : &m_masks.at(0)))
        return false;
    if (display != nullptr && !display->eraseRect(m_editRect))
        return false;
    m_edit->setMaxLength(m_charLimit);
    m_button = std::make_unique<OpenEndedButton>(*context(), *this);
    if (!m_button->create(m_buttonLabel, pixelRect(m_buttonRect), OpenEndedButton::ControlId))
        return false;
    if (display != nullptr && !display->eraseRect(m_buttonRect))
        return false;
    // The focus is set last, once both controls exist, so that the participant can type at once.
    m_edit->setFocus();
    return true;
}

bool OpenEnded::removeControls()
{
    // Noted before the resets, since afterwards nothing tells whether controls were there. A
    // repeated call then leaves the screen alone.
    const bool placed = m_edit != nullptr || m_button != nullptr;
    m_edit.reset();
    m_button.reset();
    if (!placed)
        return true;
    if (RunControls* run = controls())
        run->setDialogMode(false);
    GraphicsBase* display = GraphicsBase::current();
    const Script* script = Script::current();
    ColorSetting* screen = script != nullptr ? script->currentScreenColor() : nullptr;
    // Without a display or a screen colour there is nothing to repaint with, which is not treated
    // as a failure.
    if (display == nullptr || screen == nullptr)
        return true;
    if (!display->fillScreenRect(m_buttonRect, *screen) || !display->fillScreenRect(m_editRect, *screen))
        return false;
    if (display->present(false, true))
        return true;
    // A failed present still counts as success when the display reports that its primary surface
    // was recreated.
    return display->primaryRecreated();
}

QString OpenEnded::editText()
{
    return m_edit ? m_edit->text() : QString();
}

void OpenEnded::stampKeystroke()
{
    RunContext* run = context();
    ResponseCollection* collection = run != nullptr ? run->responseCollection() : nullptr;
    const qint64 now = collection != nullptr ? collection->elapsedMs() : 0;
    // Only the first stamp finds zero here, while the last time moves with each call: stamps at
    // 350, 600 and 900 ms leave 350 and 900.
    if (m_firstKeystroke == 0)
        m_firstKeystroke = now;
    m_lastKeystroke = now;
}

// ---- Answers -----------------------------------------------------------------------------------

QString OpenEnded::answerTextNow()
{
    RunContext* run = context();
    ResponseCollection* collection = run != nullptr ? run->responseCollection() : nullptr;
    QString text = collection != nullptr ? collection->event().text : QString();
    // The text recorded with the response event takes precedence; the live edit box is read only
    // when that is empty or there is no collection.
    if (text.isEmpty())
        text = editText();
    return text;
}

// Always answers false, so that a failed check can return it directly.
bool OpenEnded::refuse()
{
    if (RunControls* run = controls())
        run->beep();
    if (m_edit)
        m_edit->setFocus();
    return false;
}

bool OpenEnded::isValidResponse(const ResponseMatch& matches)
{
    // placeControls makes no edit box in a simulated run, so there is no typed text to test.
    if (simulatedRun())
        return true;
    const QString text = answerTextNow();
    if (m_required && text.isEmpty())
        return refuse();
    if (!m_masks.matchesAny(text))
        return refuse();
    // The range applies when both limits are given, and both ends are included. With limits 1 and
    // 10, "10" and " 7 " pass, while "11" and "abc" are refused.
    if (m_minimum && m_maximum) {
        bool number = false;
        const double value = text.trimmed().toDouble(&number);
        ExpressionValue minimum;
        ExpressionValue maximum;
        // The limits are evaluated anew for each check, not stored as numbers.
        m_minimum->evaluate(minimum);
        m_maximum->evaluate(maximum);
        if (!number || value < minimum.resolved().toDouble() || value > maximum.resolved().toDouble())
            return refuse();
    }
    // The base class check comes last, after the text has met the rules specific to this question.
    if (!Trial::isValidResponse(matches))
        return refuse();
    return true;
}

bool OpenEnded::handleMessage(const platform::RunMessage& message)
{
    using namespace platform;
    // The Control state is followed on every key message, system keys included, before the early
    // return below; otherwise its press would be missed.
    const bool keyMessage = message.id >= RunMessageId::KeyDown && message.id <= RunMessageId::SysKeyUp;
    if (keyMessage && message.wParam == ControlKey)
        m_controlDown = message.id == RunMessageId::KeyDown || message.id == RunMessageId::SysKeyDown;
    // Everything below acts on key release, so holding a key down does not submit repeatedly.
    if (message.id != RunMessageId::KeyUp)
        return false;
    // With a stop pending, the release of any key clicks the button, and the message is still
    // passed on as not consumed.
    if (stopPending() && m_button && m_button->exists()) {
        m_button->click();
        return false;
    }
    if (message.wParam == ReturnKey) {
        const KeyInput* input = message.payloadAs<KeyInput>();
        // Either source is enough: the tracked state also covers a message that carries no key
        // payload.
        const bool control = m_controlDown || (input != nullptr && input->modifiers.testFlag(Qt::ControlModifier));
        // Control with Enter submits from either kind of box. Enter alone does so only in a
        // single-line box when the mouse is not the input, so in a multi-line box it stays free
        // for line breaks.
        if ((control || (!usesMouse() && !isMultilineBox())) && m_button) {
            m_button->click();
            return true;
        }
        return false;
    }
    if (message.wParam == EscapeKey) {
        // Esc moves the focus out of the box but is not consumed, so other handling of the key can
        // still follow.
        if (RunControls* run = controls())
            run->focusRunWindow();
        return false;
    }
    return false;
}

} // namespace arvella
