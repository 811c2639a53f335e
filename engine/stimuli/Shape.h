#pragma once

#include "engine/expressions/ColorSetting.h"
#include "engine/stimuli/VisualStimulus.h"

#include <QString>
#include <QtGlobal>

namespace arvella {

// The <shape> element: a filled circle (an ellipse filling its box), rectangle or triangle (apex
// at the top centre, base along the bottom) of a given size (/size, or /width and /height, both
// required) and colour (/color, opaque black by default).
//
// A shape has no items of its own making: its single item is its own name, which it always shows
// (/items and /select are accepted and change nothing). A trial's /draw = true makes one named
// "draw" as the brush that mouse drawing paints with.
//
// Mouse and touch responses ask contains, which follows the outline of the whole shape: a shape
// partly off the canvas is tested against its full box (outline), not against the part the
// canvas shows (rect).
class Shape : public VisualStimulus
{
public:
    explicit Shape(const QString& name);
    Shape(Element* owner, const QString& text, int creationKind);
    ~Shape() override;

    // ---- PropertyBag
    // color (red + green * 256 + blue * 65536) and its red, green and blue channels; then the
    // visual stimulus's.
    bool getProperty(Property& property, ExpressionValue& value) override;
    // The colour written as the erase colour is.
    bool setProperty(Property& property, const ExpressionValue& value) override;
    void registerProperties() override;

    // ---- Element
    // The visual stimulus's; then the item selector always yields item 1.
    void applyDefaults() override;
    // The item list holding the shape's own name, then the element's build.
    void build() override;
    // /color and /shape (circle, rectangle, triangle); /items and /select accepted and ignored;
    // the rest to the visual stimulus.
    bool setAttribute(AttributeCommand& command) override;
    // Without a width or a height: "Mandatory attribute is not defined." for the attribute size.
    void validate() override;

    // ---- Stimulus
    // Unless prepared or skipped: the base's prepare, then render, layout and placeOnScreen.
    bool prepare() override;
    // The surface (made again when a lost display discarded it) copied to rect.
    bool draw() override;

    // ---- VisualStimulus
    // Keeps the whole box in window coordinates as the outline, then places and clips rect.
    bool placeOnScreen() override;
    // Whether the window point lies in the shape's outline. Circle: inside or on the ellipse of
    // radii width / 2 and height / 2 (rounded half away from zero) about the box's centre.
    // Triangle: inside or on the triangle of apex (left + width / 2, top) and base corners (left,
    // bottom) and (right, bottom). Rectangle: inside the half-open box.
    bool contains(qint32 x, qint32 y) const override;

    // ---- The shape's own
    // A surface of the size holding the filled shape. No width or height: true without a surface.
    bool render();

    // ---- State
    ColorSetting& color() { return m_color; }
    // One of the ShapeKind codes: 0 circle, 1 rectangle, 2 triangle.
    qint32 shapeKind() const { return m_shapeKind; }
    // The box of the whole shape in window pixels, as placed (before the canvas clips rect).
    const PixelRect& outline() const { return m_outline; }

private:
    ColorSetting m_color;
    qint32 m_shapeKind = 1;
    PixelRect m_outline{0, 0, 0, 0};
};

} // namespace arvella
