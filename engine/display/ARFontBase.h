#pragma once

#include "engine/expressions/ARExtent.h"

#include <QString>
#include <QtGlobal>

#include <memory>

namespace arvella {

class Element;
class ExpressionSetting;
class ExpressionValue;

// A font as the script describes it: face, height (a length in any unit, or an expression that
// gives one when the font is used), weight, italic, underline, strikeout, character set, pitch and
// family. Weights, character sets and pitch-and-family values are the classic Windows font
// numbers that scripts write (400 normal, 700 bold; see ARFont for what the drawing side does with
// them). Every setter marks the font changed, so that whoever made a platform font from it makes
// it again.
class ARFontBase
{
public:
    static constexpr qint32 NormalWeight = 400;
    static constexpr qint32 BoldWeight = 700;

    // "Arial", -16pt, weight 400, everything else off or 0, no bound height, not changed. The owner
    // (may be null) owns the expression-bound height and receives its messages.
    explicit ARFontBase(Element* owner);
    // Copies face, height, italic, weight, character set, pitch and family, underline and
    // strikeout; a bound height becomes a new setting of the new owner (no axis). Not changed.
    ARFontBase(Element* owner, const ARFontBase& other);
    ARFontBase(const ARFontBase&) = delete;
    ARFontBase& operator=(const ARFontBase&) = delete;
    virtual ~ARFontBase();

    // ---- Height
    // The bound height evaluated now and read as an extent when one is bound (a failed evaluation
    // is reported by the setting and gives what it left), else the stored height.
    ARExtent height();
    // Binds the height to the value: the bound setting takes it as its constant, or a new one is
    // made from it. Marks the font changed. True.
    bool setHeight(const ExpressionValue& value);
    // A fixed height; it replaces a bound height, which would otherwise hide it.
    void setFixedHeight(const ARExtent& height);
    // Binds the height to an expression text (a new setting of the owner, no axis or unit).
    void bindHeight(const QString& expressionText);
    // The stored height, whether or not a bound height hides it.
    const ARExtent& storedHeight() const { return m_height; }
    // The bound height; null when the stored height counts.
    ExpressionSetting* heightSetting() const { return m_heightSetting.get(); }

    // ---- Description; each setter marks the font changed.
    const QString& face() const { return m_face; }
    void setFace(const QString& face);
    qint32 weight() const { return m_weight; }
    void setWeight(qint32 weight);
    bool italic() const { return m_italic != 0; }
    void setItalic(bool italic);
    bool underline() const { return m_underline != 0; }
    void setUnderline(bool underline);
    bool strikeout() const { return m_strikeout != 0; }
    void setStrikeout(bool strikeout);
    qint32 charset() const { return m_charset; }
    void setCharset(qint32 charset);
    qint32 pitchAndFamily() const { return m_pitchAndFamily; }
    void setPitchAndFamily(qint32 pitchAndFamily);

    // Set by every change since the platform font was last made.
    bool isChanged() const { return m_changed != 0; }
    void setChanged(bool changed) { m_changed = changed ? 1 : 0; }

    Element* owner() const { return m_owner; }

private:
    Element* m_owner = nullptr;
    ARExtent m_height{-16.0, ARExtent::Pt};
    std::unique_ptr<ExpressionSetting> m_heightSetting;
    QString m_face = QStringLiteral("Arial");
    quint8 m_italic = 0;
    qint32 m_weight = NormalWeight;
    qint32 m_charset = 0;
    qint32 m_pitchAndFamily = 0;
    quint8 m_underline = 0;
    quint8 m_strikeout = 0;
    quint8 m_changed = 0;
};

} // namespace arvella
