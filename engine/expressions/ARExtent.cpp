/*
 * Keeps a number with a unit index, does arithmetic on the number alone, and converts the pair to
 * and from script text. parse splits the text where the leading run of number characters ends,
 * then leaves the unit to unitFromName and the number to readScriptNumber; toString goes the other
 * way through formatDecimal and unitName. Both directions share UnitNames, so its order must match
 * the Unit enum.
 */
#include "engine/expressions/ARExtent.h"

#include "engine/expressions/ExpressionValue.h"
#include "engine/host/NumberFormat.h"

namespace arvella {

const char* const ARExtent::UnitNames[ARExtent::UnitCount] = {"cm", "in", "mm", "pct", "pt", "px"};

ARExtent::ARExtent(double value, qint32 unit)
    : value(value)
    , unit(unit)
{
}

ARExtent::~ARExtent() = default;

ARExtent ARExtent::operator+(qint64 n) const
{
    return ARExtent(value + double(n), unit);
}

ARExtent ARExtent::operator+(double d) const
{
    return ARExtent(value + d, unit);
}

ARExtent ARExtent::operator-(qint64 n) const
{
    return ARExtent(value - double(n), unit);
}

ARExtent ARExtent::operator-(double d) const
{
    return ARExtent(value - d, unit);
}

ARExtent ARExtent::operator*(qint64 n) const
{
    return ARExtent(value * double(n), unit);
}

ARExtent ARExtent::operator*(double d) const
{
    return ARExtent(value * d, unit);
}

ARExtent ARExtent::operator/(double d) const
{
    return ARExtent(value / d, unit);
}

QString ARExtent::toString() const
{
    return formatDecimal(value, 19) + unitName(unit);
}

QString ARExtent::unitName(qint32 unit)
{
    if (unit < 0 || unit >= UnitCount)
        return QString();
    return QString::fromLatin1(UnitNames[unit]);
}

qint32 ARExtent::unitFromName(const QString& name)
{
    // Exact match: unit names are written in lower case only ("50 PCT" has no unit).
    for (int i = 0; i < UnitCount; ++i) {
        if (name == QLatin1String(UnitNames[i]))
            return i;
    }
    return NoUnit;
}

bool ARExtent::parse(const QString& text, double& number, qint32& unit)
{
    qsizetype end = 0;
    while (end < text.size()) {
        const QChar c = text.at(end);
        // QChar::isDigit also accepts the decimal digits of other writing systems; the code-point
        // test limits the run to ASCII 0 to 9.
        if (!(c.isDigit() && c.unicode() < 128) && c != QLatin1Char(',') && c != QLatin1Char('-')
            && c != QLatin1Char('.'))
            break;
        ++end;
    }
    if (end == 0)
        return false;

    // For "12 px" the run ends at index 2 and the rest, " px", trims to "px". Whatever follows a
    // "%" is not looked at, so "50%x" is Pct as well.
    if (end == text.size())
        unit = NoUnit;
    else if (text.at(end) == QLatin1Char('%'))
        unit = Pct;
    else
        unit = unitFromName(text.mid(end).trimmed());

    // Written by a script: the same number in every region.
    const bool ok = readScriptNumber(text.left(end), number);
    if (!ok)
        number = 0.0;
    return ok;
}

} // namespace arvella
