/*
 * Holds a colour as four channels, each a constant byte or an expression that takes precedence
 * while it exists, and converts them to packed integers and floats. The conversions read through
 * channelByte, which evaluates the expression at that moment, so one object can give different
 * colours on successive calls. The per-colour accessors skip the reduction to a byte and pass
 * whole values. Colour names are looked up separately, with results in the layout
 * setConstantsFromColorRef unpacks. The free functions at the end set constants and expressions
 * together, so no old expression hides a new constant.
 */
#include "engine/expressions/ColorSetting.h"

#include "engine/expressions/ExpressionSetting.h"
#include "engine/language/KeywordLookup.h"

namespace arvella {

namespace {

// Swaps red and blue of an RRGGBB number and puts alpha on top; green is already in its place.
// packColor(0xFFA500, 0xFF) moves FF to the low byte, keeps A5 and puts 00 in the third byte,
// giving 0xFF00A5FF.
constexpr quint32 packColor(quint32 rgb, quint32 alpha)
{
    // alpha, blue, green, red from the high byte down
    return (alpha << 24) | ((rgb & 0xFFu) << 16) | (rgb & 0xFF00u) | ((rgb >> 16) & 0xFFu);
}

// Wraps instead of clamping: 300 becomes 44, 256 becomes 0 and -1 becomes 255. Going through the
// unsigned type makes the result for negative numbers plain modulo-256 arithmetic.
quint8 lowByte(qint64 number)
{
    return quint8(quint64(number) & 0xFFu);
}

} // namespace

// ---- Colour names ----------------------------------------------------------------------------
// Kept exactly as scripts have always seen them, including the values that differ from CSS
// (gray, grey, green, lightseagreen, mediumpurple, mediumturquoise, orangered, palevioletred,
// papayawhip) and "transparent" (FE00FE with alpha 0). Sorted: lookupKeyword depends on it.

// clang-format off
const char* const ColorNameKeywords[ColorNameCount] = {
    "aliceblue", "antiquewhite", "aqua", "aquamarine", "azure", "beige", "bisque", "black",
    "blanchedalmond", "blue", "blueviolet", "brown", "burlywood", "cadetblue", "chartreuse",
    "chocolate", "coral", "cornflowerblue", "cornsilk", "crimson", "cyan", "darkblue", "darkcyan",
    "darkgoldenrod", "darkgray", "darkgreen", "darkgrey", "darkkhaki", "darkmagenta",
    "darkolivegreen", "darkorange", "darkorchid", "darkred", "darksalmon", "darkseagreen",
    "darkslateblue", "darkslategray", "darkslategrey", "darkturquoise", "darkviolet", "deeppink",
    "deepskyblue", "dimgray", "dimgrey", "dodgerblue", "firebrick", "floralwhite", "forestgreen",
    "fuchsia", "gainsboro", "ghostwhite", "gold", "goldenrod", "gray", "green", "greenyellow",
    "grey", "honeydew", "hotpink", "indianred", "indigo", "ivory", "khaki", "lavender",
    "lavenderblush", "lawngreen", "lemonchiffon", "lightblue", "lightcoral", "lightcyan",
    "lightgoldenrodyellow", "lightgray", "lightgreen", "lightgrey", "lightpink", "lightsalmon",
    "lightseagreen", "lightskyblue", "lightslategray", "lightslategrey", "lightsteelblue",
    "lightyellow", "lime", "limegreen", "linen", "magenta", "maroon", "mediumaquamarine",
    "mediumblue", "mediumorchid", "mediumpurple", "mediumseagreen", "mediumslateblue",
    "mediumspringgreen", "mediumturquoise", "mediumvioletred", "midnightblue", "mintcream",
    "mistyrose", "moccasin", "navajowhite", "navy", "oldlace", "olive", "olivedrab", "orange",
    "orangered", "orchid", "palegoldenrod", "palegreen", "paleturquoise", "palevioletred",
    "papayawhip", "peachpuff", "peru", "pink", "plum", "powderblue", "purple", "red", "rosybrown",
    "royalblue", "saddlebrown", "salmon", "sandybrown", "seagreen", "seashell", "sienna", "silver",
    "skyblue", "slateblue", "slategray", "slategrey", "snow", "springgreen", "steelblue", "tan",
    "teal", "thistle", "tomato", "transparent", "turquoise", "violet", "wheat", "white",
    "whitesmoke", "yellow", "yellowgreen",
};
// clang-format on

// Red, green and blue in hexadecimal, then alpha.
const quint32 ColorNameValues[ColorNameCount] = {
    packColor(0xF0F8FF, 0xFF), // aliceblue
    packColor(0xFAEBD7, 0xFF), // antiquewhite
    packColor(0x00FFFF, 0xFF), // aqua
    packColor(0x7FFFD4, 0xFF), // aquamarine
    packColor(0xF0FFFF, 0xFF), // azure
    packColor(0xF5F5DC, 0xFF), // beige
    packColor(0xFFE4C4, 0xFF), // bisque
    packColor(0x000000, 0xFF), // black
    packColor(0xFFEBCD, 0xFF), // blanchedalmond
    packColor(0x0000FF, 0xFF), // blue
    packColor(0x8A2BE2, 0xFF), // blueviolet
    packColor(0xA52A2A, 0xFF), // brown
    packColor(0xDEB887, 0xFF), // burlywood
    packColor(0x5F9EA0, 0xFF), // cadetblue
    packColor(0x7FFF00, 0xFF), // chartreuse
    packColor(0xD2691E, 0xFF), // chocolate
    packColor(0xFF7F50, 0xFF), // coral
    packColor(0x6495ED, 0xFF), // cornflowerblue
    packColor(0xFFF8DC, 0xFF), // cornsilk
    packColor(0xDC143C, 0xFF), // crimson
    packColor(0x00FFFF, 0xFF), // cyan
    packColor(0x00008B, 0xFF), // darkblue
    packColor(0x008B8B, 0xFF), // darkcyan
    packColor(0xB8860B, 0xFF), // darkgoldenrod
    packColor(0xA9A9A9, 0xFF), // darkgray
    packColor(0x006400, 0xFF), // darkgreen
    packColor(0xA9A9A9, 0xFF), // darkgrey
    packColor(0xBDB76B, 0xFF), // darkkhaki
    packColor(0x8B008B, 0xFF), // darkmagenta
    packColor(0x556B2F, 0xFF), // darkolivegreen
    packColor(0xFF8C00, 0xFF), // darkorange
    packColor(0x9932CC, 0xFF), // darkorchid
    packColor(0x8B0000, 0xFF), // darkred
    packColor(0xE9967A, 0xFF), // darksalmon
    packColor(0x8FBC8F, 0xFF), // darkseagreen
    packColor(0x483D8B, 0xFF), // darkslateblue
    packColor(0x2F4F4F, 0xFF), // darkslategray
    packColor(0x2F4F4F, 0xFF), // darkslategrey
    packColor(0x00CED1, 0xFF), // darkturquoise
    packColor(0x9400D3, 0xFF), // darkviolet
    packColor(0xFF1493, 0xFF), // deeppink
    packColor(0x00BFFF, 0xFF), // deepskyblue
    packColor(0x696969, 0xFF), // dimgray
    packColor(0x696969, 0xFF), // dimgrey
    packColor(0x1E90FF, 0xFF), // dodgerblue
    packColor(0xB22222, 0xFF), // firebrick
    packColor(0xFFFAF0, 0xFF), // floralwhite
    packColor(0x228B22, 0xFF), // forestgreen
    packColor(0xFF00FF, 0xFF), // fuchsia
    packColor(0xDCDCDC, 0xFF), // gainsboro
    packColor(0xF8F8FF, 0xFF), // ghostwhite
    packColor(0xFFD700, 0xFF), // gold
    packColor(0xDAA520, 0xFF), // goldenrod
    packColor(0xD3D3D3, 0xFF), // gray
    packColor(0x00FF00, 0xFF), // green
    packColor(0xADFF2F, 0xFF), // greenyellow
    packColor(0xD3D3D3, 0xFF), // grey
    packColor(0xF0FFF0, 0xFF), // honeydew
    packColor(0xFF69B4, 0xFF), // hotpink
    packColor(0xCD5C5C, 0xFF), // indianred
    packColor(0x4B0082, 0xFF), // indigo
    packColor(0xFFFFF0, 0xFF), // ivory
    packColor(0xF0E68C, 0xFF), // khaki
    packColor(0xE6E6FA, 0xFF), // lavender
    packColor(0xFFF0F5, 0xFF), // lavenderblush
    packColor(0x7CFC00, 0xFF), // lawngreen
    packColor(0xFFFACD, 0xFF), // lemonchiffon
    packColor(0xADD8E6, 0xFF), // lightblue
    packColor(0xF08080, 0xFF), // lightcoral
    packColor(0xE0FFFF, 0xFF), // lightcyan
    packColor(0xFAFAD2, 0xFF), // lightgoldenrodyellow
    packColor(0xD3D3D3, 0xFF), // lightgray
    packColor(0x90EE90, 0xFF), // lightgreen
    packColor(0xD3D3D3, 0xFF), // lightgrey
    packColor(0xFFB6C1, 0xFF), // lightpink
    packColor(0xFFA07A, 0xFF), // lightsalmon
    packColor(0xAAB220, 0xFF), // lightseagreen
    packColor(0x87CEFA, 0xFF), // lightskyblue
    packColor(0x778899, 0xFF), // lightslategray
    packColor(0x778899, 0xFF), // lightslategrey
    packColor(0xB0C4DE, 0xFF), // lightsteelblue
    packColor(0xFFFFE0, 0xFF), // lightyellow
    packColor(0x00FF00, 0xFF), // lime
    packColor(0x32CD32, 0xFF), // limegreen
    packColor(0xFAF0E6, 0xFF), // linen
    packColor(0xFF00FF, 0xFF), // magenta
    packColor(0x800000, 0xFF), // maroon
    packColor(0x66CDAA, 0xFF), // mediumaquamarine
    packColor(0x0000CD, 0xFF), // mediumblue
    packColor(0xBA55D3, 0xFF), // mediumorchid
    packColor(0x9370D8, 0xFF), // mediumpurple
    packColor(0x3CB371, 0xFF), // mediumseagreen
    packColor(0x7B68EE, 0xFF), // mediumslateblue
    packColor(0x00FA9A, 0xFF), // mediumspringgreen
    packColor(0xD148CC, 0xFF), // mediumturquoise
    packColor(0xC71585, 0xFF), // mediumvioletred
    packColor(0x191970, 0xFF), // midnightblue
    packColor(0xF5FFFA, 0xFF), // mintcream
    packColor(0xFFE4E1, 0xFF), // mistyrose
    packColor(0xFFE4B5, 0xFF), // moccasin
    packColor(0xFFDEAD, 0xFF), // navajowhite
    packColor(0x000080, 0xFF), // navy
    packColor(0xFDF5E6, 0xFF), // oldlace
    packColor(0x808000, 0xFF), // olive
    packColor(0x6B8E23, 0xFF), // olivedrab
    packColor(0xFFA500, 0xFF), // orange
    packColor(0xFFA500, 0xFF), // orangered
    packColor(0xDA70D6, 0xFF), // orchid
    packColor(0xEEE8AA, 0xFF), // palegoldenrod
    packColor(0x98FB98, 0xFF), // palegreen
    packColor(0xAFEEEE, 0xFF), // paleturquoise
    packColor(0xD87093, 0xFF), // palevioletred
    packColor(0xEFFFD5, 0xFF), // papayawhip
    packColor(0xFFDAB9, 0xFF), // peachpuff
    packColor(0xCD853F, 0xFF), // peru
    packColor(0xFFC0CB, 0xFF), // pink
    packColor(0xDDA0DD, 0xFF), // plum
    packColor(0xB0E0E6, 0xFF), // powderblue
    packColor(0x800080, 0xFF), // purple
    packColor(0xFF0000, 0xFF), // red
    packColor(0xBC8F8F, 0xFF), // rosybrown
    packColor(0x4169E1, 0xFF), // royalblue
    packColor(0x8B4513, 0xFF), // saddlebrown
    packColor(0xFA8072, 0xFF), // salmon
    packColor(0xF4A460, 0xFF), // sandybrown
    packColor(0x2E8B57, 0xFF), // seagreen
    packColor(0xFFF5EE, 0xFF), // seashell
    packColor(0xA0522D, 0xFF), // sienna
    packColor(0xC0C0C0, 0xFF), // silver
    packColor(0x87CEEB, 0xFF), // skyblue
    packColor(0x6A5ACD, 0xFF), // slateblue
    packColor(0x708090, 0xFF), // slategray
    packColor(0x708090, 0xFF), // slategrey
    packColor(0xFFFAFA, 0xFF), // snow
    packColor(0x00FF7F, 0xFF), // springgreen
    packColor(0x4682B4, 0xFF), // steelblue
    packColor(0xD2B48C, 0xFF), // tan
    packColor(0x008080, 0xFF), // teal
    packColor(0xD8BFD8, 0xFF), // thistle
    packColor(0xFF6347, 0xFF), // tomato
    packColor(0xFE00FE, 0x00), // transparent
    packColor(0x40E0D0, 0xFF), // turquoise
    packColor(0xEE82EE, 0xFF), // violet
    packColor(0xF5DEB3, 0xFF), // wheat
    packColor(0xFFFFFF, 0xFF), // white
    packColor(0xF5F5F5, 0xFF), // whitesmoke
    packColor(0xFFFF00, 0xFF), // yellow
    packColor(0x9ACD32, 0xFF), // yellowgreen
};

// Finds the packed value of a colour name. On an unknown name the result is false and packed keeps
// its former content, so a caller can preset a fallback.
bool lookupColorName(const QString& name, quint32& packed)
{
    // The index serves both tables, so a name and its value must stand at the same position. A new
    // colour needs an entry in each, at its sorted place, and a matching ColorNameCount; otherwise
    // the names after it would get their neighbours' colours.
    const int index = lookupKeyword(name, ColorNameKeywords, ColorNameCount);
    if (index < 0)
        return false;
    packed = ColorNameValues[index];
    return true;
}

// ---- ColorSetting ------------------------------------------------------------------------------

ColorSetting::ColorSetting(Element* owner) : m_owner(owner) {}

// Defined here, where ExpressionSetting.h is included, because destroying the channels' unique_ptr
// members needs the complete ExpressionSetting type.
ColorSetting::~ColorSetting() = default;

// Gives the channel's current value as a byte. An expression wins over the constant, which stays
// stored but unread while the expression exists. Each call evaluates again and nothing is cached,
// so a caller that needs the byte twice should keep it.
quint8 ColorSetting::channelByte(Channel channel)
{
    ExpressionSetting* setting = m_channels[channel].get();
    if (!setting)
        return m_constants[channel];
    // The value the evaluation leaves counts, failed or not (the setting reported the failure).
    setting->evaluate(setting->value());
    // The value is converted to an integer before it is cut to a byte, so an expression that
    // yields 300 contributes 44 to the colour.
    return lowByte(setting->value().toInteger());
}

// Packs alpha, blue, green and red from the high byte down, the layout of ColorNameValues and the
// input of setConstantsFromColorRef. Red 255, green 165, blue 0 and alpha 255 give 0xFF00A5FF.
quint32 ColorSetting::toColorRef()
{
    // Reading the channels in separate statements fixes the order in which their expressions run:
    // red, green, blue, alpha. Inside one combined | expression the language would leave that
    // order open, which matters when an expression has effects of its own.
    const quint32 red = channelByte(Red);
    const quint32 green = channelByte(Green);
    const quint32 blue = channelByte(Blue);
    const quint32 alpha = channelByte(Alpha);
    return (alpha << 24) | (blue << 16) | (green << 8) | red;
}

// Differs from toColorRef only in the places of red and blue: red 255, green 165, blue 0 and alpha
// 255 give 0xFFFFA500. The two results are both quint32, so the compiler does not notice when one
// is used for the other.
quint32 ColorSetting::toRgb()
{
    const quint32 red = channelByte(Red);
    const quint32 green = channelByte(Green);
    const quint32 blue = channelByte(Blue);
    const quint32 alpha = channelByte(Alpha);
    return (alpha << 24) | (red << 16) | (green << 8) | blue;
}

// The same byte order as toColorRef with the high byte left at zero, so the orange above gives
// 0x0000A5FF. Alpha is not read at all, and an alpha expression does not run.
quint32 ColorSetting::toWindowsColor()
{
    const quint32 red = channelByte(Red);
    const quint32 green = channelByte(Green);
    const quint32 blue = channelByte(Blue);
    return (blue << 16) | (green << 8) | red;
}

// Scales each byte so that 0 becomes 0.0 and 255 becomes 1.0; 128 gives about 0.502. The bytes are
// already wrapped when they are divided, so no component leaves the range 0 to 1, whatever the
// expressions return.
ColorSetting::RenderColor ColorSetting::toRenderColor()
{
    RenderColor color;
    color.red = float(channelByte(Red)) / 255.0f;
    color.green = float(channelByte(Green)) / 255.0f;
    color.blue = float(channelByte(Blue)) / 255.0f;
    color.alpha = float(channelByte(Alpha)) / 255.0f;
    return color;
}

// Evaluates the alpha channel alone. Only a byte of exactly 0 counts; alpha 1 is not transparent,
// and an alpha expression that yields 256 is, because its low byte is 0.
bool ColorSetting::isTransparent()
{
    return channelByte(Alpha) == 0;
}

// Reads a channel without reducing it to a byte. The evaluation writes into the caller's value
// rather than the setting's own, unlike in channelByte, and the return value is that of evaluate.
bool ColorSetting::channelValue(Channel channel, ExpressionValue& value)
{
    if (ExpressionSetting* setting = m_channels[channel].get())
        return setting->evaluate(value);
    // A constant channel has nothing that can fail; it is handed out as an integer from 0 to 255.
    value.setInt(m_constants[channel]);
    return true;
}

// Assigns a value at run time. An existing setting is kept and given the new value; a constant
// channel gets its first setting, created for this colour's owner. From then on the constant is
// hidden, even if the value is a plain number, until setChannelSetting clears the setting.
bool ColorSetting::setChannelValue(Channel channel, const ExpressionValue& value)
{
    if (ExpressionSetting* setting = m_channels[channel].get())
        setting->setValue(value);
    else
        m_channels[channel] = std::make_unique<ExpressionSetting>(m_owner, value);
    // True for both branches: the outcome of setValue is not passed on.
    return true;
}

// This and the two readers below only pick the channel; the value comes back as evaluated, not as
// the byte the conversions would use.
bool ColorSetting::red(ExpressionValue& value)
{
    return channelValue(Red, value);
}

bool ColorSetting::green(ExpressionValue& value)
{
    return channelValue(Green, value);
}

bool ColorSetting::blue(ExpressionValue& value)
{
    return channelValue(Blue, value);
}

// The setters pass the value on without a range check or a cut to a byte. That reduction waits
// until a conversion reads the channel.
bool ColorSetting::setRed(const ExpressionValue& value)
{
    return setChannelValue(Red, value);
}

bool ColorSetting::setGreen(const ExpressionValue& value)
{
    return setChannelValue(Green, value);
}

bool ColorSetting::setBlue(const ExpressionValue& value)
{
    return setChannelValue(Blue, value);
}

// Takes toColorRef's layout apart again: 0xFF00A5FF sets red 255, green 165, blue 0 and alpha 255.
// Only the constants change, so a channel that has an expression goes on showing the expression's
// value until that is removed.
void ColorSetting::setConstantsFromColorRef(quint32 packed)
{
    m_constants[Red] = quint8(packed & 0xFFu);
    m_constants[Green] = quint8((packed >> 8) & 0xFFu);
    m_constants[Blue] = quint8((packed >> 16) & 0xFFu);
    m_constants[Alpha] = quint8((packed >> 24) & 0xFFu);
}

// Takes ownership of the setting and destroys the one it replaces, so pointers obtained earlier
// for this channel become invalid. Passing null returns the channel to its constant.
void ColorSetting::setChannelSetting(Channel channel, std::unique_ptr<ExpressionSetting> setting)
{
    m_channels[channel] = std::move(setting);
}

// Makes the colour fully constant and opaque from a number with red in its low byte. For
// 0x0000A5FF the channels become 255, 165, 0 and alpha 255; the number's own high byte is ignored.
void setOpaqueWindowsColor(ColorSetting& color, qint64 packed)
{
    // Keeps the low 32 bits of the number, so a negative input is well defined: -1 has all bits
    // set and gives white.
    const quint32 bits = quint32(packed);
    color.setConstant(ColorSetting::Red, quint8(bits & 0xFFu));
    color.setConstant(ColorSetting::Green, quint8((bits >> 8) & 0xFFu));
    color.setConstant(ColorSetting::Blue, quint8((bits >> 16) & 0xFFu));
    color.setConstant(ColorSetting::Alpha, 255);
    // The constants take effect only once the expressions are gone. Alpha is included, since a
    // remaining alpha expression would override the 255 set above.
    for (int channel = 0; channel < ColorSetting::ChannelCount; ++channel)
        color.setChannelSetting(ColorSetting::Channel(channel), nullptr);
}

// Makes the target an independent copy of the source. Constants are copied even for channels that
// have an expression, so the value beneath it is the same should the expression be removed later.
void copyColorSetting(ColorSetting& target, const ColorSetting& source)
{
    // Copying a colour onto itself would replace each expression with a new object and destroy the
    // one that others may still point to.
    if (&target == &source)
        return;
    for (int i = 0; i < ColorSetting::ChannelCount; ++i) {
        const auto channel = ColorSetting::Channel(i);
        target.setConstant(channel, source.constant(channel));
        const ExpressionSetting* setting = source.channelSetting(channel);
        // The copy is made for the target's owner, not the source's, and the two colours share no
        // setting. Where the source has no expression, null removes the target's old one, which
        // would otherwise hide the constant just copied.
        target.setChannelSetting(
            channel, setting ? std::make_unique<ExpressionSetting>(target.owner(), *setting) : nullptr);
    }
}

} // namespace arvella
