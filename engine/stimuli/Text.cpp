/*
 * Turns the current item's text into an off-screen picture and copies that picture to the display
 * on each draw. prepare runs layout, placeOnScreen and render in this order, and each step works
 * on the rectangles the one before it left: measure sets a bare size, arrange gives it a canvas
 * position, placeOnScreen converts it to window coordinates, and render reads only its size.
 * render also records the surface size, draw flags and source rectangle, which draw and drawString
 * pass again when the surface has to be rebuilt. Colours are copied from the script's defaults,
 * while a font that is not the text's own is looked up at each use.
 */
#include "engine/stimuli/Text.h"

#include "engine/attributes/KeywordAttributes.h"
#include "engine/display/ARFont.h"
#include "engine/display/GraphicsBase.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/language/KeywordCodes.h"
#include "engine/language/KeywordTables.h"
#include "engine/model/AttributeCommand.h"
#include "engine/model/Property.h"
#include "engine/script/DefaultsElement.h"
#include "engine/script/Script.h"

#include <cmath>
#include <exception>

namespace arvella {

namespace {

const QLatin1String UnableToParse{"Unable to parse command."};

// Null when there is no current script, so callers check the result before using it.
Defaults* scriptDefaults()
{
    const Script* script = Script::current();
    return script ? script->defaults() : nullptr;
}

// Halves toward positive infinity.
qint32 roundHalfUp(double value)
{
    // 2.5 gives 3 and -2.5 gives floor(-2.0) = -2, where std::round would give -3. Negative values
    // occur when a text is larger than its area.
    return qint32(std::floor(value + 0.5));
}

} // namespace

Text::Text(const QString& name)
    : VisualStimulus(name, QString(), element::text), m_txbgcolor(this), m_txcolor(this)
{
    initialize();
}

Text::Text(Element* owner, const QString& text, int creationKind)
    : VisualStimulus(owner, text, creationKind, element::text), m_txbgcolor(this), m_txcolor(this)
{
    initialize();
}

Text::~Text() = default;

void Text::initialize()
{
    // Gives both constructors the same starting colours. Without a script the colour settings stay
    // as they were constructed.
    if (Defaults* defaults = scriptDefaults()) {
        copyColorSetting(m_txbgcolor, defaults->textBackgroundColor());
        copyColorSetting(m_txcolor, defaults->textColor());
    }
}

ARFont* Text::font() const
{
    // Looked up at each call and not stored, so a text without its own font follows the font the
    // defaults have at that moment. The pointer is borrowed either way.
    if (m_font)
        return m_font.get();
    const Defaults* defaults = scriptDefaults();
    return defaults ? defaults->font() : nullptr;
}

ARFont& Text::ensureOwnFont()
{
    // Once this font exists, font() no longer returns the defaults' one, so setting a single trait
    // such as italic detaches the text from the other traits of the defaults' font too.
    if (!m_font)
        m_font = std::make_unique<ARFont>(this);
    return *m_font;
}

bool Text::isRightToLeft() const
{
    const Defaults* defaults = scriptDefaults();
    return defaults && defaults->isBidirectional();
}

const QRect* Text::layoutRect(QRect& storage) const
{
    // The result points into the caller's storage, which therefore has to outlive the display call
    // that receives it. Null tells the display that there is no area to lay the text out in.
    if (!m_hasLayoutRect)
        return nullptr;
    storage = toQRect(m_sourceRect);
    return &storage;
}

// ---- PropertyBag -------------------------------------------------------------------------------

void Text::registerProperties()
{
    VisualStimulus::registerProperties();
    static constexpr PropertyCode Properties[] = {
        prop::fontheight,     prop::textcolor,        prop::textcolorred,
        prop::textcolorgreen, prop::textcolorblue,    prop::textbgcolor,
        prop::textbgcolorred, prop::textbgcolorgreen, prop::textbgcolorblue,
    };
    for (const PropertyCode code : Properties)
        addProperty(code, false, -1, -1);
}

bool Text::getProperty(Property& property, ExpressionValue& value)
{
    switch (property.code()) {
    case prop::fontheight:
        // Without any font the value is left empty, but the result is still true because the
        // property itself is known.
        if (ARFont* used = font())
            value.setExtent(used->height());
        else
            value = ExpressionValue();
        return true;
    default: {
        bool result = false;
        // The helper's return value tells whether the code was one of the colour properties, and
        // result tells whether reading it worked. Only codes it does not take go on to the base.
        if (readTextColorProperty(property.code(), m_txcolor, m_txbgcolor, value, result))
            return result;
        return VisualStimulus::getProperty(property, value);
    }
    }
}

bool Text::setProperty(Property& property, const ExpressionValue& value)
{
    switch (property.code()) {
    case prop::fontheight:
        // The height goes to the text's own font, never to the defaults' font, which other texts
        // may be using.
        ensureOwnFont().setHeight(value);
        // A text on show takes its new size at once; its picture follows at the next prepare.
        if (isPrepared() && !isSkipped() && layout())
            placeOnScreen();
        return true;
    default: {
        bool result = false;
        if (writeTextColorProperty(property.code(), m_txcolor, m_txbgcolor, value, result))
            return result;
        return VisualStimulus::setProperty(property, value);
    }
    }
}

// ---- Element -----------------------------------------------------------------------------------

void Text::applyDefaults()
{
    VisualStimulus::applyDefaults();
    if (Defaults* defaults = scriptDefaults()) {
        copyColorSetting(m_txbgcolor, defaults->textBackgroundColor());
        copyColorSetting(m_txcolor, defaults->textColor());
    }
}

bool Text::setAttribute(AttributeCommand& command)
{
    const AttributeCode code = command.code;
    const QString& text = command.value;
    // -2 means that no case below took the attribute, and the base class then gets it. For an
    // attribute handled here, 0 or more is success and a negative result is failure.
    int result = -2;
    try {
        // A negative code has no keyword to look up.
        if (code >= 0)
            setCurrentAttribute(attributeKeyword(code));
        switch (code) {
        case attr::area:
            result = parseArea(text, m_width, m_height);
            break;
        case attr::color:
        case attr::txcolor:
            result = parseColorInto(text, m_txcolor);
            break;
        case attr::font:
            result = parseFont(text, m_font);
            break;
        case attr::fontstyle:
            result = parseFontStyle(text, m_font);
            break;
        case attr::fontquality: {
            // Parsed into a copy, so that a value outside 0 to 5, or one that checkAttributeEnd
            // refuses, leaves both the member and the font unchanged. The two justify cases below
            // work the same way.
            int quality = m_fontQuality;
            result = checkAttributeEnd(text, parseIntegerInRange(text, 0, 0, 5, quality), 0);
            if (result >= 0) {
                m_fontQuality = quality;
                ensureOwnFont().setQuality(quality);
            }
            break;
        }
        case attr::hjustify: {
            int justify = m_hjustify;
            result = checkAttributeEnd(text, parseKeyword(text, 0, HorizontalAlignmentKeywords, justify), 0);
            if (result >= 0)
                m_hjustify = justify;
            break;
        }
        case attr::vjustify: {
            int justify = m_vjustify;
            result = checkAttributeEnd(text, parseKeyword(text, 0, VerticalAlignmentKeywords, justify), 0);
            if (result >= 0)
                m_vjustify = justify;
            break;
        }
        case attr::italic: {
            bool italic = false;
            result = parseBoolean(text, italic);
            if (result >= 0) {
                m_italic = italic;
                // Fetched only after the value has parsed, so a bad value does not give the text a
                // font of its own.
                ARFont& own = ensureOwnFont();
                own.setItalic(italic);
                own.setChanged(true);
            }
            break;
        }
        case attr::txbgcolor:
            result = parseColorInto(text, m_txbgcolor);
            break;
        default:
            break;
        }
    } catch (const std::exception&) {
        // An exception from a parser ends here as a script error, and the attribute counts as
        // failed without being offered to the base.
        reportError(UnableToParse);
        return false;
    }
    if (result == -2)
        return VisualStimulus::setAttribute(command);
    return result >= 0;
}

// ---- Stimulus ----------------------------------------------------------------------------------

bool Text::prepare()
{
    if (isPrepared() || isSkipped())
        return true;
    if (!VisualStimulus::prepare())
        return false;
    // Emptied first, so that nothing of the previous item remains if currentItem adds no text.
    m_text.clear();
    currentItem(m_text);
    // placeOnScreen converts the rectangles in place, so it may run only once after each layout: a
    // second call would convert coordinates that are already in window pixels.
    if (!layout() || !placeOnScreen())
        return false;
    return render();
}

bool Text::draw()
{
    if (isSkipped())
        return true;
    GraphicsBase* display = GraphicsBase::current();
    if (!display)
        return false;
    // Fills the whole stimulus rectangle, not just the text's part, and comes before the surface
    // check so that a text without a surface still shows its background.
    if (!backgroundIsTransparent() && !display->fillScreenRect(toQRect(m_rect), m_txbgcolor))
        return false;
    if (!m_surface)
        return true;
    QRect storage;
    // Passed in as the generation last seen and overwritten by the call. The member takes the new
    // number only on success.
    quint64 generation = m_surfaceGeneration;
    if (!display->ensureTextSurface(m_surfaceWidth, m_surfaceHeight, m_text, m_txcolor, m_txbgcolor,
                                    backgroundIsTransparent(), m_drawFlags, font(), layoutRect(storage),
                                    isRightToLeft(), m_surface, &generation))
        return false;
    m_surfaceGeneration = generation;
    if (!display->prepareSurface(m_surface))
        return false;
    return display->drawSurface(toQRect(m_textRect), m_surface, toQRect(m_sourceRect), 0, nullptr);
}

// ---- Layout and rendering ----------------------------------------------------------------------

bool Text::layout()
{
    // arrange depends on the size measured here. When measuring fails, both rectangles stay as
    // they were.
    if (!measure())
        return false;
    arrange();
    return true;
}

bool Text::placeOnScreen()
{
    GraphicsBase* display = GraphicsBase::current();
    if (!display)
        return false;
    QRect rect = toQRect(m_rect);
    QRect textRect = toQRect(m_textRect);
    display->canvasToWindow(rect);
    display->canvasToWindow(textRect);
    m_rect = toPixelRect(rect);
    m_textRect = toPixelRect(textRect);
    return true;
}

bool Text::measure()
{
    GraphicsBase* display = GraphicsBase::current();
    if (!display)
        return false;
    // Wrap limits on the way in, measured size on the way out. Both start at 0 unless width and
    // height are both set, so a text with only one of them is measured without wrapping.
    qint32 width = hasAreaSettings() ? sizePixels(m_width.get()) : 0;
    qint32 height = hasAreaSettings() ? sizePixels(m_height.get()) : 0;
    // An empty text keeps the height of one line.
    const QString measured = m_text.isEmpty() ? QStringLiteral("0") : m_text;
    if (!display->measureText(measured, font(), m_hjustify, width, height))
        return false;
    m_textRect = PixelRect{0, 0, width, height};
    return true;
}

void Text::arrange()
{
    const qint32 w = m_textRect.width;
    const qint32 h = m_textRect.height;
    // Without an area the stimulus is exactly as large as its text, so both rectangles are the
    // same and justification has no effect on the position.
    if (!m_width && !m_height) {
        placeRect(w, h);
        m_textRect = m_rect;
        return;
    }
    // A missing dimension is taken from the text: a width of 200 pixels alone, with a text of 80
    // by 20, gives a box of 200 by 20.
    const qint32 boxWidth = m_width ? sizePixels(m_width.get()) : w;
    const qint32 boxHeight = m_height ? sizePixels(m_height.get()) : h;
    placeRect(boxWidth, boxHeight);

    PixelRect text{0, 0, w, h};
    // Left and right keep one pixel from the edge. For a box at 100 that is 200 wide and a text 80
    // wide, left gives 101, right gives 100 + 200 - 80 - 1 = 219 and center gives 160.
    switch (m_hjustify) {
    case HorizontalLeft:
        text.left = m_rect.left + 1;
        break;
    case HorizontalRight:
        text.left = m_rect.left + m_rect.width - w - 1;
        break;
    default:
        text.left = m_rect.left + roundHalfUp((m_rect.width - w) / 2.0);
        break;
    }
    // Vertical justification has no one-pixel inset: a text 20 high in a box at 50 that is 100
    // high starts at 130 for bottom, 90 for center and 50 for top.
    switch (m_vjustify) {
    case VerticalBottom:
        text.top = m_rect.top + m_rect.height - h;
        break;
    case VerticalCenter:
        text.top = m_rect.top + roundHalfUp((m_rect.height - h) / 2.0);
        break;
    default:
        text.top = m_rect.top;
        break;
    }
    // Has to be set before the rectangles are united. A text 81 wide centred in a box 50 wide at
    // 100 starts at 100 + roundHalfUp(-15.5) = 85, so the stimulus then spans 85 to 166 and not
    // 100 to 150.
    m_textRect = text;
    // Text that overflows its area widens the stimulus.
    m_rect.unite(m_textRect);
}

bool Text::render()
{
    // These fields are reset before the early return below, so draw and drawString do not work
    // with the layout of an earlier item.
    m_hasLayoutRect = false;
    m_drawFlags = m_hjustify;
    const qint32 w = m_textRect.width;
    const qint32 h = m_textRect.height;
    // Coordinates inside the surface, which start at 0, 0 wherever the text lies on the screen.
    m_sourceRect = PixelRect{0, 0, w, h};
    m_surfaceWidth = w;
    m_surfaceHeight = h;
    ARFont* used = font();
    if (w < 1 || h < 1 || (used && used->height().value == 0.0))
        return true;
    // The layout rectangle and the justification flag go together: without both a width and a
    // height the display gets no rectangle, and the text is drawn left-justified in a surface of
    // its own size.
    if (hasAreaSettings())
        m_hasLayoutRect = true;
    else
        m_drawFlags = HorizontalLeft;
    GraphicsBase* display = GraphicsBase::current();
    if (!display)
        return false;
    // The old surface is given up before createTextSurface puts the new one into m_surface.
    releaseSurface();
    QRect storage;
    quint64 generation = 0;
    const bool made = display->createTextSurface(
        w, h, m_text, m_txcolor, m_txbgcolor, backgroundIsTransparent(), m_drawFlags, used,
        layoutRect(storage), isRightToLeft(), m_surface, &generation);
    m_surfaceGeneration = generation;
    return made;
}

bool Text::drawString(ColorSetting* color)
{
    GraphicsBase* display = GraphicsBase::current();
    // Without a surface there is nothing to recolour, which is a success as long as a display
    // exists.
    if (!display || !m_surface)
        return display != nullptr;
    // The colour is used for this rendering only and m_txcolor is not changed. That is why a later
    // call with null brings the normal colour back, and why a surface that draw has to rebuild
    // also comes back in the normal colour.
    ColorSetting& textColor = color ? *color : m_txcolor;
    QRect storage;
    quint64 generation = m_surfaceGeneration;
    if (!display->ensureTextSurface(m_surfaceWidth, m_surfaceHeight, m_text, textColor, m_txbgcolor,
                                    backgroundIsTransparent(), m_drawFlags, font(), layoutRect(storage),
                                    isRightToLeft(), m_surface, &generation))
        return false;
    m_surfaceGeneration = generation;
    // The earlier glyphs go first: a transparent background would otherwise keep them.
    const QRect whole = toQRect(m_sourceRect);
    if (!display->fillRect(m_surface, whole, m_txbgcolor))
        return false;
    return display->drawText(m_text, textColor, m_txbgcolor, backgroundIsTransparent(), m_drawFlags, font(),
                             whole, layoutRect(storage), isRightToLeft(), m_surface);
}

} // namespace arvella
