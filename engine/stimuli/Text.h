#pragma once

#include "engine/expressions/ColorSetting.h"
#include "engine/stimuli/VisualStimulus.h"

#include <QString>
#include <QtGlobal>

#include <memory>

namespace arvella {

class ARFont;

// The <text> element: a visual stimulus whose items are texts. At prepare it takes the current
// item with its embedded expressions expanded, measures it with the display, places it and
// renders it once into an off-screen surface; on every frame it fills its background (unless the
// background is transparent) and copies that surface to the screen.
//
// Its look: a font (its own, else the defaults element's), a text colour, a background colour (a
// fourth channel of 0 is transparent: nothing is filled, the glyphs are drawn over the screen),
// an optional area (/area, /size, /width and /height) that makes the text wrap at its width, and
// the text's justification inside that area (hjustify: center, left, right; vjustify: bottom,
// center, top). An empty item has the size of the text "0" and shows nothing.
//
// rect is the whole stimulus (the area, widened by text that overflows it); textRect is where the
// text itself lies. Both are in window pixels once placed; text is not clipped to the canvas.
class Text : public VisualStimulus
{
public:
    explicit Text(const QString& name);
    Text(Element* owner, const QString& text, int creationKind);
    ~Text() override;

    // ---- PropertyBag
    // fontheight (an extent), textcolor and textbgcolor (red + green * 256 + blue * 65536) and
    // their red, green and blue channels; then the visual stimulus's.
    bool getProperty(Property& property, ExpressionValue& value) override;
    // fontheight gives the text a font of its own (when it has none) with that height and lays a
    // prepared text out again at once (its surface keeps the earlier rendering until the next
    // prepare). The colours as the erase colour is written.
    bool setProperty(Property& property, const ExpressionValue& value) override;
    void registerProperties() override;

    // ---- Element
    // The visual stimulus's, then the defaults' text and background colours.
    void applyDefaults() override;
    // /area, /color, /txcolor, /font, /fontstyle, /fontquality, /hjustify, /italic, /txbgcolor and
    // /vjustify; the rest to the visual stimulus.
    bool setAttribute(AttributeCommand& command) override;

    // ---- Stimulus
    // Unless prepared or skipped: the base's prepare, the current item taken, then layout,
    // placeOnScreen and render.
    bool prepare() override;
    // The background filled (unless transparent), the surface made again when a lost display
    // discarded it, and copied to textRect.
    bool draw() override;

    // ---- VisualStimulus
    // measure, then arrange when measuring succeeded.
    bool layout() override;
    // rect and textRect into window coordinates; true (no clipping).
    bool placeOnScreen() override;

    // textRect = (0, 0, measured size) of the text on show ("0" when it is empty), wrapped at the
    // area's width when both width and height are set.
    bool measure();
    // Places the area (or the text's own size) by position and alignment and the text inside it
    // by justification; text overflowing the area widens rect.
    void arrange();
    // Renders the text into a new surface of textRect's size. Nothing to render (no size, or a
    // font height of 0): true without a surface.
    bool render();
    // Renders the current text into the stimulus's surface again in color (the text colour when
    // null): what response feedback shows in another colour and then restores.
    bool drawString(ColorSetting* color = nullptr);

    // ---- State
    // The font used: the text's own, else the defaults', else null.
    ARFont* font() const;
    ARFont* ownFont() const { return m_font.get(); }
    const QString& text() const { return m_text; }
    const PixelRect& textRect() const { return m_textRect; }
    ColorSetting& textColor() { return m_txcolor; }
    ColorSetting& textBackgroundColor() { return m_txbgcolor; }
    qint32 horizontalJustification() const { return m_hjustify; }
    qint32 verticalJustification() const { return m_vjustify; }
    qint32 fontQuality() const { return m_fontQuality; }

private:
    void initialize();
    // The text's own font, made with the built-in defaults when missing.
    ARFont& ensureOwnFont();
    // Both a width and a height setting: the text wraps in that area.
    bool hasAreaSettings() const { return m_width && m_height; }
    bool isRightToLeft() const;
    // The text rectangle argument of the display's text calls: sourceRect with an area, else none.
    const QRect* layoutRect(QRect& storage) const;
    bool backgroundIsTransparent() { return m_txbgcolor.channelByte(ColorSetting::Alpha) == 0; }

    PixelRect m_textRect{0, 0, 0, 0};
    ColorSetting m_txbgcolor;
    ColorSetting m_txcolor;
    std::unique_ptr<ARFont> m_font;
    qint32 m_hjustify = 0;
    qint32 m_vjustify = 2;
    bool m_hasLayoutRect = false;
    qint32 m_drawFlags = 0;
    bool m_italic = false;
    qint32 m_fontQuality = 0;
    QString m_text;
};

} // namespace arvella
