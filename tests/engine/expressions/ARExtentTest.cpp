/*
 * Checks extents, numbers with a unit, on their way from text to value, through arithmetic and
 * back to text. The tests are tables of literal cases, run through parse, toString or an operator
 * and compared with the exact double expected. The fixture sets the regional decimal separator to
 * a point around each test, so the region of the machine cannot alter what is read or printed.
 */
#include "engine/expressions/ARExtent.h"

#include "engine/host/NumberFormat.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace arvella;

namespace {

// The separator is set through a free function and so outlives the fixture object. TearDown
// replaces the point with a null QChar so that later tests do not inherit it.
class ARExtentTest : public ::testing::Test
{
protected:
    void SetUp() override { setRegionalDecimalSeparatorForTesting(QLatin1Char('.')); }
    void TearDown() override { setRegionalDecimalSeparatorForTesting(QChar()); }
};

TEST_F(ARExtentTest, Parse)
{
    // Outputs start at sentinels so that "left unchanged" shows.
    constexpr double Untouched = -123.0;
    constexpr qint32 UntouchedUnit = 99;
    // Result, number and unit are judged apart, because an unknown unit is no failure: "5e3px"
    // succeeds with 5, since the number prefix ends before the e and the rest, "e3px", matches no
    // unit name.
    struct Case
    {
        const char* text;
        bool ok;
        double number;
        qint32 unit;
    };
    const Case cases[] = {
        {"50%", true, 50, ARExtent::Pct},
        {"50pct", true, 50, ARExtent::Pct},
        {"12.5pct", true, 12.5, ARExtent::Pct},
        {"12 px", true, 12, ARExtent::Px},
        {"12px ", true, 12, ARExtent::Px},
        {"-3cm", true, -3, ARExtent::Cm},
        {"2in", true, 2, ARExtent::In},
        {"7mm", true, 7, ARExtent::Mm},
        {"-16pt", true, -16, ARExtent::Pt},
        {"3", true, 3, ARExtent::NoUnit},
        {".5px", true, 0.5, ARExtent::Px},
        // Unknown or upper-case unit names give no unit, the number still counts.
        {"12abc", true, 12, ARExtent::NoUnit},
        {"50 PCT", true, 50, ARExtent::NoUnit},
        {"50PX", true, 50, ARExtent::NoUnit},
        {"5 %", true, 5, ARExtent::NoUnit},
        {"5e3px", true, 5, ARExtent::NoUnit},
        // A prefix that does not read as a number fails with 0, the unit is stored all the same.
        {"1,5", false, 0, ARExtent::NoUnit},
        {"1.2.3", false, 0, ARExtent::NoUnit},
        {"1.2.3px", false, 0, ARExtent::Px},
        {"-", false, 0, ARExtent::NoUnit},
        {"--5%", false, 0, ARExtent::Pct},
        // No number prefix: nothing is written.
        {"", false, Untouched, UntouchedUnit},
        {"px", false, Untouched, UntouchedUnit},
        {" 5px", false, Untouched, UntouchedUnit},
        {"+5px", false, Untouched, UntouchedUnit},
    };
    for (const Case& c : cases) {
        // Set anew for each row; otherwise a row that must leave its outputs alone would show the
        // values of the row before.
        double number = Untouched;
        qint32 unit = UntouchedUnit;
        EXPECT_EQ(ARExtent::parse(QString::fromLatin1(c.text), number, unit), c.ok) << c.text;
        EXPECT_EQ(number, c.number) << c.text;
        EXPECT_EQ(unit, c.unit) << c.text;
    }
}

TEST_F(ARExtentTest, ToString)
{
    struct Case
    {
        ARExtent extent;
        const char* expected;
    };
    // 0.1 prints the digits of its nearest double down to the 19th decimal, while 1e-20 lies below
    // that decimal and prints as a bare 0. Negative zero loses its sign.
    const Case cases[] = {
        {ARExtent(-16, ARExtent::Pt), "-16pt"},
        {ARExtent(12.5, ARExtent::Pct), "12.5pct"},
        {ARExtent(3), "3"},
        {ARExtent(0.1, ARExtent::Pct), "0.1000000000000000056pct"},
        {ARExtent(2, ARExtent::Cm), "2cm"},
        {ARExtent(2, ARExtent::In), "2in"},
        {ARExtent(2, ARExtent::Mm), "2mm"},
        {ARExtent(2, ARExtent::Px), "2px"},
        {ARExtent(1e-20, ARExtent::Px), "0px"},
        {ARExtent(-0.0, ARExtent::Px), "0px"},
        // Unit indexes outside the table print no name.
        {ARExtent(2, 6), "2"},
        {ARExtent(2, -7), "2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.extent.toString().toStdString(), c.expected);
}

TEST_F(ARExtentTest, ArithmeticKeepsTheUnit)
{
    const ARExtent e(3, ARExtent::Px);
    struct Case
    {
        ARExtent result;
        double value;
    };
    // Operands and results are whole numbers, halves and quarters, which a double holds exactly,
    // so they can be compared without a tolerance.
    const Case cases[] = {
        {e + qint64(2), 5},  {e + 0.5, 3.5},  {e - qint64(5), -2}, {e - 0.25, 2.75},
        {e * qint64(-2), -6}, {e * 1.5, 4.5}, {e / 2.0, 1.5},      {e / double(qint64(4)), 0.75},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result.value, c.value);
        EXPECT_EQ(c.result.unit, ARExtent::Px);
    }
    EXPECT_EQ(e.value, 3.0); // the operand itself is unchanged
}

TEST_F(ARExtentTest, DefaultsAndUnitTable)
{
    const ARExtent fresh;
    EXPECT_EQ(fresh.value, 0.0);
    EXPECT_EQ(fresh.unit, ARExtent::NoUnit);

    // The table stays sorted and every name maps back to its index.
    for (int i = 0; i < ARExtent::UnitCount; ++i) {
        // Strictly less also rules out two equal names, which could not both map back to their own
        // index.
        if (i > 0) {
            EXPECT_LT(std::strcmp(ARExtent::UnitNames[i - 1], ARExtent::UnitNames[i]), 0);
        }
        EXPECT_EQ(ARExtent::unitFromName(ARExtent::unitName(i)), i);
    }
    EXPECT_EQ(ARExtent::unitFromName(QStringLiteral("em")), ARExtent::NoUnit);
    EXPECT_EQ(ARExtent::unitFromName(QString()), ARExtent::NoUnit);
    EXPECT_TRUE(ARExtent::unitName(ARExtent::NoUnit).isEmpty());
}

} // namespace
