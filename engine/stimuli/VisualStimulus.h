#pragma once

#include "engine/expressions/ColorSetting.h"
#include "engine/stimuli/Stimulus.h"

#include <QRect>
#include <QtGlobal>

#include <memory>

namespace arvella {

class ExpressionSetting;
class GraphicsBase;
class GraphicsSurface;

// Base of the stimuli drawn on the screen (clock, html, picture, shape, text, video): a position
// with its alignment, an optional width and height, the off-screen surface that holds the
// prepared picture and the part of it that is drawn (sourceRect), the placement of that picture
// on the canvas (rect, in window pixels), erasing with a colour and the point test of mouse and
// touch responses. Everything is drawn through the current display (GraphicsBase::current).
//
// The surface exists from prepare to release. The position settings start at 0 pct and are taken
// from the defaults element when the stimulus is built, with its alignment.
class VisualStimulus : public Stimulus
{
public:
    VisualStimulus(const QString& name, const QString& baseText, ElementTypeCode type);
    VisualStimulus(Element* owner, const QString& text, int creationKind, ElementTypeCode type);
    ~VisualStimulus() override;

    // ---- PropertyBag
    // hposition and vposition (the evaluated setting), height and width (the evaluated setting; 0
    // without one), erasecolor (red + green * 256 + blue * 65536) and its channels; then the base.
    bool getProperty(Property& property, ExpressionValue& value) override;
    // Each of them writable; height and width made (constant 0 on their axis) when missing; an
    // erase colour write turns the default erase mode into erasing with the own colour.
    bool setProperty(Property& property, const ExpressionValue& value) override;
    void registerProperties() override;

    // ---- Element
    // The defaults' screen position (text and axis) and alignment.
    void applyDefaults() override;
    // /erase, /halign, /height, /hposition, /position, /size, /valign, /vposition and /width; the
    // rest to Stimulus.
    bool setAttribute(AttributeCommand& command) override;

    // ---- Stimulus
    // Unless prepared or skipped: no surface size, then the base's prepare. Subclasses then make
    // their surface and call layout and placeOnScreen.
    bool prepare() override;
    // The surface released and every size 0, unless skipped; then the base's release.
    void release() override;
    // True: drawing happens in draw.
    bool start() override;
    // No erase mode: nothing. Default: rect filled with the screen colour; own colour: with the
    // erase colour. A colour with alpha 0 fills nothing (true).
    bool erase() override;

    // ---- Placing
    // sourceRect the whole surface; rect placed at the display size. True.
    virtual bool layout();
    // rect in window coordinates (canvasToWindow), then clipped to the canvas with sourceRect
    // shrunk alike (clipToCanvas); false without a display or when the display refuses.
    virtual bool placeOnScreen();
    // rect for the size at the position: x and y the position settings in pixels; left x - w/2,
    // x - w or x by halign (center, right, left), top y - h, y - h/2 or y by valign (bottom,
    // center, top), halves truncated toward zero.
    void placeRect(qint32 width, qint32 height);
    // Own width and height settings become copies (text and axis) of the given ones, made when
    // missing; null leaves that side unchanged.
    void setSize(const ExpressionSetting* width, const ExpressionSetting* height);
    // Width and height constant 2 pct on their axes (the brush of a trial's /draw).
    void setDrawSize();
    // The position as constant pixels.
    void setPosition(qint32 x, qint32 y);

    // ---- State
    qint32 horizontalAlignment() const { return m_halign; }
    qint32 verticalAlignment() const { return m_valign; }
    ColorSetting& eraseColor() { return m_eraseColor; }
    ExpressionSetting* widthSetting() const { return m_width.get(); }
    ExpressionSetting* heightSetting() const { return m_height.get(); }
    GraphicsSurface* surface() const { return m_surface; }
    quint64 surfaceGeneration() const { return m_surfaceGeneration; }
    const PixelRect& sourceRect() const { return m_sourceRect; }
    qint32 surfaceWidth() const { return m_surfaceWidth; }
    qint32 surfaceHeight() const { return m_surfaceHeight; }
    qint32 displayWidth() const { return m_displayWidth; }
    qint32 displayHeight() const { return m_displayHeight; }

    // The colour's channels from a packed integer, red in the lowest byte. The fourth byte is the
    // alpha channel when the integer has one (above 0xFFFFFF); a 24-bit colour, as the colour
    // properties read, is opaque. Channel expressions are dropped.
    static void writePackedColor(ColorSetting& color, qint64 packed);
    // red + green * 256 + blue * 65536.
    static qint64 readPackedColor(ColorSetting& color);
    // The text colour properties of a stimulus that draws text (textcolor, textbgcolor and their
    // red, green and blue parts) read from or written to its two colours. False when code names
    // none of them; else true with the property's own answer in result.
    static bool readTextColorProperty(PropertyCode code, ColorSetting& text, ColorSetting& background,
                                      ExpressionValue& value, bool& result);
    static bool writeTextColorProperty(PropertyCode code, ColorSetting& text, ColorSetting& background,
                                       const ExpressionValue& value, bool& result);
    static QRect toQRect(const PixelRect& rect)
    {
        return QRect(rect.left, rect.top, rect.width, rect.height);
    }
    static PixelRect toPixelRect(const QRect& rect)
    {
        return PixelRect{rect.x(), rect.y(), rect.width(), rect.height()};
    }

protected:
    // The position setting in pixels on its axis.
    static qint32 positionPixels(ExpressionSetting& setting);
    // A size setting in pixels on its axis; 0 without one.
    static qint32 sizePixels(ExpressionSetting* setting);
    // Releases the surface (when any) and clears it with its generation.
    void releaseSurface();

    qint32 m_halign = 0;
    qint32 m_valign = 1;
    ColorSetting m_eraseColor;
    std::unique_ptr<ExpressionSetting> m_height;
    std::unique_ptr<ExpressionSetting> m_width;
    GraphicsSurface* m_surface = nullptr;
    quint64 m_surfaceGeneration = 0;
    PixelRect m_sourceRect{0, 0, 0, 0};
    qint32 m_surfaceWidth = 0;
    qint32 m_surfaceHeight = 0;
    qint32 m_displayWidth = 0;
    qint32 m_displayHeight = 0;

private:
    void initialize();
};

} // namespace arvella
