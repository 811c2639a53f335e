// Font attributes: /fontstyle ("face", height, bold, italic, underline, strikeout, quality,
// character set) and the legacy /font ("face", height, weight, character set, pitch and family).

#include "engine/attributes/KeywordAttributes.h"
#include "engine/display/ARFont.h"
#include "engine/language/TextScanning.h"
#include "engine/model/Element.h"

namespace arvella {

namespace {

constexpr int MaximumQuality = 5;
constexpr int MaximumCharset = 255;

// What both font forms start with: the parentheses, the quoted face name and the font itself.
struct FontHead
{
    int close = -1;     // the value's own ")"
    int position = -1;  // behind the face's closing quote
};

// Finds the parentheses and the face, makes the font when the element has none, and sets the face.
// Returns false after reporting.
bool parseFontHead(Element& element, const QString& text, std::unique_ptr<ARFont>& font,
                   FontHead& head)
{
    int open = -1;
    int close = -1;
    if (!element.findParentheses(text, 0, open, close))
        return false;
    // The quotes are found by a plain search; the parentheses were found outside quotes, so a face
    // such as "Foo (Bold)" is read whole.
    const int openQuote = text.indexOf(u'"', open + 1);
    if (openQuote < 0 || openQuote > close) {
        element.reportError(QString(parserMessage::MissingQuotes));
        return false;
    }
    if (!font)
        font = std::make_unique<ARFont>(&element);
    const int closeQuote = text.indexOf(u'"', openQuote + 1);
    if (closeQuote < 0 || closeQuote > close) {
        element.reportError(QString(parserMessage::MissingQuotes));
        return false;
    }
    font->setFace(text.mid(openQuote + 1, closeQuote - openQuote - 1));
    head.close = close;
    head.position = closeQuote + 1;
    return true;
}

} // namespace

int Element::parseFontStyle(const QString& text, std::unique_ptr<ARFont>& font)
{
    FontHead head;
    if (!parseFontHead(*this, text, font, head))
        return -1;
    const int close = head.close;
    int position = head.position;

    // Each optional field is read while something stands before the ")"; the first one that is
    // absent ends the value there.
    int next = skipSeparators(text, position);
    if (next >= close)
        return checkAttributeEnd(text, next, close);

    // Height: a length, or else a one-word expression evaluated when the font is used.
    QString word;
    position = readWord(text, next, word);
    double number = 0.0;
    qint32 unit = ARExtent::NoUnit;
    if (ARExtent::parse(word, number, unit))
        font->setFixedHeight(ARExtent(number, unit));
    else
        font->bindHeight(word);

    // Bold, italic, underline and strikeout: switches.
    enum SwitchField { Bold, Italic, Underline, Strikeout, SwitchFieldCount };
    for (int field = Bold; field < SwitchFieldCount; ++field) {
        next = skipSeparators(text, position);
        if (next >= close)
            return checkAttributeEnd(text, next, close);
        int code = -1;
        position = parseKeyword(text, next, SwitchKeywords, code);
        if (position < 0)
            return int(text.size());
        const bool on = code == SwitchTrue;
        switch (field) {
        case Bold:
            font->setWeight(on ? ARFontBase::BoldWeight : ARFontBase::NormalWeight);
            break;
        case Italic:
            font->setItalic(on);
            break;
        case Underline:
            font->setUnderline(on);
            break;
        default:
            font->setStrikeout(on);
            break;
        }
    }

    // Quality: only checked here; the element's /fontquality holds it.
    next = skipSeparators(text, position);
    if (next >= close)
        return checkAttributeEnd(text, next, close);
    int quality = 0;
    position = parseIntegerInRange(text, next, 0, MaximumQuality, quality);
    if (position < 0)
        return int(text.size());

    next = skipSeparators(text, position);
    if (next >= close)
        return checkAttributeEnd(text, next, close);
    int charset = 0;
    position = parseIntegerInRange(text, next, 0, MaximumCharset, charset);
    if (position < 0)
        return -1;
    font->setCharset(charset);
    return checkAttributeEnd(text, position, close);
}

int Element::parseFont(const QString& text, std::unique_ptr<ARFont>& font)
{
    FontHead head;
    if (!parseFontHead(*this, text, font, head))
        return -1;

    double height = 0.0;
    int position = readNumber(text, skipSeparators(text, head.position), height);
    font->setFixedHeight(ARExtent(height, ARExtent::Px));

    // Every field is required. After a refused one the next starts at the end of the text, so it
    // reads as missing and is reported too; each value is stored even when refused.
    int weight = 0;
    position = parseIntegerInRange(text, skipSeparators(text, position), 0, NoUpperLimit, weight);
    font->setWeight(weight);
    int charset = 0;
    position = parseIntegerInRange(text, skipSeparators(text, position), 0, NoUpperLimit, charset);
    font->setCharset(charset);
    int pitchAndFamily = 0;
    position = parseIntegerInRange(text, skipSeparators(text, position), 0, NoUpperLimit,
                                   pitchAndFamily);
    font->setPitchAndFamily(pitchAndFamily);
    return checkAttributeEnd(text, position, head.close);
}

} // namespace arvella
