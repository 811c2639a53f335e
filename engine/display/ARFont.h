#pragma once

#include "engine/display/ARFontBase.h"

#include <QString>
#include <QtGlobal>

#include <memory>

namespace arvella {

// Output qualities of a font as scripts number them (the classic Windows values).
namespace fontquality {
inline constexpr qint32 Default = 0;
inline constexpr qint32 Draft = 1;
inline constexpr qint32 Proof = 2;
inline constexpr qint32 NonAntialiased = 3;
inline constexpr qint32 Antialiased = 4;
inline constexpr qint32 ClearType = 5;
} // namespace fontquality

// Pitch and family as scripts number them (the classic Windows values): the pitch in the low two
// bits, the family in the high nibble.
namespace fontpitch {
inline constexpr qint32 PitchMask = 0x03;
inline constexpr qint32 Default = 0x00;
inline constexpr qint32 Fixed = 0x01;
inline constexpr qint32 Variable = 0x02;
inline constexpr qint32 FamilyMask = 0xF0;
inline constexpr qint32 DontCare = 0x00;
inline constexpr qint32 Roman = 0x10;
inline constexpr qint32 Swiss = 0x20;
inline constexpr qint32 Modern = 0x30;
inline constexpr qint32 Script = 0x40;
inline constexpr qint32 Decorative = 0x50;
} // namespace fontpitch

// The platform font a font description resolves to for the run window's controls: everything in
// pixels, ready for the toolkit (engine/native makes a QFont of it). A negative height asks for
// that character height, as the classic Windows fonts do.
struct LogicalFont
{
    qint32 height = 0;
    QString face;
    qint32 charset = 0;
    bool italic = false;
    bool strikeout = false;
    bool underline = false;
    qint32 weight = ARFontBase::NormalWeight;
    qint32 pitchAndFamily = 0;
    qint32 quality = fontquality::Default;
};

// The font of a stimulus, a survey element or the defaults, with the platform font made from it
// on first use and made again after the height in pixels or any part of the description changed.
class ARFont : public ARFontBase
{
public:
    explicit ARFont(Element* owner);
    // The description of other for a new owner (see ARFontBase), and its quality; no platform
    // font yet.
    ARFont(Element* owner, const ARFont& other);
    ~ARFont() override;

    // The platform font for the current height: the height converted to pixels along the vertical
    // axis by the display (a height without unit counts as px; without a display every height
    // counts as px), made again when the description changed or the pixel count moved. Never null.
    const LogicalFont* gdiFont();

    qint32 quality() const { return m_quality; }
    // Marks the font changed.
    void setQuality(qint32 quality);
    // The pixel height the platform font was last made for.
    qint32 pixelHeight() const { return m_pixelHeight; }

private:
    std::unique_ptr<LogicalFont> m_gdiFont;
    qint32 m_quality = fontquality::Default;
    qint32 m_pixelHeight = 0;
};

} // namespace arvella
