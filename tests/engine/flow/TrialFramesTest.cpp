// The mouse drawing of a trial with a /draw brush, on a display that records every drawing call:
// which points a line puts the brush on (both ends included, the Bresenham steps in between) and
// that erasing puts the screen colour where drawing put the brush.

#include "engine/flow/Trial.h"

#include "tests/support/StimulusScript.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace arvella {
namespace {

using arvella::testing::StimulusScript;

class TrialDrawingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s.build(QStringLiteral("<text brush> /items = (\"*\") </text>\n"
                                           "<trial t> /draw = brush /validresponse = (\" \") </trial>\n")))
            << s.messages().join(u'\n').toStdString();
        t = dynamic_cast<Trial*>(s.script->findElement(ElementFamily::Trials, QStringLiteral("t")));
        ASSERT_NE(t, nullptr);
        ASSERT_TRUE(t->hasDrawing());
        ASSERT_TRUE(s.stimulus("brush")->prepare());
        s.display->log.clear();
    }

    // The centres of the rectangles that lines of the log starting with prefix ("draw", "fill")
    // put on the screen, as "x,y".
    QStringList centres(const QString& prefix) const
    {
        static const QRegularExpression rect(QStringLiteral("(-?\\d+),(-?\\d+) (\\d+)x(\\d+)"));
        QStringList points;
        for (const QString& line : s.display->linesStartingWith(prefix + u' ')) {
            const QRegularExpressionMatch match = rect.match(line);
            if (!match.hasMatch())
                continue;
            points << QStringLiteral("%1,%2")
                          .arg(match.captured(1).toInt() + match.captured(3).toInt() / 2)
                          .arg(match.captured(2).toInt() + match.captured(4).toInt() / 2);
        }
        return points;
    }

    StimulusScript s;
    Trial* t = nullptr;
};

TEST_F(TrialDrawingTest, ALinePutsTheBrushOnEveryPointBetweenItsEnds)
{
    struct Case
    {
        int x1, y1, x2, y2;
        const char* points;
    };
    const Case cases[] = {
        {100, 100, 104, 100, "100,100 101,100 102,100 103,100 104,100"},
        {102, 105, 102, 101, "102,101 102,102 102,103 102,104 102,105"},
        {103, 103, 103, 103, "103,103"},
        // Along x, y moving when the decision value is above 0.
        {100, 100, 104, 102, "100,100 101,100 102,101 103,101 104,102"},
        // The ends are taken in the order of x.
        {104, 102, 100, 100, "100,100 101,100 102,101 103,101 104,102"},
        // Along y, upwards and downwards.
        {100, 100, 101, 103, "100,100 100,101 101,102 101,103"},
        {100, 103, 102, 100, "100,103 101,102 101,101 102,100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("(%1,%2)-(%3,%4)").arg(c.x1).arg(c.y1).arg(c.x2).arg(c.y2).toStdString());
        s.display->log.clear();
        ASSERT_TRUE(t->drawLine(c.x1, c.y1, c.x2, c.y2, false));
        EXPECT_EQ(centres(QStringLiteral("draw")).join(u' '), QLatin1String(c.points));
    }
}

TEST_F(TrialDrawingTest, ErasingFillsWhereDrawingPutTheBrush)
{
    ASSERT_TRUE(t->drawLine(100, 100, 103, 102, false));
    const QStringList drawn = centres(QStringLiteral("draw"));
    s.display->log.clear();
    ASSERT_TRUE(t->drawLine(100, 100, 103, 102, true));
    EXPECT_TRUE(centres(QStringLiteral("draw")).isEmpty());
    EXPECT_EQ(centres(QStringLiteral("fill")), drawn);
    // The screen colour (white) goes where the brush was.
    for (const QString& line : s.display->linesStartingWith(QStringLiteral("fill ")))
        EXPECT_TRUE(line.endsWith(QStringLiteral(" 255,255,255,255"))) << line.toStdString();
}

// A failing draw stops the line at once.
TEST_F(TrialDrawingTest, AFailingDrawEndsTheLine)
{
    s.display->fillsSucceed = false;
    EXPECT_FALSE(t->drawLine(100, 100, 104, 100, false));
    EXPECT_EQ(s.display->linesStartingWith(QStringLiteral("fill ")).size(), 1);
}

} // namespace
} // namespace arvella
