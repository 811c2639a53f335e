#pragma once

#include <QString>
#include <QtGlobal>

namespace arvella {

// A length as a script writes it: a number and the unit it was given in (12.5pct, 2cm, -16pt).
// Turning it into pixels is the display's business; this type only keeps, combines and prints it.
class ARExtent
{
public:
    // Unit indexes; they are positions in UnitNames.
    enum Unit : qint32
    {
        NoUnit = -1,
        Cm = 0,
        In = 1,
        Mm = 2,
        Pct = 3,
        Pt = 4,
        Px = 5,
    };
    static constexpr int UnitCount = 6;
    // "cm", "in", "mm", "pct", "pt", "px": sorted, indexed by Unit.
    static const char* const UnitNames[UnitCount];

    // 0 without unit.
    ARExtent() = default;
    explicit ARExtent(double value, qint32 unit = NoUnit);
    ARExtent(const ARExtent&) = default;
    ARExtent& operator=(const ARExtent&) = default;
    virtual ~ARExtent();

    // Arithmetic with a plain number; the result keeps this extent's unit. Combining two extents
    // is the expression language's decision, not this type's.
    ARExtent operator+(qint64 n) const;
    ARExtent operator+(double d) const;
    ARExtent operator-(qint64 n) const;
    ARExtent operator-(double d) const;
    ARExtent operator*(qint64 n) const;
    ARExtent operator*(double d) const;
    // Callers never pass 0 (the expression language turns a division by zero into an empty value).
    ARExtent operator/(double d) const;

    // Same number (IEEE equality) and same unit.
    bool operator==(const ARExtent& other) const = default;

    // The number with up to 19 decimals, without trailing zeros or a trailing separator, followed
    // by the unit's name; nothing follows for NoUnit or an index outside the table.
    // (-16, Pt) -> "-16pt", (12.5, Pct) -> "12.5pct", (3, NoUnit) -> "3".
    QString toString() const;

    // The unit's name, or an empty text for NoUnit or an index outside the table.
    static QString unitName(qint32 unit);
    // The unit whose name is exactly name (lower case only), else NoUnit.
    static qint32 unitFromName(const QString& name);

    // Reads "<number><unit>". The number is the longest leading run of digits, ",", "-" and ".";
    // without one the result is false and both outputs stay unchanged. A "%" right behind the
    // number is Pct; otherwise the rest, trimmed, must be one of the unit names in lower case
    // (else NoUnit); nothing behind the number is NoUnit. The number is read as a script writes
    // it, with "." as the only decimal separator in every region (readScriptNumber; 0 when it does
    // not read), and the result is true exactly when it reads; the unit is stored either way.
    // "50%" and "50pct" give (50, Pct), "12 px" gives (12, Px), "12abc" (12, NoUnit), "50 PCT"
    // (50, NoUnit); "1,5" and "1.2.3" fail.
    static bool parse(const QString& text, double& number, qint32& unit);

    double value = 0.0;
    qint32 unit = NoUnit;
};

} // namespace arvella
