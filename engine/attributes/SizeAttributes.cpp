// Size, position and aspect-ratio attributes.

#include "engine/model/Element.h"

#include "engine/expressions/ARExtent.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/language/TextScanning.h"

namespace arvella {

namespace {

// The ")" that closes the "(" at open: nested parentheses counted, double-quoted strings (with
// "~" escapes) skipped. -1 when it is never closed.
int findClosingParenthesis(const QString& text, int open)
{
    int depth = 0;
    bool quoted = false;
    for (int at = open; at < int(text.size()); ++at) {
        const QChar c = text.at(at);
        if (c == EscapeCharacter) {
            ++at;
            continue;
        }
        if (c == QuoteCharacter) {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            if (--depth == 0)
                return at;
        }
    }
    return -1;
}

// The first position in [start, limit) holding a character that accept admits, outside nested
// parentheses and double quotes; -1 when none.
template <typename Accept>
int findAtTopLevel(const QString& text, int start, int limit, Accept accept)
{
    int depth = 0;
    bool quoted = false;
    for (int at = start; at < limit; ++at) {
        const QChar c = text.at(at);
        if (c == EscapeCharacter) {
            ++at;
            continue;
        }
        if (c == QuoteCharacter) {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if (c == u'(')
            ++depth;
        else if (c == u')')
            --depth;
        else if (depth == 0 && accept(c))
            return at;
    }
    return -1;
}

// Finds "(" and the ")" that closes it; reports the missing one. False after a report.
bool findValueParentheses(Element& element, const QString& text, int& open, int& close)
{
    open = findUnquoted(text, 0, u'(');
    if (open < 0) {
        element.formatSettingError(QString(parserMessage::MissingDelimiter), QStringLiteral("("));
        return false;
    }
    close = findClosingParenthesis(text, open);
    if (close < 0) {
        element.formatSettingError(QString(parserMessage::MissingDelimiter), QStringLiteral(")"));
        return false;
    }
    return true;
}

// Sets the setting's text, making it first when missing (made by make).
template <typename Make>
void setPartText(std::unique_ptr<ExpressionSetting>& setting, const QString& text, Make make)
{
    if (!setting)
        setting = make();
    setting->setText(text);
}

// The two parts of a size or a position; the second part runs to the closing parenthesis.
// Returns the closing parenthesis's position, or -1 after a report.
int splitPair(Element& element, const QString& text, bool commaRequired, QString& first,
                     QString& second)
{
    int open = 0;
    int close = 0;
    if (!findValueParentheses(element, text, open, close))
        return -1;
    int separator = findAtTopLevel(text, open + 1, close, [](QChar c) { return c == u','; });
    if (separator < 0 && !commaRequired) {
        // Without a comma the parts may stand apart by a blank: (200 100).
        const int from = skipBlanks(text, open + 1);
        separator = findAtTopLevel(text, from, close, [](QChar c) { return isBlank(c); });
    }
    if (separator < 0) {
        element.formatSettingError(QString(parserMessage::MissingDelimiter), QStringLiteral(","));
        return -1;
    }
    first = text.mid(open + 1, separator - open - 1).trimmed();
    const int secondStart = qMin(skipSeparators(text, separator), close);
    second = text.mid(secondStart, close - secondStart).trimmed();
    return close;
}

} // namespace

int Element::parseSize(const QString& text, std::unique_ptr<ExpressionSetting>& width,
                       std::unique_ptr<ExpressionSetting>& height, qint32 defaultUnit)
{
    QString widthText;
    QString heightText;
    const int close = splitPair(*this, text, false, widthText, heightText);
    if (close < 0)
        return -1;
    setPartText(width, widthText, [&] {
        return std::make_unique<ExpressionSetting>(this, widthText, ExpressionSetting::Horizontal,
                                                   defaultUnit);
    });
    setPartText(height, heightText, [&] {
        return std::make_unique<ExpressionSetting>(this, heightText, ExpressionSetting::Vertical,
                                                   defaultUnit);
    });
    return checkAttributeEnd(text, close, close);
}

int Element::parsePosition(const QString& text, std::unique_ptr<ExpressionSetting>& x,
                           std::unique_ptr<ExpressionSetting>& y)
{
    QString xText;
    QString yText;
    const int close = splitPair(*this, text, true, xText, yText);
    if (close < 0)
        return -1;
    setPartText(x, xText, [&] {
        return std::make_unique<ExpressionSetting>(this, 0.0, ExpressionSetting::Horizontal,
                                                   ARExtent::Pct);
    });
    setPartText(y, yText, [&] {
        return std::make_unique<ExpressionSetting>(this, 0.0, ExpressionSetting::Vertical,
                                                   ARExtent::Pct);
    });
    return checkAttributeEnd(text, close, close);
}

int Element::parseAspectRatio(const QString& text, double& width, double& height)
{
    int open = 0;
    int close = 0;
    if (!findValueParentheses(*this, text, open, close))
        return -1;
    const int end = int(text.size());
    double first = -1.0;
    double second = -1.0;
    const int firstEnd = readNumber(text, open + 1, first);
    int secondEnd = end;
    if (firstEnd < end && first != -1.0)
        secondEnd = readNumber(text, skipSeparators(text, firstEnd), second);
    // readNumber gives -1 when there is no number; a ratio is never negative anyway.
    if (firstEnd >= end || first == -1.0 || secondEnd >= end || second == -1.0 || secondEnd > close) {
        formatSettingError(QString(parserMessage::InvalidSyntax), text.trimmed());
        return -1;
    }
    width = first;
    height = second;
    return checkAttributeEnd(text, secondEnd, close);
}

} // namespace arvella
