/*
 * Draws a filled circle, rectangle or triangle and tells whether a point lies in it. Attributes
 * and properties set the colour and kind, and build supplies the single item that the constant
 * selector from applyDefaults points to. At prepare, render makes a surface of the shape's size,
 * then layout and placeOnScreen position it; placeOnScreen also saves the unclipped box in window
 * pixels. From then on draw copies the surface, renewing it if needed, while contains works from
 * the saved box and the kind alone, without looking at pixels.
 */
#include "engine/stimuli/Shape.h"

#include "engine/attributes/KeywordAttributes.h"
#include "engine/display/GraphicsBase.h"
#include "engine/language/KeywordCodes.h"
#include "engine/language/KeywordTables.h"
#include "engine/model/AttributeCommand.h"
#include "engine/model/Property.h"
#include "engine/selection/Selector.h"

#include <cmath>
#include <exception>

namespace arvella {

namespace {

const QLatin1String UnableToParse{"Unable to parse command."};
const QLatin1String MandatoryAttribute{"Mandatory attribute is not defined."};

// Halves away from zero.
qint64 roundHalfAway(double value)
{
    // A width of 5 gives 2.5 and so a radius of 3, where integer division would give 2.
    return qint64(std::round(value));
}

} // namespace

// The colour starts as a new colour does: opaque black.
Shape::Shape(const QString& name) : VisualStimulus(name, QString(), element::shape), m_color(this) {}

Shape::Shape(Element* owner, const QString& text, int creationKind)
    : VisualStimulus(owner, text, creationKind, element::shape), m_color(this)
{
}

Shape::~Shape() = default;

// ---- PropertyBag -------------------------------------------------------------------------------

void Shape::registerProperties()
{
    VisualStimulus::registerProperties();
    // The same four codes are handled in getProperty and setProperty, so the three places have to
    // change together.
    static constexpr PropertyCode Properties[] = {
        prop::color,
        prop::colorred,
        prop::colorgreen,
        prop::colorblue,
    };
    for (const PropertyCode code : Properties)
        addProperty(code, false, -1, -1);
}

bool Shape::getProperty(Property& property, ExpressionValue& value)
{
    switch (property.code()) {
    case prop::color:
        // Packs the channels into one number: red 255, green 128 and blue 0 give 255 + 128 * 256 =
        // 33023.
        value.setInt64(readPackedColor(m_color));
        return true;
    case prop::colorred:
        return m_color.red(value);
    case prop::colorgreen:
        return m_color.green(value);
    case prop::colorblue:
        return m_color.blue(value);
    default:
        return VisualStimulus::getProperty(property, value);
    }
}

bool Shape::setProperty(Property& property, const ExpressionValue& value)
{
    switch (property.code()) {
    case prop::color:
        writePackedColor(m_color, value.toInteger());
        return true;
    case prop::colorred:
        return m_color.setRed(value);
    case prop::colorgreen:
        return m_color.setGreen(value);
    case prop::colorblue:
        return m_color.setBlue(value);
    default:
        return VisualStimulus::setProperty(property, value);
    }
}

// ---- Element -----------------------------------------------------------------------------------

void Shape::applyDefaults()
{
    // The base's defaults come first so that the constant set after them is the one that stands.
    VisualStimulus::applyDefaults();
    // The shape always shows its one item.
    itemSelection()->setConstant(ExpressionValue(qint64(1)));
}

void Shape::build()
{
    // The constant selector needs an item 1 to point to, so the name goes in before the base
    // builds. The test for an empty list keeps a repeated build from adding a second item.
    if (itemCount() == 0)
        appendItemText(name());
    VisualStimulus::build();
}

bool Shape::setAttribute(AttributeCommand& command)
{
    const AttributeCode code = command.code;
    const QString& text = command.value;
    // -2 marks an attribute not handled here, which goes to the base class after the switch.
    // Otherwise 0 or more is success and a negative result is failure.
    int result = -2;
    try {
        // A negative code has no keyword to look up.
        if (code >= 0)
            setCurrentAttribute(attributeKeyword(code));
        switch (code) {
        case attr::color:
            result = parseColorInto(text, m_color);
            break;
        // A result of 0 reports success and keeps these two from the base class, so the single
        // item and its constant selector stay as they are.
        case attr::items:
        case attr::select:
            // The shape's item is its own name.
            result = 0;
            break;
        case attr::shape: {
            ScalarAttributeValue kind;
            result = parseScalarAttribute(code, text, kind);
            // The kind changes only on a successful parse with a usable code; otherwise the
            // earlier kind stays, a rectangle at first.
            if (result >= 0 && kind.integer >= 0)
                m_shapeKind = kind.integer;
            break;
        }
        default:
            break;
        }
    } catch (const std::exception&) {
        reportError(UnableToParse);
        return false;
    }
    if (result == -2)
        return VisualStimulus::setAttribute(command);
    return result >= 0;
}

void Shape::validate()
{
    VisualStimulus::validate();
    if (!m_width || !m_height) {
        // Points the error at size rather than at whichever attribute was handled last.
        setCurrentAttribute(QStringLiteral("size"));
        reportError(MandatoryAttribute);
    }
}

// ---- Stimulus ----------------------------------------------------------------------------------

bool Shape::prepare()
{
    if (isPrepared() || isSkipped())
        return true;
    if (!VisualStimulus::prepare())
        return false;
    // render has to come first, as it sets the sizes that placing depends on. The call to
    // placeOnScreen is to the override below, which records the outline for contains.
    return render() && layout() && placeOnScreen();
}

bool Shape::draw()
{
    // A shape with no width or height has no surface, and that is not an error. A missing display
    // or a surface that cannot be renewed is one here, whereas a picture lets both pass.
    if (isSkipped() || !m_surface)
        return true;
    GraphicsBase* display = GraphicsBase::current();
    if (!display)
        return false;
    quint64 generation = m_surfaceGeneration;
    // Size, kind and colour must match what render passed, so that a renewed surface looks the
    // same. The new generation is stored only on success.
    if (!display->ensureShapeSurface(m_surfaceWidth, m_surfaceHeight, m_shapeKind, m_color, m_surface,
                                     &generation))
        return false;
    m_surfaceGeneration = generation;
    return display->drawSurface(toQRect(m_rect), m_surface, toQRect(m_sourceRect), 0, nullptr);
}

bool Shape::render()
{
    const qint32 w = sizePixels(m_width.get());
    const qint32 h = sizePixels(m_height.get());
    // Display and surface sizes are equal, so unlike an enlarged picture a shape is made at the
    // size it is shown. They are set before the early return, so they are up to date even when no
    // surface is made.
    m_displayWidth = m_surfaceWidth = w;
    m_displayHeight = m_surfaceHeight = h;
    if (w < 1 || h < 1)
        return true;
    GraphicsBase* display = GraphicsBase::current();
    if (!display)
        return false;
    releaseSurface();
    quint64 generation = 0;
    if (!display->createShapeSurface(w, h, m_shapeKind, m_color, m_surface, &generation)) {
        // Leaves draw with nothing to copy after a failure.
        m_surface = nullptr;
        return false;
    }
    m_surfaceGeneration = generation;
    return true;
}

// ---- Placing and the point test ----------------------------------------------------------------

bool Shape::placeOnScreen()
{
    // Must run before the base call, which clips m_rect to the canvas. A shape 100 wide with 40
    // pixels off the left edge keeps an outline 100 wide, while its rect shrinks to 60. Without a
    // display the earlier outline stays.
    if (GraphicsBase* display = GraphicsBase::current()) {
        QRect whole = toQRect(m_rect);
        display->canvasToWindow(whole);
        m_outline = toPixelRect(whole);
    }
    return VisualStimulus::placeOnScreen();
}

bool Shape::contains(qint32 x, qint32 y) const
{
    const PixelRect& box = m_outline;
    // Widened to 64 bits so that the sums and the squares below do not overflow 32 bits.
    const qint64 left = box.left;
    const qint64 top = box.top;
    const qint64 width = box.width;
    const qint64 height = box.height;
    switch (m_shapeKind) {
    case ShapeCircle: {
        const qint64 rx = roundHalfAway(width / 2.0);
        const qint64 ry = roundHalfAway(height / 2.0);
        // Guards the divisions below. A side of 1 still gives a radius of 1, so only an empty box
        // stops here.
        if (rx <= 0 || ry <= 0)
            return false;
        const qint64 dx = x - (left + rx);
        const qint64 dy = y - (top + ry);
        // For a box at (100, 100) of 50 x 30 the centre is (125, 115) and the radii are 25 and 15.
        // The point (150, 115) gives 625 / 625 + 0 = 1 and counts as inside, though a rectangle of
        // that box ends at x = 149.
        return double(dx * dx) / double(rx * rx) + double(dy * dy) / double(ry * ry) <= 1.0;
    }
    case ShapeTriangle: {
        // Signed areas of the point against each edge, over the triangle's doubled area: the
        // point's barycentric weights, all at least 0 inside and on the edges.
        const double ax = double(roundHalfAway((2.0 * left + width) / 2.0));
        const double ay = double(top);
        const double bx = double(left);
        const double by = double(top + height);
        const double cx = double(left + width);
        const double cy = double(top + height);
        // Comes to -(width * height), so it is zero just when a side is zero, and the test avoids
        // dividing by it. Its sign is negative for a normal box; dividing by it turns the weights
        // positive inside.
        const double area = (bx - ax) * (cy - ay) - (cx - ax) * (by - ay);
        if (area == 0.0)
            return false;
        const double px = x;
        const double py = y;
        const double wa = ((bx - px) * (cy - py) - (cx - px) * (by - py)) / area;
        const double wb = ((cx - px) * (ay - py) - (ax - px) * (cy - py)) / area;
        const double wc = ((ax - px) * (by - py) - (bx - px) * (ay - py)) / area;
        // In a 100 x 100 box at (0, 0), the point (50, 50) has weights 0.5, 0.25 and 0.25 and is
        // inside. The point (10, 10) has 0.9, 0.45 and -0.35 and is outside, past the left edge.
        // The weights add up to 1.
        return wa >= 0.0 && wb >= 0.0 && wc >= 0.0;
    }
    default:
        // The rectangle, and any kind without a case of its own. The right and bottom edges are
        // excluded: left 100 and width 50 take x from 100 to 149, so two shapes side by side never
        // both claim a point.
        return x >= left && x < left + width && y >= top && y < top + height;
    }
}

} // namespace arvella
