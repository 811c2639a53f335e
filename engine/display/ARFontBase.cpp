/*
 * Keeps a font description whose height has two sources: a stored extent and an optional
 * expression setting that hides it. The height is read from the setting when there is one,
 * evaluated at the moment of the call, and dropping the setting makes the stored extent count
 * again. The setters raise one shared changed flag even when the new value equals the old, and it
 * stays raised until setChanged(false) is called.
 */
#include "engine/display/ARFontBase.h"

#include "engine/expressions/ExpressionSetting.h"
#include "engine/expressions/ExpressionValue.h"

namespace arvella {

ARFontBase::ARFontBase(Element* owner) : m_owner(owner) {}

ARFontBase::ARFontBase(Element* owner, const ARFontBase& other)
    : m_owner(owner),
      m_height(other.m_height),
      m_face(other.m_face),
      m_italic(other.m_italic),
      m_weight(other.m_weight),
      m_charset(other.m_charset),
      m_pitchAndFamily(other.m_pitchAndFamily),
      m_underline(other.m_underline),
      m_strikeout(other.m_strikeout)
{
    if (other.m_heightSetting) {
        m_heightSetting = std::make_unique<ExpressionSetting>(owner, *other.m_heightSetting);
        m_heightSetting->setAxis(ExpressionSetting::NoAxis);
    }
}

// Defined here because ExpressionSetting is a complete type in this file; the header only
// forward-declares it, and the unique_ptr could not delete it there.
ARFontBase::~ARFontBase() = default;

ARExtent ARFontBase::height()
{
    if (!m_heightSetting)
        return m_height;
    // Evaluated afresh at every use, so a height that follows values or counters changes with them.
    ExpressionValue& value = m_heightSetting->value();
    m_heightSetting->evaluate(value);
    return value.toExtent();
}

bool ARFontBase::setHeight(const ExpressionValue& value)
{
    // A setting that is already bound is kept and given the value, so a pointer taken from
    // heightSetting() stays valid. bindHeight() and setFixedHeight() destroy the old setting
    // instead.
    if (m_heightSetting)
        m_heightSetting->setValue(value);
    else
        m_heightSetting = std::make_unique<ExpressionSetting>(m_owner, value);
    m_changed = 1;
    return true;
}

void ARFontBase::setFixedHeight(const ARExtent& height)
{
    m_height = height;
    m_heightSetting.reset();
    m_changed = 1;
}

void ARFontBase::bindHeight(const QString& expressionText)
{
    m_heightSetting = std::make_unique<ExpressionSetting>(m_owner, expressionText,
                                                          ExpressionSetting::NoAxis, ARExtent::NoUnit);
    m_changed = 1;
}

void ARFontBase::setFace(const QString& face)
{
    m_face = face;
    m_changed = 1;
}

void ARFontBase::setWeight(qint32 weight)
{
    m_weight = weight;
    m_changed = 1;
}

void ARFontBase::setItalic(bool italic)
{
    m_italic = italic ? 1 : 0;
    m_changed = 1;
}

void ARFontBase::setUnderline(bool underline)
{
    m_underline = underline ? 1 : 0;
    m_changed = 1;
}

void ARFontBase::setStrikeout(bool strikeout)
{
    m_strikeout = strikeout ? 1 : 0;
    m_changed = 1;
}

void ARFontBase::setCharset(qint32 charset)
{
    m_charset = charset;
    m_changed = 1;
}

void ARFontBase::setPitchAndFamily(qint32 pitchAndFamily)
{
    m_pitchAndFamily = pitchAndFamily;
    m_changed = 1;
}

} // namespace arvella
