#include "engine/host/NumberFormat.h"

#include <QLocale>

#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <limits>

namespace arvella {

namespace {

// 0 means: ask the system.
std::atomic<char16_t> g_separatorOverride{0};

// A double's exact expansion ends at most 1074 digits after the point; more decimals would only
// add zeros, which formatDecimal strips anyway.
constexpr int MaxExactDecimals = 1074;
// A sign, 309 integer digits, the point and the longest fraction.
constexpr int MaxFixedLength = 1 + 309 + 1 + MaxExactDecimals;

// Reads a text of formatDecimal by the region's rules: its separator is the regional one and it
// never holds grouping.
bool readRegional(const QString& text, double& number)
{
    QString neutral = text;
    const QChar separator = regionalDecimalSeparator();
    if (separator != QLatin1Char('.'))
        neutral.replace(separator, QLatin1Char('.'));
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    number = c.toDouble(neutral, &ok);
    return ok;
}

bool readNeutral(const QString& text, double& number)
{
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    number = c.toDouble(text, &ok);
    return ok;
}

} // namespace

qint64 roundHalfUp(double x)
{
    constexpr double TwoPow63 = 9223372036854775808.0;
    if (std::isnan(x))
        return 0;
    if (x >= TwoPow63)
        return std::numeric_limits<qint64>::max();
    if (x < -TwoPow63)
        return std::numeric_limits<qint64>::min();

    const double t = std::trunc(x);
    const auto whole = static_cast<qint64>(t);
    // Compare the fraction, which x - t gives exactly, rather than x with t + 0.5: from 2^52 on,
    // t + 0.5 itself rounds and would push whole numbers up by one.
    const double fraction = x - t;
    if (x >= 0)
        return fraction >= 0.5 ? whole + 1 : whole;
    return fraction < -0.5 ? whole - 1 : whole;
}

QString formatDecimal(double x, int decimals)
{
    if (std::isnan(x))
        return QStringLiteral("nan");
    if (std::isinf(x))
        return x > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");

    const int precision = qBound(0, decimals, MaxExactDecimals);
    std::array<char, MaxFixedLength + 1> buffer;
    // Fixed notation with a precision is exact: rounded from the double's exact value, ties to even.
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), x, std::chars_format::fixed, precision);
    if (result.ec != std::errc())
        return QString(); // cannot happen with the buffer sized for the longest text
    QString text = QString::fromLatin1(buffer.data(), int(result.ptr - buffer.data()));

    // -0.0 and values that round to zero would otherwise read "-0".
    if (text.startsWith(QLatin1Char('-'))) {
        bool allZero = true;
        for (qsizetype i = 1; i < text.size() && allZero; ++i)
            allZero = text.at(i) == QLatin1Char('0') || text.at(i) == QLatin1Char('.');
        if (allZero)
            text.remove(0, 1);
    }

    const QChar separator = regionalDecimalSeparator();
    if (separator != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), separator);

    if (text.contains(separator)) {
        qsizetype end = text.size();
        while (end > 0 && text.at(end - 1) == QLatin1Char('0'))
            --end;
        if (end > 0 && text.at(end - 1) == separator)
            --end;
        text.truncate(end);
    }
    return text;
}

void formatNumberToWidth(double x, QString& text, int width)
{
    text = formatDecimal(x, 19);
    if (width <= 0 || text.size() <= width)
        return;

    const qsizetype position = text.indexOf(regionalDecimalSeparator());
    const qint64 decimals = qMax<qint64>(0, qint64(width) - position);
    double number = 0;
    if (!readRegional(text, number) && !readNeutral(text, number)) {
        text.clear();
        return;
    }
    text = formatDecimal(number, int(qMin<qint64>(decimals, MaxExactDecimals)));
}

quint32 factorial(quint32 n)
{
    // From 34 on the product holds at least 32 factors of two, so it is 0 modulo 2^32; stopping
    // there keeps huge n from looping for seconds.
    if (n >= 34)
        return 0;
    quint32 product = 1;
    for (quint32 i = 2; i <= n; ++i)
        product *= i;
    return product;
}

QChar regionalDecimalSeparator()
{
    const char16_t fixed = g_separatorOverride.load();
    if (fixed != 0)
        return QChar(fixed);
    const QString point = QLocale::system().decimalPoint();
    return point.isEmpty() ? QLatin1Char('.') : point.at(0);
}

void setRegionalDecimalSeparatorForTesting(QChar separator)
{
    g_separatorOverride.store(separator.unicode());
}

} // namespace arvella
