/*
 * Holds what questions answered through window controls share on top of Trial: a centre position,
 * an optional font of their own and a mouse flag. Attributes set these from script text,
 * properties read and change the position and font height, and whatever neither knows goes on to
 * Trial. The centre, the font and clampedToCanvas serve a derived class's layout. The run helpers
 * go through the current script and answer null or false when there is none.
 */
#include "engine/survey/Question.h"

#include "engine/devices/InputDevice.h"
#include "engine/display/ARFont.h"
#include "engine/display/GraphicsBase.h"
#include "engine/expressions/ARExtent.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/host/RunContext.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/AttributeCommand.h"
#include "engine/model/Property.h"
#include "engine/script/DefaultsElement.h"
#include "engine/script/Script.h"
#include "engine/survey/ARButton.h"

#include <algorithm>
#include <exception>

namespace arvella {

// Until a position is set, the centre is 50 percent across and 50 percent down.
Question::Question(const QString& name, const QString& baseText, ElementTypeCode type)
    : Trial(name, baseText, type),
      m_hposition(std::make_unique<ExpressionSetting>(this, 50.0, ExpressionSetting::Horizontal, ARExtent::Pct)),
      m_vposition(std::make_unique<ExpressionSetting>(this, 50.0, ExpressionSetting::Vertical, ARExtent::Pct))
{
}

Question::~Question() = default;

ARFont* Question::font() const
{
    if (m_font)
        return m_font.get();
    const Script* script = Script::current();
    return script != nullptr && script->defaults() != nullptr ? script->defaults()->font() : nullptr;
}

// ---- The run -----------------------------------------------------------------------------------

RunContext* Question::context()
{
    Script* script = Script::current();
    return script != nullptr ? &script->runContext() : nullptr;
}

RunControls* Question::controls()
{
    RunContext* run = context();
    return run != nullptr ? run->runControls() : nullptr;
}

bool Question::simulatedRun()
{
    RunContext* run = context();
    return run != nullptr && run->isSimulatedRun();
}

bool Question::stopPending()
{
    RunContext* run = context();
    return run != nullptr && run->stopFlags().anyRequested();
}

qint64 Question::centerX()
{
    return m_hposition->evaluateInteger();
}

qint64 Question::centerY()
{
    return m_vposition->evaluateInteger();
}

bool Question::rightToLeft()
{
    return ARButton::scriptIsRightToLeft();
}

QRect Question::clampedToCanvas(qint64 x, qint64 y, qint64 width, qint64 height)
{
    GraphicsBase* display = GraphicsBase::current();
    // Without a display the canvas counts as 0 by 0, so the result is an empty rectangle at the
    // origin.
    const qint64 canvasWidth = display != nullptr ? std::max<qint64>(0, display->canvasWidth()) : 0;
    const qint64 canvasHeight = display != nullptr ? std::max<qint64>(0, display->canvasHeight()) : 0;
    // Sizes are clamped first, so the upper bounds for x and y cannot be negative, which
    // std::clamp requires. On a canvas 800 wide, x 700 with width 200 moves to 600; width 1000
    // becomes 800 and x becomes 0.
    width = std::clamp<qint64>(width, 0, canvasWidth);
    height = std::clamp<qint64>(height, 0, canvasHeight);
    x = std::clamp<qint64>(x, 0, canvasWidth - width);
    y = std::clamp<qint64>(y, 0, canvasHeight - height);
    QRect rect{qint32(x), qint32(y), qint32(width), qint32(height)};
    if (display != nullptr)
        display->canvasToWindow(rect);
    return rect;
}

bool Question::prepare()
{
    if (isBegun())
        return true;
    return Trial::prepare();
}

void Question::mouseCursorVisible()
{
    const qint32 setting = showMouseCursor();
    // -1 stands for no setting, 0 hides the cursor and any other value shows it. The handler gets
    // the mouse flag apart from the visibility, so a question can use the mouse with its cursor
    // hidden.
    const bool visible = setting == -1 ? m_mouse : setting != 0;
    RunContext* run = context();
    if (run != nullptr && run->mouseModeHandler())
        run->mouseModeHandler()(m_mouse, visible, false);
}

// ---- Attributes --------------------------------------------------------------------------------

bool Question::setAttribute(AttributeCommand& command)
{
    const QString& text = command.value;
    // Stays -2 when no case takes the command, which sends it on to Trial; any other negative
    // result refuses the command.
    int result = -2;
    try {
        switch (command.code) {
        case attr::font:
            // An earlier font is dropped before parsing, so /font and /fontstyle replace each
            // other's result.
            m_font.reset();
            result = parseFont(text, m_font);
            break;
        case attr::fontstyle:
            m_font.reset();
            result = parseFontStyle(text, m_font);
            break;
        case attr::position:
            result = parsePosition(text, m_hposition, m_vposition);
            break;
        case attr::mouse: {
            // Parsed into a copy, so that a failed parse leaves the flag as it was.
            bool mouse = m_mouse;
            result = parseBoolean(text, mouse);
            if (result >= 0)
                m_mouse = mouse;
            break;
        }
        case attr::inputdevice: {
            // Only says whether the mouse is used; the question keeps its own device.
            InputDeviceSetting device;
            result = parseInputDevice(text, device);
            if (result >= 0)
                m_mouse = device.kind == InputDeviceMouse;
            break;
        }
        default:
            break;
        }
    } catch (const std::exception&) {
        // A parser that throws refuses the command at once; Trial does not get to see it.
        reportParseFailure();
        return false;
    }
    if (result == -2)
        return Trial::setAttribute(command);
    return result >= 0;
}

// ---- Properties --------------------------------------------------------------------------------

bool Question::providesProperty(PropertyCode code, bool& readOnly) const
{
    switch (code) {
    case prop::hposition:
    case prop::vposition:
    case prop::fontheight:
        // The font height is writable even without a font of the question's own, since setProperty
        // makes one then.
        readOnly = false;
        return true;
    default:
        return Trial::providesProperty(code, readOnly);
    }
}

bool Question::getProperty(Property& property, ExpressionValue& value)
{
    switch (property.code()) {
    case prop::hposition:
        value.setInt64(centerX());
        return true;
    case prop::vposition:
        value.setInt64(centerY());
        return true;
    case prop::fontheight:
        // Reports the font in effect, so the default's height while the question has no own font;
        // with no font at all the read still succeeds, with a default value.
        if (ARFont* used = font())
            value.setExtent(used->height());
        else
            value = ExpressionValue();
        return true;
    default:
        return Trial::getProperty(property, value);
    }
}

bool Question::setProperty(Property& property, const ExpressionValue& value)
{
    switch (property.code()) {
    case prop::hposition:
        return m_hposition->setValue(value);
    case prop::vposition:
        return m_vposition->setValue(value);
    case prop::fontheight:
        // The default font serves every question without its own, so the height is changed on a
        // copy; setting it on the fallback would resize them all. From then on this question no
        // longer follows the default font.
        if (!m_font) {
            ARFont* fallback = font();
            m_font = fallback != nullptr ? std::make_unique<ARFont>(this, *fallback) : std::make_unique<ARFont>(this);
        }
        return m_font->setHeight(value);
    default:
        return Trial::setProperty(property, value);
    }
}

} // namespace arvella
