/*
 * Checks how toQFont turns a LogicalFont or an ARFont into a QFont. A table pairs LogicalFonts
 * with the attributes expected of the result, and one loop converts each row and compares them. A
 * second test converts an ARFont with its style flags and pixel height set, then a LogicalFont
 * whose height is left at its default.
 */
#include "engine/native/display/QtFont.h"

#include <gtest/gtest.h>

#include <vector>

using namespace arvella;

namespace {

// Only the requested attributes are compared: resolving a font needs no display here.
TEST(QtFontTest, PlatformFontsBecomeToolkitFonts)
{
    struct Case
    {
        LogicalFont font;
        int pixelSize;
        QFont::Weight weight;
        QFont::StyleHint hint;
        QFont::StyleStrategy strategy;
        bool fixedPitch;
    };
    // The four numbers share one type, so swapped arguments still compile; keep the order height,
    // weight, pitchAndFamily, quality.
    auto make = [](qint32 height, qint32 weight, qint32 pitchAndFamily, qint32 quality) {
        LogicalFont font;
        font.height = height;
        font.face = QStringLiteral("Verdana");
        font.weight = weight;
        font.pitchAndFamily = pitchAndFamily;
        font.quality = quality;
        return font;
    };
    // The rows cover the edges of each range: weights 0 and -3 both give Normal, and 5000 is
    // capped at 950. The last height is the smallest qint32, whose magnitude does not fit the
    // type, so 2147483647 is expected.
    const std::vector<Case> cases = {
        {make(-21, 400, 0, fontquality::Default), 21, QFont::Normal, QFont::AnyStyle,
         QFont::PreferDefault, false},
        // A cell height counts like a character height.
        {make(21, 700, fontpitch::Swiss | fontpitch::Variable, fontquality::ClearType), 21,
         QFont::Bold, QFont::SansSerif, QFont::PreferAntialias, false},
        {make(-12, 0, fontpitch::Modern | fontpitch::Fixed, fontquality::NonAntialiased), 12,
         QFont::Normal, QFont::Monospace, QFont::NoAntialias, true},
        {make(-12, 5000, fontpitch::Roman, fontquality::Antialiased), 12, QFont::Weight(950),
         QFont::Serif, QFont::PreferAntialias, false},
        {make(-12, -3, fontpitch::Script, fontquality::Draft), 12, QFont::Normal, QFont::Cursive,
         QFont::PreferDefault, false},
        {make(-2147483647 - 1, 100, fontpitch::Decorative, fontquality::Proof), 2147483647,
         QFont::Thin, QFont::Decorative, QFont::PreferDefault, false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // The EXPECT checks carry on after a failure, so the row index tells which case a message
        // belongs to.
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        const QFont font = toQFont(c.font);
        EXPECT_EQ(font.family(), QStringLiteral("Verdana"));
        EXPECT_EQ(font.pixelSize(), c.pixelSize);
        EXPECT_EQ(font.weight(), c.weight);
        EXPECT_EQ(font.styleHint(), c.hint);
        EXPECT_EQ(font.styleStrategy(), c.strategy);
        EXPECT_EQ(font.fixedPitch(), c.fixedPitch);
    }
}

TEST(QtFontTest, StyleFlagsAndTheDescriptionsCurrentHeight)
{
    ARFont description(nullptr);
    description.setFace(QStringLiteral("Courier"));
    description.setItalic(true);
    description.setUnderline(true);
    description.setStrikeout(true);
    description.setFixedHeight(ARExtent(18.0, ARExtent::Px));
    const QFont font = toQFont(description);
    EXPECT_EQ(font.family(), QStringLiteral("Courier"));
    EXPECT_EQ(font.pixelSize(), 18);
    EXPECT_TRUE(font.italic());
    EXPECT_TRUE(font.underline());
    EXPECT_TRUE(font.strikeOut());

    // A zero height leaves the toolkit's own size.
    LogicalFont zero;
    // Compared with a fresh QFont because the default differs between setups; pixelSize() is -1
    // for a font sized in points.
    EXPECT_EQ(toQFont(zero).pixelSize(), QFont().pixelSize());
}

} // namespace
