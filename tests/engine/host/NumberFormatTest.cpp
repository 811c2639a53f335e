/*
 * Compares rounding, decimal formatting, width-limited formatting and factorials with tables of
 * inputs and expected results. The fixture sets the decimal separator to a point before each test
 * and clears the override afterwards, while tests that need a comma set it in their own body.
 * formatDecimal is first pinned to literal texts and then serves as the reference for
 * formatNumberToWidth at a large width. The cases gather around ties, signed zero, NaN, infinities
 * and the ends of the number ranges.
 */
#include "engine/host/NumberFormat.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>
#include <limits>

using namespace arvella;

namespace {

constexpr double Nan = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double Max = std::numeric_limits<double>::max();
constexpr double Tiny = std::numeric_limits<double>::denorm_min();
constexpr qint64 Int64Max = std::numeric_limits<qint64>::max();
constexpr qint64 Int64Min = std::numeric_limits<qint64>::min();

// Every test states its separator; none leaks into the next.
class NumberFormat : public ::testing::Test
{
protected:
    // The separator is set through a free function and outlives a test object, so a machine with a
    // comma locale would otherwise fail the texts written with a point.
    void SetUp() override { setRegionalDecimalSeparatorForTesting(QLatin1Char('.')); }
    void TearDown() override { setRegionalDecimalSeparatorForTesting(QChar()); }
};

// Ties go towards positive infinity: 2.5 gives 3, but -2.5 gives -2 and -0.5 gives 0.
// 0.49999999999999994 is the largest double below 0.5; adding 0.5 to it in double arithmetic
// yields exactly 1, so a plain floor(x + 0.5) would fail that case.
TEST_F(NumberFormat, RoundHalfUp)
{
    struct Case
    {
        double x;
        qint64 expected;
    };
    const Case cases[] = {
        {2.5, 3},
        {2.4, 2},
        {-2.5, -2},
        {-2.6, -3},
        {-0.5, 0},
        {0.5, 1},
        {-1.5, -1},
        {0.49999999999999994, 0},
        {-0.49999999999999994, 0},
        {-0.0, 0},
        // From 2^52 on every double is whole; none may be pushed to the next integer.
        {4503599627370495.5, 4503599627370496},
        {-4503599627370495.5, -4503599627370495},
        {4503599627370496.0, 4503599627370496},
        {9007199254740992.0, 9007199254740992},
        {-9007199254740992.0, -9007199254740992},
        {9223372036854774784.0, 9223372036854774784},
        // Outside the 64-bit range the result saturates; NaN gives 0.
        {9223372036854775808.0, Int64Max},
        {1e300, Int64Max},
        {Inf, Int64Max},
        {-9223372036854775808.0, Int64Min},
        {-1e300, Int64Min},
        {-Inf, Int64Min},
        {Nan, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(roundHalfUp(c.x), c.expected) << c.x;
}

// The number of decimals is an upper limit: 2.5 with 2 decimals stays "2.5", yet the zeros of 120
// are kept because they stand before the separator. Rounding starts from the exact binary value,
// and exact ties go to the even digit. A negative count acts as 0, a result of zero loses its
// minus sign, and NaN prints without a sign.
TEST_F(NumberFormat, FormatDecimalWithPoint)
{
    struct Case
    {
        double x;
        int decimals;
        QString expected;
    };
    const Case cases[] = {
        {0.1, 19, "0.1000000000000000056"},
        {0.125, 2, "0.12"}, // exact tie: to the even digit
        {0.375, 2, "0.38"},
        {2.5, 0, "2"},
        {3.5, 0, "4"},
        {2.675, 2, "2.67"}, // the double lies below 2.675
        {2.5, 2, "2.5"},
        {3, 2, "3"},
        {120, 0, "120"},
        {100, 0, "100"},
        {1.5, 19, "1.5"},
        {0.001, 2, "0"},
        {-1.25, 1, "-1.2"},
        {-0.0, 2, "0"},
        {-0.001, 2, "0"},
        {1e21, 0, "1000000000000000000000"},
        {1.7, -1, "2"},
        {Nan, 2, "nan"},
        {-Nan, 2, "nan"},
        {Inf, 3, "inf"},
        {-Inf, 0, "-inf"},
        {Tiny, 19, "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatDecimal(c.x, c.decimals), c.expected) << c.x << " " << c.decimals;
}

TEST_F(NumberFormat, FormatDecimalExtremes)
{
    // The longest text of 19 decimals: a sign and 309 digits.
    const QString largest = formatDecimal(-Max, 19);
    // Max is a whole number, so its 19 decimals are zeros and vanish together with the separator.
    EXPECT_EQ(largest.size(), 310);
    EXPECT_TRUE(largest.startsWith("-17976931348623157081")) << largest.toStdString();

    // The smallest subnormal needs 1074 decimals; asking for more adds nothing.
    const QString tiny = formatDecimal(Tiny, 5000);
    // The 2 stands for the leading zero and the separator in front of the 1074 decimals.
    EXPECT_EQ(tiny.size(), 2 + 1074);
    EXPECT_TRUE(tiny.startsWith("0.000")) << tiny.left(10).toStdString();
    EXPECT_TRUE(tiny.endsWith("3447265625")) << tiny.right(10).toStdString();
    EXPECT_EQ(formatDecimal(Tiny, 1074), tiny);
}

// The separator changes nothing else: whole numbers and NaN contain none and read the same as with
// a point.
TEST_F(NumberFormat, FormatDecimalWithComma)
{
    setRegionalDecimalSeparatorForTesting(QLatin1Char(','));
    struct Case
    {
        double x;
        int decimals;
        QString expected;
    };
    const Case cases[] = {
        {0.25, 2, "0,25"}, {1000.5, 3, "1000,5"}, {3, 2, "3"},
        {120, 0, "120"},   {-0.0, 1, "0"},        {Nan, 1, "nan"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatDecimal(c.x, c.decimals), c.expected) << c.x << " " << c.decimals;
}

TEST_F(NumberFormat, WidthOfValueConversionsNeverCuts)
{
    const double values[] = {0,
                             -0.0,
                             0.1,
                             1.0 / 3.0,
                             -2.675,
                             1e-300,
                             Tiny,
                             1e15 + 0.3,
                             123456789.987654321,
                             9007199254740993.0,
                             1e308,
                             Max,
                             -Max,
                             Nan,
                             Inf,
                             -Inf};
    for (QChar separator : {QChar(u'.'), QChar(u',')}) {
        setRegionalDecimalSeparatorForTesting(separator);
        for (double x : values) {
            // The old content must be replaced, not appended to.
            QString text = "stale";
            // With 19 decimals a text has at most a sign, 309 digits, a separator and 19 decimals,
            // 330 characters in all, so a width of 349 cuts nothing.
            formatNumberToWidth(x, text, 349);
            EXPECT_EQ(text, formatDecimal(x, 19)) << x;
        }
    }
}

// A text that is too long is rounded again with as many decimals as the width minus the position
// of the separator. For 123.456 at width 5 that is 5 - 3 = 2, giving "123.46". The separator
// itself is not counted, so the result can be one character longer than the width, and whole
// digits are kept even when they exceed it. A width of 0 or less sets no limit.
TEST_F(NumberFormat, NarrowWidthReRounds)
{
    struct Case
    {
        QChar separator;
        double x;
        int width;
        QString expected;
    };
    const Case cases[] = {
        {u'.', 1.0 / 3.0, 5, "0.3333"},      // separator at 1: 4 decimals
        {u'.', 123.456, 5, "123.46"},        // separator at 3: 2 decimals
        {u'.', 123456789.5, 5, "123456790"}, // separator beyond the width: none
        {u'.', 2.5, 2, "2.5"},               // short enough already
        {u'.', 1.0 / 3.0, 0, "0.3333333333333333148"},
        {u'.', 1.0 / 3.0, -4, "0.3333333333333333148"},
        {u',', 2.675, 4, "2,675"}, // read back by the region's separator
        {u'.', Nan, 2, "nan"},
        {u'.', -Inf, 3, "-inf"},
    };
    for (const Case& c : cases) {
        setRegionalDecimalSeparatorForTesting(c.separator);
        QString text;
        formatNumberToWidth(c.x, text, c.width);
        EXPECT_EQ(text, c.expected) << c.x << " " << c.width;
    }
}

// The product is kept modulo 2^32: 13! is 6227020800, less 4294967296 gives 1932053504. 33!
// contains the factor two 31 times, which leaves just the top bit, and 34! contains it 32 times,
// so the result is 0 from there on.
TEST_F(NumberFormat, Factorial)
{
    struct Case
    {
        quint32 n;
        quint32 expected;
    };
    const Case cases[] = {
        {0, 1},  {1, 1},           {5, 120}, {12, 479001600}, {13, 1932053504}, {33, 2147483648u},
        {34, 0}, {4294967295u, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(factorial(c.n), c.expected) << c.n;
}

TEST_F(NumberFormat, SeparatorReturnsToTheSystemOne)
{
    setRegionalDecimalSeparatorForTesting(QLatin1Char(','));
    EXPECT_EQ(regionalDecimalSeparator(), QLatin1Char(','));
    // A null QChar removes the override instead of becoming the separator, which is what TearDown
    // relies on.
    setRegionalDecimalSeparatorForTesting(QChar());
    EXPECT_EQ(QString(regionalDecimalSeparator()), QLocale::system().decimalPoint());
}

} // namespace
