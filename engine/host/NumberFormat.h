#pragma once

#include <QChar>
#include <QString>
#include <QtGlobal>

namespace arvella {

// The engine's one rounding rule: the nearest integer, halves toward positive infinity (2.5 -> 3,
// -2.5 -> -2). NaN gives 0; values beyond the 64-bit range give the nearest 64-bit limit.
qint64 roundHalfUp(double x);

// x in fixed notation with the given number of decimals, correctly rounded from the double's exact
// value (an exact tie goes to the even digit), with the regional decimal separator and without
// trailing fraction zeros or a trailing separator. "nan", "inf" and "-inf" for the special values.
// A text whose digits are all zero carries no minus sign. Negative decimals count as 0.
QString formatDecimal(double x, int decimals);

// formatDecimal(x, 19); when width > 0 and that text is longer, it is read back and formatted again
// with (width - position of the separator) decimals. No text of 19 decimals reaches 349
// characters, which is the width the value conversions pass.
void formatNumberToWidth(double x, QString& text, int width);

// n!, wrapping modulo 2^32 (13! and above wrap; 34! and above are 0).
quint32 factorial(quint32 n);

// The decimal separator of the user's region (QLocale::system()), unless a test fixed one.
QChar regionalDecimalSeparator();
// Fixes the regional decimal separator; a null QChar returns to the system's.
void setRegionalDecimalSeparatorForTesting(QChar separator);

} // namespace arvella
