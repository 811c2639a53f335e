#pragma once

#include "engine/expressions/ExpressionValue.h"

#include <QString>
#include <QtGlobal>

#include <array>
#include <memory>

namespace arvella {

class Element;
class ExpressionSetting;

// A colour attribute: four channels (red, green, blue, alpha), each a constant byte or an
// ExpressionSetting evaluated whenever the colour is used, with the packings that the renderer
// and the window code need. A new colour is opaque black without channel settings.
class ColorSetting
{
public:
    enum Channel : int
    {
        Red = 0,
        Green = 1,
        Blue = 2,
        Alpha = 3,
    };
    static constexpr int ChannelCount = 4;

    // Four floats from 0 to 1, as the renderer takes them.
    struct RenderColor
    {
        float red = 0.0f;
        float green = 0.0f;
        float blue = 0.0f;
        float alpha = 0.0f;
    };

    explicit ColorSetting(Element* owner = nullptr);
    ~ColorSetting();
    ColorSetting(const ColorSetting&) = delete;
    ColorSetting& operator=(const ColorSetting&) = delete;

    // ---- Packings; a channel with a setting evaluates it now (whether or not that succeeds) and
    // takes the low 8 bits of its toInteger (256 gives 0, -1 gives 255).
    // alpha << 24 | blue << 16 | green << 8 | red: the layout of the colour-name table.
    quint32 toColorRef();
    // alpha << 24 | red << 16 | green << 8 | blue.
    quint32 toRgb();
    // blue << 16 | green << 8 | red, without alpha.
    quint32 toWindowsColor();
    RenderColor toRenderColor();
    // The alpha channel is 0.
    bool isTransparent();
    // The byte of one channel, as the packings take it.
    quint8 channelByte(Channel channel);

    // ---- Script access to the colour channels (alpha has none). A getter evaluates the channel's
    // setting into value and answers its result, or gives the constant as an integer and true.
    bool red(ExpressionValue& value);
    bool green(ExpressionValue& value);
    bool blue(ExpressionValue& value);
    // A channel with a setting gives it the value as its constant (ExpressionSetting::setValue);
    // without one a new setting of the colour's owner is made from the value. True.
    bool setRed(const ExpressionValue& value);
    bool setGreen(const ExpressionValue& value);
    bool setBlue(const ExpressionValue& value);

    // ---- Channels, for the colour parsers
    quint8 constant(Channel channel) const { return m_constants[channel]; }
    void setConstant(Channel channel, quint8 byte) { m_constants[channel] = byte; }
    // The four constants from a packed colour-name value (alpha, blue, green, red from the high
    // byte down); channel settings are left alone.
    void setConstantsFromColorRef(quint32 packed);
    // The channel's setting; null when the channel is a constant.
    ExpressionSetting* channelSetting(Channel channel) const { return m_channels[channel].get(); }
    // Replaces the channel's setting (null makes the channel a constant again).
    void setChannelSetting(Channel channel, std::unique_ptr<ExpressionSetting> setting);

    Element* owner() const { return m_owner; }
    void setOwner(Element* owner) { m_owner = owner; }

private:
    bool channelValue(Channel channel, ExpressionValue& value);
    bool setChannelValue(Channel channel, const ExpressionValue& value);

    std::array<std::unique_ptr<ExpressionSetting>, ChannelCount> m_channels;
    std::array<quint8, ChannelCount> m_constants{0, 0, 0, 255};
    Element* m_owner = nullptr;
};

// The target takes the source's four constants and a copy (for the target's owner) of each channel
// setting the source has; the target's other channels become constants. The target keeps its
// owner.
void copyColorSetting(ColorSetting& target, const ColorSetting& source);

// Sets the colour from a packed blue << 16 | green << 8 | red value (what the colour properties
// read): the three channels become those constants, and the colour is opaque whatever the value's
// top byte holds.
void setOpaqueWindowsColor(ColorSetting& color, qint64 packed);

// ---- Colour names ----------------------------------------------------------------------------
// The colour keywords that attributes and expressions accept: the CSS colour keywords and
// "transparent", sorted for lookupKeyword, with values of this system's own for a few names
// (gray and grey are D3D3D3, green is 00FF00, orangered is the same as orange, and others).
inline constexpr int ColorNameCount = 148;
extern const char* const ColorNameKeywords[ColorNameCount];
// Packed as alpha << 24 | blue << 16 | green << 8 | red, indexed like the keywords.
extern const quint32 ColorNameValues[ColorNameCount];
// The packed value of a colour name (any case); false and packed unchanged when there is none.
bool lookupColorName(const QString& name, quint32& packed);

} // namespace arvella
