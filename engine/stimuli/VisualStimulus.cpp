/*
 * Turns the settings of a screen stimulus into a rectangle in pixels and later paints that
 * rectangle over. Attributes, properties and the script's defaults all write the same position,
 * size and colour settings; placeRect reads the position settings when it runs, so a later change
 * shows only at the next placing. A subclass calls prepare, makes its surface and fills in the
 * surface and display sizes, then calls layout and placeOnScreen, in that order. The rectangle
 * left in m_rect is the one erase fills. Codes and commands not handled here are passed on to
 * Stimulus.
 */
#include "engine/stimuli/VisualStimulus.h"

#include "engine/attributes/KeywordAttributes.h"
#include "engine/display/GraphicsBase.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/language/KeywordCodes.h"
#include "engine/language/KeywordTables.h"
#include "engine/model/AttributeCommand.h"
#include "engine/model/Property.h"
#include "engine/script/DefaultsElement.h"
#include "engine/script/Script.h"

#include <exception>

namespace arvella {

namespace {

const QLatin1String UnableToParse{"Unable to parse command."};

// Null when no script is current or the script has no defaults element, so each caller tests the
// result before using it.
Defaults* scriptDefaults()
{
    const Script* script = Script::current();
    return script ? script->defaults() : nullptr;
}

// A new setting from an expression text on its axis, a bare number in pixels; replaces setting.
int newSizeSetting(Element& owner, const QString& text, qint32 axis,
                   std::unique_ptr<ExpressionSetting>& setting)
{
    // The old setting is replaced as a whole, so nothing of its text or unit survives. The count
    // returned is that of the untrimmed text: " 50 " gives 4 and an empty text gives 0, both of
    // which setAttribute takes as success.
    setting = std::make_unique<ExpressionSetting>(&owner, text.trimmed(), axis, ARExtent::Px);
    return int(text.size());
}

} // namespace

VisualStimulus::VisualStimulus(const QString& name, const QString& baseText, ElementTypeCode type)
    : Stimulus(name, baseText, type), m_eraseColor(this)
{
    initialize();
}

VisualStimulus::VisualStimulus(Element* owner, const QString& text, int creationKind, ElementTypeCode type)
    : Stimulus(owner, text, creationKind, type), m_eraseColor(this)
{
    initialize();
}

VisualStimulus::~VisualStimulus()
{
    releaseSurface();
}

// Shared by both constructors. The erase colour starts as opaque white, with all channels at 255.
// Both position settings exist from here on, and the rest of the class dereferences them without a
// null test; the size settings stay null until something sets them.
void VisualStimulus::initialize()
{
    for (int channel = 0; channel < ColorSetting::ChannelCount; ++channel)
        m_eraseColor.setConstant(ColorSetting::Channel(channel), 255);
    m_hposition =
        std::make_unique<ExpressionSetting>(this, 0.0, ExpressionSetting::Horizontal, ARExtent::Pct);
    m_vposition = std::make_unique<ExpressionSetting>(this, 0.0, ExpressionSetting::Vertical, ARExtent::Pct);
    // Only the alignment is taken here; the defaults' position is copied by applyDefaults. Without
    // a defaults element the initial values of the members stay.
    if (const Defaults* defaults = scriptDefaults()) {
        m_halign = defaults->horizontalAlignment();
        m_valign = defaults->verticalAlignment();
    }
}

// ---- Colours -----------------------------------------------------------------------------------

void VisualStimulus::writePackedColor(ColorSetting& color, qint64 packed)
{
    // Channel expressions go first, so that the constants written below are what each channel
    // holds afterwards.
    for (int channel = 0; channel < ColorSetting::ChannelCount; ++channel)
        color.setChannelSetting(ColorSetting::Channel(channel), nullptr);
    // The cast keeps the low 32 bits. For example 0x80FF0000 gives red 0, green 0, blue 255 and
    // alpha 128, while 255 gives pure red with alpha 255.
    const quint32 bits = quint32(packed);
    color.setConstant(ColorSetting::Red, quint8(bits & 0xFFu));
    color.setConstant(ColorSetting::Green, quint8((bits >> 8) & 0xFFu));
    color.setConstant(ColorSetting::Blue, quint8((bits >> 16) & 0xFFu));
    // What the colour properties read has no alpha byte: writing it back keeps the colour opaque.
    color.setConstant(ColorSetting::Alpha, packed > 0xFFFFFF ? quint8((bits >> 24) & 0xFFu) : quint8(255));
}

qint64 VisualStimulus::readPackedColor(ColorSetting& color)
{
    return qint64(color.toWindowsColor());
}

namespace {

// The colour a text colour property reads or writes: the background's for textbgcolor and its
// parts, else the text's.
ColorSetting& textColorOfProperty(PropertyCode code, ColorSetting& text, ColorSetting& background)
{
    // Any other code yields the text colour, even one that names no text colour at all. The two
    // callers rely on their own switch to turn such a code away before the colour is touched.
    const bool isBackground = code == prop::textbgcolor || code == prop::textbgcolorred
                              || code == prop::textbgcolorgreen || code == prop::textbgcolorblue;
    return isBackground ? background : text;
}

} // namespace

// Two answers are kept apart: the return value says whether the code belongs to a text colour, and
// result says whether reading it worked. When false is returned, result is left as it was, so the
// caller must go on to its other properties instead of using it.
bool VisualStimulus::readTextColorProperty(PropertyCode code, ColorSetting& text, ColorSetting& background,
                                           ExpressionValue& value, bool& result)
{
    ColorSetting& color = textColorOfProperty(code, text, background);
    switch (code) {
    case prop::textcolor:
    case prop::textbgcolor:
        value.setInt64(readPackedColor(color));
        result = true;
        return true;
    case prop::textcolorred:
    case prop::textbgcolorred:
        result = color.red(value);
        return true;
    case prop::textcolorgreen:
    case prop::textbgcolorgreen:
        result = color.green(value);
        return true;
    case prop::textcolorblue:
    case prop::textbgcolorblue:
        result = color.blue(value);
        return true;
    default:
        return false;
    }
}

// Mirrors readTextColorProperty. Writing a whole colour always counts as a success, whereas a
// channel write passes on the answer of the channel's setter.
bool VisualStimulus::writeTextColorProperty(PropertyCode code, ColorSetting& text, ColorSetting& background,
                                            const ExpressionValue& value, bool& result)
{
    ColorSetting& color = textColorOfProperty(code, text, background);
    switch (code) {
    case prop::textcolor:
    case prop::textbgcolor:
        writePackedColor(color, value.toInteger());
        result = true;
        return true;
    case prop::textcolorred:
    case prop::textbgcolorred:
        result = color.setRed(value);
        return true;
    case prop::textcolorgreen:
    case prop::textbgcolorgreen:
        result = color.setGreen(value);
        return true;
    case prop::textcolorblue:
    case prop::textbgcolorblue:
        result = color.setBlue(value);
        return true;
    default:
        return false;
    }
}

// ---- PropertyBag -------------------------------------------------------------------------------

void VisualStimulus::registerProperties()
{
    Stimulus::registerProperties();
    // A code added to this list also needs a case in getProperty and in setProperty, otherwise its
    // reads and writes end up in Stimulus.
    static constexpr PropertyCode Properties[] = {
        prop::hposition,  prop::vposition,     prop::height,          prop::width,
        prop::erasecolor, prop::erasecolorred, prop::erasecolorgreen, prop::erasecolorblue,
    };
    for (const PropertyCode code : Properties)
        addProperty(code, false, -1, -1);
}

bool VisualStimulus::getProperty(Property& property, ExpressionValue& value)
{
    switch (property.code()) {
    case prop::hposition:
        return m_hposition->evaluate(value);
    case prop::vposition:
        return m_vposition->evaluate(value);
    case prop::height:
    case prop::width: {
        ExpressionSetting* setting = property.code() == prop::height ? m_height.get() : m_width.get();
        // A missing setting means that no size was given, and it reads as 0. Reading does not
        // create the setting, so widthSetting and heightSetting still return null afterwards.
        if (!setting) {
            value.setInt(0);
            return true;
        }
        return setting->evaluate(value);
    }
    case prop::erasecolor:
        value.setInt64(readPackedColor(m_eraseColor));
        return true;
    case prop::erasecolorred:
        return m_eraseColor.red(value);
    case prop::erasecolorgreen:
        return m_eraseColor.green(value);
    case prop::erasecolorblue:
        return m_eraseColor.blue(value);
    default:
        return Stimulus::getProperty(property, value);
    }
}

bool VisualStimulus::setProperty(Property& property, const ExpressionValue& value)
{
    const PropertyCode code = property.code();
    switch (code) {
    case prop::hposition:
        return m_hposition->setValue(value);
    case prop::vposition:
        return m_vposition->setValue(value);
    case prop::height:
    case prop::width: {
        const bool vertical = code == prop::height;
        std::unique_ptr<ExpressionSetting>& setting = vertical ? m_height : m_width;
        // The setting is made before the value is tried, so it remains, with constant 0, even when
        // setValue refuses the value.
        if (!setting) {
            setting = std::make_unique<ExpressionSetting>(
                this, 0.0, vertical ? ExpressionSetting::Vertical : ExpressionSetting::Horizontal,
                ARExtent::Px);
        }
        return setting->setValue(value);
    }
    case prop::erasecolor:
    case prop::erasecolorred:
    case prop::erasecolorgreen:
    case prop::erasecolorblue:
        // Giving a colour erases with it, unless erasing is off.
        if (eraseMode() == EraseDefault)
            setEraseMode(EraseWithColor);
        // The mode has been switched by now and stays switched even when a channel setter below
        // returns false.
        if (code == prop::erasecolor) {
            writePackedColor(m_eraseColor, value.toInteger());
            return true;
        }
        if (code == prop::erasecolorred)
            return m_eraseColor.setRed(value);
        if (code == prop::erasecolorgreen)
            return m_eraseColor.setGreen(value);
        return m_eraseColor.setBlue(value);
    default:
        return Stimulus::setProperty(property, value);
    }
}

// ---- Element -----------------------------------------------------------------------------------

void VisualStimulus::applyDefaults()
{
    // The base's defaults come first. The position settings are then rebuilt as copies owned by
    // this stimulus, so that later changes to its position do not reach the defaults element.
    Stimulus::applyDefaults();
    const Defaults* defaults = scriptDefaults();
    if (!defaults)
        return;
    if (const ExpressionSetting* x = defaults->horizontalPosition()) {
        m_hposition = std::make_unique<ExpressionSetting>(this, *x);
        // A negative default unit means that the defaults element named none; percent is then
        // used, as in initialize.
        m_hposition->setDefaultUnit(x->defaultUnit() >= 0 ? x->defaultUnit() : ARExtent::Pct);
    }
    if (const ExpressionSetting* y = defaults->verticalPosition()) {
        m_vposition = std::make_unique<ExpressionSetting>(this, *y);
        m_vposition->setDefaultUnit(y->defaultUnit() >= 0 ? y->defaultUnit() : ARExtent::Pct);
    }
    // The alignment is overwritten without a test, so this method has to run before the element's
    // own /halign and /valign are read, or their values would be lost.
    m_halign = defaults->horizontalAlignment();
    m_valign = defaults->verticalAlignment();
}

// Each case leaves its outcome in result: 0 or more means accepted, -2 means that no case took the
// attribute, and any other negative value means that the text was rejected.
bool VisualStimulus::setAttribute(AttributeCommand& command)
{
    const AttributeCode code = command.code;
    const QString& text = command.value;
    int result = -2;
    try {
        if (code >= 0)
            setCurrentAttribute(attributeKeyword(code));
        switch (code) {
        case attr::erase: {
            qint32 mode = eraseMode();
            // The mode is parsed into a local copy, so a rejected text leaves the erase mode
            // unchanged.
            result = parseEraseColor(text, mode, &m_eraseColor);
            if (result >= 0)
                setEraseMode(mode);
            break;
        }
        case attr::halign: {
            int align = m_halign;
            // The local align protects m_halign in the same way: it is stored only when both the
            // keyword and the end of the text were accepted.
            result = checkAttributeEnd(text, parseKeyword(text, 0, HorizontalAlignmentKeywords, align), 0);
            if (result >= 0)
                m_halign = align;
            break;
        }
        case attr::valign: {
            int align = m_valign;
            result = checkAttributeEnd(text, parseKeyword(text, 0, VerticalAlignmentKeywords, align), 0);
            if (result >= 0)
                m_valign = align;
            break;
        }
        case attr::height:
            result = newSizeSetting(*this, text, ExpressionSetting::Vertical, m_height);
            break;
        case attr::width:
            result = newSizeSetting(*this, text, ExpressionSetting::Horizontal, m_width);
            break;
        case attr::hposition:
            // Unlike /height and /width, the existing setting object is kept and only its text
            // changes.
            m_hposition->setText(text.trimmed());
            result = int(text.size());
            break;
        case attr::vposition:
            m_vposition->setText(text.trimmed());
            result = int(text.size());
            break;
        case attr::position:
            result = parsePosition(text, m_hposition, m_vposition);
            break;
        case attr::size:
            result = parseSize(text, m_width, m_height, ARExtent::Px);
            break;
        default:
            break;
        }
    } catch (const std::exception&) {
        // A parser that throws ends the command here with an error report; the attribute is not
        // offered to Stimulus.
        reportError(UnableToParse);
        return false;
    }
    if (result == -2)
        return Stimulus::setAttribute(command);
    return result >= 0;
}

// ---- Stimulus ----------------------------------------------------------------------------------

bool VisualStimulus::prepare()
{
    // A second call while prepared must not reach the lines below, since they would zero the sizes
    // of a surface that is still in use.
    if (isPrepared() || isSkipped())
        return true;
    m_surfaceWidth = 0;
    m_surfaceHeight = 0;
    return Stimulus::prepare();
}

void VisualStimulus::release()
{
    // The surface and its sizes are dropped before the base's release runs. m_sourceRect is not
    // reset here and keeps its last value until the next layout.
    if (isPrepared() && !isSkipped()) {
        releaseSurface();
        m_surfaceWidth = 0;
        m_surfaceHeight = 0;
        m_displayWidth = 0;
        m_displayHeight = 0;
    }
    Stimulus::release();
}

bool VisualStimulus::start()
{
    return true;
}

bool VisualStimulus::erase()
{
    // Having nothing to erase counts as success; false is kept for a missing display, a missing
    // screen colour or a fill that fails.
    if (isSkipped() || eraseMode() == EraseNone)
        return true;
    GraphicsBase* display = GraphicsBase::current();
    if (!display)
        return false;
    ColorSetting* color = &m_eraseColor;
    if (eraseMode() != EraseWithColor) {
        // The screen colour in force: the running block's, else the defaults'.
        const Script* script = Script::current();
        color = script ? script->currentScreenColor() : nullptr;
        if (!color)
            return false;
    }
    // A transparent colour leaves the screen as it is: filling with it would show black.
    if (color->channelByte(ColorSetting::Alpha) == 0)
        return true;
    // After placeOnScreen, m_rect is in window coordinates and clipped to the canvas, so only the
    // part that could be seen is filled.
    return display->fillScreenRect(toQRect(m_rect), *color);
}

// ---- Placing -----------------------------------------------------------------------------------

qint32 VisualStimulus::positionPixels(ExpressionSetting& setting)
{
    // The setting is evaluated afresh on each call, so a position given as an expression can
    // differ from one placing to the next.
    return qint32(setting.evaluateInteger());
}

qint32 VisualStimulus::sizePixels(ExpressionSetting* setting)
{
    return setting ? qint32(setting->evaluateInteger()) : 0;
}

// Example: at x 400 with width 101, centring puts left at 400 - 50 = 350 and right alignment at
// 299. At y 300 with height 200, top becomes 200 when centred and 100 when aligned to the bottom.
void VisualStimulus::placeRect(qint32 width, qint32 height)
{
    const qint32 x = positionPixels(*m_hposition);
    const qint32 y = positionPixels(*m_vposition);
    // The whole rectangle is rewritten, still unaligned. Left and top alignment need no further
    // step, which is why they fall to the default cases below.
    m_rect = PixelRect{x, y, width, height};
    switch (m_halign) {
    case HorizontalCenter:
        m_rect.left = x - width / 2;
        break;
    case HorizontalRight:
        m_rect.left = x - width;
        break;
    default:
        break;
    }
    switch (m_valign) {
    case VerticalBottom:
        m_rect.top = y - height;
        break;
    case VerticalCenter:
        m_rect.top = y - height / 2;
        break;
    default:
        break;
    }
}

// Reads the surface and display sizes, so a subclass must have set them first; after a bare
// prepare the source rectangle is empty. Where the two sizes differ, m_rect and m_sourceRect
// differ in size too.
bool VisualStimulus::layout()
{
    m_sourceRect = PixelRect{0, 0, m_surfaceWidth, m_surfaceHeight};
    placeRect(m_displayWidth, m_displayHeight);
    return true;
}

bool VisualStimulus::placeOnScreen()
{
    GraphicsBase* display = GraphicsBase::current();
    if (!display)
        return false;
    QRect rect = toQRect(m_rect);
    QRect source = toQRect(m_sourceRect);
    // The conversion comes before the clipping and starts from canvas coordinates. As the result
    // is stored back in m_rect, placeRect or layout must run again before another call, or the
    // rectangle would be converted twice.
    display->canvasToWindow(rect);
    const bool clipped = display->clipToCanvas(rect, source);
    // Both rectangles are stored even when clipToCanvas returns false, so the caller has to look
    // at the return value before drawing with them.
    m_rect = toPixelRect(rect);
    m_sourceRect = toPixelRect(source);
    return clipped;
}

void VisualStimulus::setSize(const ExpressionSetting* width, const ExpressionSetting* height)
{
    auto copy = [this](const ExpressionSetting* from, std::unique_ptr<ExpressionSetting>& to, qint32 axis) {
        if (!from)
            return;
        if (!to)
            to = std::make_unique<ExpressionSetting>(this, from->text(), axis, ARExtent::Px);
        // The axis and default unit of the given setting win; the axis parameter counts only while
        // a missing setting is being made.
        to->setText(from->text());
        to->setAxis(from->axis());
        to->setDefaultUnit(from->defaultUnit());
    };
    copy(width, m_width, ExpressionSetting::Horizontal);
    copy(height, m_height, ExpressionSetting::Vertical);
}

void VisualStimulus::setDrawSize()
{
    // New settings replace any earlier width and height, including those from /size.
    m_width = std::make_unique<ExpressionSetting>(this, 2.0, ExpressionSetting::Horizontal, ARExtent::Pct);
    m_height = std::make_unique<ExpressionSetting>(this, 2.0, ExpressionSetting::Vertical, ARExtent::Pct);
}

void VisualStimulus::setPosition(qint32 x, qint32 y)
{
    // Value and default unit are both set to pixels. With the value alone, the percent unit from
    // initialize would remain the default for a bare number written later.
    m_hposition->setExtent(ARExtent(double(x), ARExtent::Px));
    m_hposition->setDefaultUnit(ARExtent::Px);
    m_vposition->setExtent(ARExtent(double(y), ARExtent::Px));
    m_vposition->setDefaultUnit(ARExtent::Px);
}

// Both the destructor and release come here. The pointer is cleared afterwards, so a second call
// finds no surface and does not hand it back twice.
void VisualStimulus::releaseSurface()
{
    if (m_surface) {
        if (GraphicsBase* display = GraphicsBase::current())
            display->releaseSurface(m_surface);
    }
    m_surface = nullptr;
    m_surfaceGeneration = 0;
}

} // namespace arvella
