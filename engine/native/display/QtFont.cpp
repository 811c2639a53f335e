/*
 * Builds a QFont from a LogicalFont: face and absolute height first, then weight, slant and lines,
 * and last a style hint and strategy read from the packed pitch-and-family and quality values. The
 * ARFont overload passes its platform description through the same conversion, so equal
 * descriptions give equal fonts.
 */
#include "engine/native/display/QtFont.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace arvella {

namespace {

constexpr int LightestWeight = 1;
constexpr int HeaviestWeight = 950;

QFont::StyleHint styleHintOf(qint32 pitchAndFamily)
{
    switch (pitchAndFamily & fontpitch::FamilyMask) {
    case fontpitch::Roman:
        return QFont::Serif;
    case fontpitch::Swiss:
        return QFont::SansSerif;
    case fontpitch::Modern:
        return QFont::Monospace;
    case fontpitch::Script:
        return QFont::Cursive;
    case fontpitch::Decorative:
        return QFont::Decorative;
    default:
        return QFont::AnyStyle;
    }
}

QFont::StyleStrategy strategyOf(qint32 quality)
{
    switch (quality) {
    case fontquality::NonAntialiased:
        return QFont::NoAntialias;
    case fontquality::Antialiased:
    case fontquality::ClearType:
        return QFont::PreferAntialias;
    default:
        return QFont::PreferDefault;
    }
}

} // namespace

QFont toQFont(const LogicalFont& font)
{
    QFont result(font.face);
    // The most negative height has no positive counterpart; such a size is meaningless anyway.
    const qint64 pixels = std::llabs(qint64(font.height));
    // A height of 0 sets no size and leaves the toolkit's default, since QFont refuses pixel sizes
    // of 0 or less. The cap matters for -2147483648, whose absolute value is one more than an int
    // holds.
    if (pixels > 0)
        result.setPixelSize(int(std::min<qint64>(pixels, std::numeric_limits<int>::max())));
    // 0 and below become the normal weight; 1200 becomes 950, and 400 stays 400.
    const qint32 weight = font.weight <= 0 ? ARFontBase::NormalWeight
                                           : std::clamp(font.weight, LightestWeight, HeaviestWeight);
    result.setWeight(QFont::Weight(weight));
    result.setItalic(font.italic);
    result.setUnderline(font.underline);
    result.setStrikeOut(font.strikeout);
    result.setStyleHint(styleHintOf(font.pitchAndFamily), strategyOf(font.quality));
    // Pitch and family are packed in one value and masked apart, so a fixed pitch can go with any
    // family hint.
    if ((font.pitchAndFamily & fontpitch::PitchMask) == fontpitch::Fixed)
        result.setFixedPitch(true);
    return result;
}

QFont toQFont(ARFont& font)
{
    return toQFont(*font.gdiFont());
}

} // namespace arvella
