#include "engine/stimuli/Shape.h"

#include "engine/attributes/KeywordAttributes.h"
#include "engine/expressions/ColorSetting.h"
#include "tests/support/StimulusScript.h"

#include <gtest/gtest.h>

#include <vector>

using namespace arvella;
using arvella::testing::g_sent;
using arvella::testing::StimulusScript;

namespace {

QString rectText(const PixelRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.left).arg(r.top).arg(r.width).arg(r.height);
}

// A script with one shape "s" of the given body, built and prepared on an 800 x 600 display.
struct PreparedShape
{
    explicit PreparedShape(const QString& body)
    {
        built = s.build(QStringLiteral("<shape s>\n") + body + QStringLiteral("\n</shape>\n"));
        shape = s.stimulus<Shape>("s");
        if (shape)
            prepared = shape->prepare();
    }
    QString messages() const { return s.messages().join(u'\n'); }

    StimulusScript s;
    Shape* shape = nullptr;
    bool built = false;
    bool prepared = false;
};

// A box of 100 x 50 with its top left corner at the canvas's.
const QString TopLeftBox =
    QStringLiteral("/size = (100, 50)\n/position = (0px, 0px)\n/halign = left\n/valign = top\n");

} // namespace

// Which window points a mouse or touch response finds in a shape: the outline of the circle and
// the triangle, edges included; the half-open box of the rectangle.
TEST(ShapeContains, PointsInsideTheOutline)
{
    struct Point
    {
        qint32 x;
        qint32 y;
        bool inside;
    };
    struct Case
    {
        const char* shape;
        std::vector<Point> points;
    };
    const std::vector<Case> cases = {
        // Radii 50 and 25 about (50, 25).
        {"circle",
         {{50, 25, true},
          {0, 0, false},
          {100, 25, true},
          {0, 25, true},
          {50, 50, true},
          {50, 51, false},
          {90, 41, false},
          {85, 35, true},
          {101, 25, false}}},
        // Apex (50, 0), base corners (0, 50) and (100, 50).
        {"triangle",
         {{50, 0, true},
          {0, 50, true},
          {100, 50, true},
          {50, 25, true},
          {0, 49, false},
          {1, 49, true},
          {99, 49, true},
          {100, 49, false},
          {49, 0, false},
          {50, 51, false}}},
        {"rectangle", {{0, 0, true}, {99, 49, true}, {100, 25, false}, {50, 50, false}, {-1, 10, false}}},
    };
    for (const Case& c : cases) {
        PreparedShape p(TopLeftBox + QStringLiteral("/shape = %1").arg(QLatin1String(c.shape)));
        ASSERT_TRUE(p.built && p.prepared) << c.shape << "\n" << p.messages().toStdString();
        ASSERT_EQ(rectText(p.shape->rect()), QStringLiteral("0,0 100x50"));
        for (const Point& point : c.points)
            EXPECT_EQ(p.shape->contains(point.x, point.y), point.inside)
                << c.shape << " (" << point.x << ", " << point.y << ")";
    }
}

// An odd size: the radii are rounded half away from zero, and so is the apex.
TEST(ShapeContains, OddSizesRoundTheRadiiAndTheApexAwayFromZero)
{
    {
        PreparedShape circle(QStringLiteral("/size = (101, 51)\n/position = (0px, 0px)\n/halign = left\n"
                                            "/valign = top\n/shape = circle"));
        ASSERT_TRUE(circle.built && circle.prepared) << circle.messages().toStdString();
        // Radii 51 and 26 about (51, 26): (0, 26) lies 51 to the left, on the outline.
        EXPECT_TRUE(circle.shape->contains(0, 26));
        EXPECT_TRUE(circle.shape->contains(102, 26));
        EXPECT_FALSE(circle.shape->contains(103, 26));
    }
    PreparedShape triangle(QStringLiteral("/size = (101, 50)\n/position = (0px, 0px)\n/halign = left\n"
                                          "/valign = top\n/shape = triangle"));
    ASSERT_TRUE(triangle.built && triangle.prepared) << triangle.messages().toStdString();
    // The apex at x = 50.5 rounded: 51.
    EXPECT_TRUE(triangle.shape->contains(51, 0));
    EXPECT_FALSE(triangle.shape->contains(50, 0));
}

// A shape cut by the canvas's edge is still tested around its own centre: the clipped rectangle
// is only where it is drawn.
TEST(ShapeContains, AShapePartlyOffTheCanvasKeepsItsWholeOutline)
{
    // A circle of radius 25 centred on the canvas's left edge, at (0, 300).
    PreparedShape p(QStringLiteral("/size = (50, 50)\n/position = (0px, 300px)\n/shape = circle"));
    ASSERT_TRUE(p.built && p.prepared) << p.messages().toStdString();
    EXPECT_EQ(rectText(p.shape->rect()), QStringLiteral("0,275 25x50")) << "drawn: the part on the canvas";
    EXPECT_EQ(rectText(p.shape->outline()), QStringLiteral("-25,275 50x50"));
    EXPECT_EQ(rectText(p.shape->sourceRect()), QStringLiteral("25,0 25x50"));
    struct Point
    {
        qint32 x;
        qint32 y;
        bool inside;
    };
    // Around the clipped rectangle's centre (13, 300) with radii 13 and 25, (2, 276) would be
    // outside and (26, 300) inside: around the true centre it is the other way round.
    const std::vector<Point> points = {
        {0, 300, true},   {2, 276, true},   {20, 300, true},  {25, 300, true},
        {26, 300, false}, {20, 284, false}, {-25, 300, true},
    };
    for (const Point& point : points)
        EXPECT_EQ(p.shape->contains(point.x, point.y), point.inside)
            << "(" << point.x << ", " << point.y << ")";
}

TEST(ShapeContains, NothingIsInsideAShapeNotYetPlaced)
{
    StimulusScript s;
    ASSERT_TRUE(s.build(QStringLiteral("<shape s>\n/size = (100, 50)\n/shape = circle\n</shape>\n")));
    Shape* shape = s.stimulus<Shape>("s");
    ASSERT_NE(shape, nullptr);
    EXPECT_FALSE(shape->contains(0, 0));
    EXPECT_FALSE(shape->contains(400, 300));
}

TEST(ShapeBuild, SizeIsMandatoryAndTheShapeAKeyword)
{
    struct Case
    {
        const char* body;
        qint32 kind;
        QStringList messages; // "attribute: E: text"
    };
    const std::vector<Case> cases = {
        {"/size = (10, 10)", ShapeRectangle, {}},
        {"/width = 10\n/height = 20\n/shape = triangle", ShapeTriangle, {}},
        {"/shape = circle", ShapeCircle, {"size: E: Mandatory attribute is not defined."}},
        {"/width = 10", ShapeRectangle, {"size: E: Mandatory attribute is not defined."}},
        {"/size = (10, 10)\n/shape = square", ShapeRectangle, {"shape: E: 'square' is not a valid setting."}},
        {"/size = (10, 10)\n/color = purplish",
         ShapeRectangle,
         {"color: E: 'purplish' is not a valid setting."}},
    };
    for (const Case& c : cases) {
        StimulusScript s;
        s.build(QStringLiteral("<shape s>\n%1\n</shape>\n").arg(QLatin1String(c.body)));
        Shape* shape = s.stimulus<Shape>("s");
        ASSERT_NE(shape, nullptr) << c.body;
        EXPECT_EQ(shape->shapeKind(), c.kind) << c.body;
        QStringList sent;
        for (const RuntimeMessage& message : g_sent) {
            if (message.kind() == RuntimeMessageKind::ScriptError)
                sent << message.attribute() + QStringLiteral(": E: ") + message.text();
            else if (message.kind() == RuntimeMessageKind::ScriptWarning)
                sent << message.attribute() + QStringLiteral(": W: ") + message.text();
        }
        EXPECT_EQ(sent.join(u'\n').toStdString(), c.messages.join(u'\n').toStdString()) << c.body;
    }
}

// A shape's one item is its name: /items (no attribute of a shape) and /select change nothing,
// and every prepare shows it.
TEST(ShapeItems, TheOnlyItemIsTheShapesOwnName)
{
    StimulusScript s;
    ASSERT_TRUE(
        s.build(QStringLiteral("<shape dot>\n/size = (10, 10)\n/items = (\"a\", \"b\")\n/select = sequence\n"
                               "</shape>\n")))
        << s.messages().join(u'\n').toStdString();
    EXPECT_EQ(s.messages(), QStringList{QStringLiteral("W: /items is not a known attribute.")});
    Shape* shape = s.stimulus<Shape>("dot");
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(s.integer(QStringLiteral("shape.dot.itemcount")), 1);
    EXPECT_EQ(s.text(QStringLiteral("shape.dot.currentitem")), QStringLiteral("dot"));
    for (int trial = 0; trial < 3; ++trial) {
        ASSERT_TRUE(shape->prepare());
        EXPECT_EQ(shape->currentItemNumber(), 1);
        shape->release();
        s.nextTrial();
    }
}

TEST(ShapeProperties, TheColourReadsAndWritesAsOneNumberOrByChannel)
{
    PreparedShape p(QStringLiteral("/size = (10, 10)\n/color = (255, 128, 0)"));
    ASSERT_TRUE(p.built && p.prepared) << p.messages().toStdString();
    StimulusScript& s = p.s;
    EXPECT_EQ(s.integer(QStringLiteral("shape.s.color")), 255 + 128 * 256);
    EXPECT_EQ(s.integer(QStringLiteral("shape.s.colorgreen")), 128);
    s.run(QStringLiteral("shape.s.color = 16711680"));
    EXPECT_EQ(s.integer(QStringLiteral("shape.s.colorred")), 0);
    EXPECT_EQ(s.integer(QStringLiteral("shape.s.colorblue")), 255);
    EXPECT_EQ(p.shape->color().channelByte(ColorSetting::Alpha), 255)
        << "a colour number leaves the shape opaque";
    s.run(QStringLiteral("shape.s.colorred = 7"));
    EXPECT_EQ(s.integer(QStringLiteral("shape.s.color")), 7 + 255 * 65536);
}

// The surface holds the filled shape at its size; every frame copies it, and a lost display's
// stale surface is made again first.
TEST(ShapeRendering, TheShapeIsMadeOnceAndCopiedEachFrame)
{
    PreparedShape p(TopLeftBox + QStringLiteral("/shape = triangle\n/color = red"));
    ASSERT_TRUE(p.built && p.prepared) << p.messages().toStdString();
    EXPECT_EQ(p.s.display->linesStartingWith(QStringLiteral("shape surface")),
              QStringList{QStringLiteral("shape surface 100x50 shape 2 color 255,0,0,255")});
    p.s.display->log.clear();
    ASSERT_TRUE(p.shape->draw());
    EXPECT_EQ(p.s.display->log, QStringList{QStringLiteral("draw 1 at 0,0 100x50 from 0,0 100x50")});

    p.s.display->log.clear();
    p.s.display->advanceGeneration();
    ASSERT_TRUE(p.shape->draw());
    EXPECT_EQ(p.s.display->log, (QStringList{QStringLiteral("release 1"),
                                             QStringLiteral("shape surface 100x50 shape 2 color 255,0,0,255"),
                                             QStringLiteral("draw 2 at 0,0 100x50 from 0,0 100x50")}));
    p.shape->release();
    EXPECT_EQ(p.s.display->liveSurfaces(), 0);
}

TEST(ShapeRendering, ASizeOfNoPixelsPreparesWithNothingToDraw)
{
    PreparedShape empty(QStringLiteral("/size = (0, 10)"));
    ASSERT_TRUE(empty.built && empty.prepared) << empty.messages().toStdString();
    EXPECT_EQ(empty.shape->surface(), nullptr);
    empty.s.display->log.clear();
    ASSERT_TRUE(empty.shape->draw());
    EXPECT_EQ(empty.s.display->log, QStringList());
}
