// Colour attributes of every element that shows something: a colour name or three channel values
// in parentheses, and /erase, which combines a switch with a colour.

#include "engine/attributes/KeywordAttributes.h"
#include "engine/expressions/ColorSetting.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/expressions/ExpressionValue.h"
#include "engine/language/KeywordLookup.h"
#include "engine/language/TextScanning.h"
#include "engine/model/Element.h"

#include <array>
#include <iterator>

namespace arvella {

namespace {

constexpr qint32 OpaqueAlpha = 255;

// The named colour's constants; its channel settings go, so that the constants count.
void setNamedColor(ColorSetting& color, quint32 packed)
{
    color.setConstantsFromColorRef(packed);
    for (int channel = 0; channel < ColorSetting::ChannelCount; ++channel)
        color.setChannelSetting(ColorSetting::Channel(channel), nullptr);
}

// The channel's setting gets the text; a channel without one gets a new setting of the colour's
// owner.
void setChannelText(ColorSetting& color, ColorSetting::Channel channel, const QString& text)
{
    if (ExpressionSetting* setting = color.channelSetting(channel)) {
        setting->setText(text);
        return;
    }
    color.setChannelSetting(channel, std::make_unique<ExpressionSetting>(color.owner(), text));
}

void setChannelInteger(ColorSetting& color, ColorSetting::Channel channel, qint32 number)
{
    const ExpressionValue value(number);
    if (ExpressionSetting* setting = color.channelSetting(channel)) {
        setting->setValue(value);
        return;
    }
    color.setChannelSetting(channel, std::make_unique<ExpressionSetting>(color.owner(), value));
}

} // namespace

int Element::parseColor(const QString& text, int start, ColorSetting& color)
{
    // An earlier step of the caller has reported already.
    if (start < 0)
        return -1;

    QString word;
    quint32 packed = 0;

    // A plain search: a "(" inside quotes still means the parenthesised form was meant, and the
    // quote-aware search below reports it as missing.
    if (text.indexOf(u'(', start) < 0) {
        const int end = readWord(text, start, word);
        if (!lookupColorName(word, packed)) {
            formatSettingError(QString(parserMessage::InvalidSetting), word);
            return -1;
        }
        setNamedColor(color, packed);
        return end;
    }

    int open = -1;
    int close = -1;
    if (!findParentheses(text, start, open, close))
        return -1;

    int position = readWord(text, open + 1, word);
    if (lookupColorName(word, packed)) {
        setNamedColor(color, packed);
        return close + 1;
    }

    // Each channel is one word: the word delimiters end it, so an expression with blanks or
    // operators such as "*" cannot be a channel.
    std::array<QString, 3> channels;
    channels[0] = word;
    for (int i = 1; i < 3; ++i)
        position = readWord(text, skipSeparators(text, position), channels[i]);
    setChannelText(color, ColorSetting::Red, channels[0]);
    setChannelText(color, ColorSetting::Green, channels[1]);
    setChannelText(color, ColorSetting::Blue, channels[2]);
    setChannelInteger(color, ColorSetting::Alpha, OpaqueAlpha);
    return close + 1;
}

int Element::parseColorInto(const QString& text, ColorSetting& color)
{
    return checkAttributeEnd(text, parseColor(text, 0, color), 0);
}

int Element::parseNewColor(const QString& text, std::unique_ptr<ColorSetting>& color)
{
    color = std::make_unique<ColorSetting>(this);
    return parseColorInto(text, *color);
}

int Element::parseEraseColor(const QString& text, qint32& eraseFlag, ColorSetting* eraseColor)
{
    QString word;
    int position = readWord(text, 0, word);
    const int code = lookupKeyword(word, SwitchKeywords, int(std::size(SwitchKeywords)));
    eraseFlag = code;
    if (code < 0) {
        // Not a switch: the whole value is the erase colour, and erasing is on.
        eraseFlag = SwitchTrue;
        position = 0;
    }
    if (eraseFlag == SwitchTrue && eraseColor)
        position = parseColor(text, position, *eraseColor);
    return checkAttributeEnd(text, position, 0);
}

} // namespace arvella
