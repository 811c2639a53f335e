#include "engine/display/ARFont.h"

#include "engine/expressions/ExpressionSetting.h"
#include "engine/expressions/ExpressionValue.h"

#include <cstdlib>
#include <limits>

namespace arvella {

ARFont::ARFont(Element* owner) : ARFontBase(owner) {}

ARFont::ARFont(Element* owner, const ARFont& other)
    : ARFontBase(owner, other), m_quality(other.m_quality)
{
}

ARFont::~ARFont() = default;

void ARFont::setQuality(qint32 quality)
{
    m_quality = quality;
    setChanged(true);
}

const LogicalFont* ARFont::gdiFont()
{
    const ExpressionValue height(this->height());
    const qint32 pixels = extentToPixelsInRun(height, true, ARExtent::Px);

    if (isChanged() || pixels != m_pixelHeight) {
        m_gdiFont.reset();
        setChanged(false);
    }
    m_pixelHeight = pixels;

    if (!m_gdiFont) {
        auto font = std::make_unique<LogicalFont>();
        // A character height: +16pt and -16pt give the same font. The most negative pixel count
        // has no positive counterpart; it is far beyond any screen anyway.
        font->height = pixels == std::numeric_limits<qint32>::min() ? pixels : -std::abs(pixels);
        font->face = face();
        font->charset = charset();
        font->italic = italic();
        font->strikeout = strikeout();
        font->underline = underline();
        font->weight = weight();
        font->pitchAndFamily = pitchAndFamily();
        font->quality = m_quality;
        m_gdiFont = std::move(font);
    }
    return m_gdiFont.get();
}

} // namespace arvella
