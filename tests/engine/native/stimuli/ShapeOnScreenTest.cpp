// Shape stimuli drawn by the engine's renderer on the simulated display: each kind, colour and size
// as an image hash, with the pixels that show its outline.

#include "engine/stimuli/Shape.h"
#include "tests/support/StimulusOnScreen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

using namespace arvella;
using arvella::testing::StimulusOnScreen;

namespace {

QString rectText(const PixelRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.left).arg(r.top).arg(r.width).arg(r.height);
}

class ShapeOnScreen : public StimulusOnScreen
{
protected:
    QRgb screenPixel(int x, int y) const { return display->primaryImage().pixel(x, y) | 0xFF000000u; }
};

} // namespace

// The image hashes of the three shapes in several colours, sizes and places. Each hash stands for
// one exact picture on the screen. After a deliberate change, run with
// ARVELLA_PRINT_SHAPE_HASHES=1 and copy the new values in (ARVELLA_SHAPE_SCREENSHOTS=folder keeps
// a picture of each case there).
TEST_F(ShapeOnScreen, ShapesLookTheSameOnEveryMachine)
{
    struct Case
    {
        const char* name;
        const char* body;
        const char* rect;
        QRgb centre; // the colour at the centre of the box
        quint64 hash;
    };
    const QRgb black = qRgb(0, 0, 0);
    const std::vector<Case> cases = {
        {"rectangle", "/size = (200, 100)", "860,490 200x100", black, 0x986eecf8bf9a79b7ull},
        {"circle", "/shape = circle\n/size = (200, 200)\n/color = red", "860,440 200x200", qRgb(255, 0, 0),
         0xb475971af356e2f1ull},
        {"ellipse", "/shape = circle\n/size = (300, 100)\n/color = blue", "810,490 300x100", qRgb(0, 0, 255),
         0xc559ba3db3d8fecdull},
        {"triangle", "/shape = triangle\n/size = (200, 150)\n/color = (0, 160, 0)", "860,465 200x150",
         qRgb(0, 160, 0), 0x77a93f143e17c328ull},
        {"wide_triangle", "/shape = triangle\n/size = (10%, 5%)\n/color = (10, 200, 30)", "864,513 192x54",
         qRgb(10, 200, 30), 0x41a3065161ad977aull},
        {"small_circle", "/shape = circle\n/size = (5, 5)\n/color = red", "958,538 5x5", qRgb(255, 0, 0),
         0x86d077ed3e123470ull},
        {"top_left",
         "/size = (120, 80)\n/color = yellow\n/position = (0%, 0%)\n/halign = left\n/valign = top",
         "0,0 120x80", qRgb(255, 255, 0), 0x00aac3fcfe5ee30aull},
        {"bottom_right",
         "/shape = circle\n/size = (120, 80)\n/color = (128, 0, 128)\n/position = (100%, 100%)\n"
         "/halign = right\n/valign = bottom",
         "1800,1000 120x80", qRgb(128, 0, 128), 0xa2f668db2defc601ull},
        {"cut_by_the_canvas", "/shape = circle\n/size = (200, 200)\n/color = red\n/position = (0%, 50%)",
         "0,440 100x200", qRgb(255, 0, 0), 0xda6ad6037d32ac2full},
    };
    const bool print = qEnvironmentVariableIsSet("ARVELLA_PRINT_SHAPE_HASHES");
    const QString shots = qEnvironmentVariable("ARVELLA_SHAPE_SCREENSHOTS");
    QStringList body;
    for (const Case& c : cases)
        body << QStringLiteral("<shape %1>\n%2\n</shape>").arg(QLatin1String(c.name), QLatin1String(c.body));
    ASSERT_TRUE(
        build(QStringLiteral("<defaults>\n/screencolor = (200, 220, 240)\n</defaults>\n") + body.join(u'\n')))
        << messages().join(u'\n').toStdString();
    const quint64 blank = presentBlank();
    const QRgb screen = qRgb(200, 220, 240);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* shape = stimulus<Shape>(QLatin1String(c.name));
        ASSERT_NE(shape, nullptr);
        const quint64 hash = show(*shape);
        EXPECT_NE(hash, blank) << "the shape shows";
        EXPECT_EQ(rectText(shape->rect()), QLatin1String(c.rect));
        const PixelRect& box = shape->outline();
        const int cx = box.left + box.width / 2;
        const int cy = box.top + box.height / 2;
        EXPECT_EQ(screenPixel(cx, cy), c.centre);
        // A circle's and a triangle's top left corner is outside the outline: the screen shows.
        if (shape->shapeKind() != ShapeRectangle && box.left >= 0 && box.width > 10)
            EXPECT_EQ(screenPixel(box.left + 1, box.top + 1), screen);
        if (!shots.isEmpty())
            display->primaryImage().save(
                QDir(shots).filePath(QLatin1String(c.name) + QStringLiteral(".png")));
        if (print)
            std::printf("        {\"%s\", ..., 0x%016llxull},\n", c.name,
                        static_cast<unsigned long long>(hash));
        else
            EXPECT_EQ(hash, c.hash) << "image hash 0x" << std::hex << hash;
        ASSERT_TRUE(shape->erase());
        ASSERT_TRUE(display->present(true, false));
        EXPECT_EQ(sim->frameLog().last().imageHash, blank) << "erasing restores the screen colour";
        shape->release();
    }
}

// What the point test finds inside is what the screen shows in the shape's colour, also for a
// shape cut by the canvas's edge.
TEST_F(ShapeOnScreen, ThePointTestFollowsWhatIsDrawn)
{
    ASSERT_TRUE(build(QStringLiteral("<defaults>\n/screencolor = (200, 220, 240)\n</defaults>\n"
                                     "<shape circle>\n/shape = circle\n/size = (200, 120)\n/color = red\n"
                                     "/position = (0%, 50%)\n</shape>\n"
                                     "<shape triangle>\n/shape = triangle\n/size = (200, 120)\n/color = red\n"
                                     "</shape>\n")))
        << messages().join(u'\n').toStdString();
    for (const char* name : {"circle", "triangle"}) {
        SCOPED_TRACE(name);
        auto* shape = stimulus<Shape>(QLatin1String(name));
        ASSERT_NE(shape, nullptr);
        show(*shape);
        const PixelRect r = shape->rect();
        // Away from the antialiased edge (two pixels either way), inside means red on the screen.
        for (int y = r.top; y < r.top + r.height; y += 3) {
            for (int x = r.left; x < r.left + r.width; x += 3) {
                const bool deepInside = shape->contains(x, y) && shape->contains(x - 2, y) &&
                                        shape->contains(x + 2, y) && shape->contains(x, y - 2) &&
                                        shape->contains(x, y + 2);
                const bool farOutside = !shape->contains(x, y) && !shape->contains(x - 2, y) &&
                                        !shape->contains(x + 2, y) && !shape->contains(x, y - 2) &&
                                        !shape->contains(x, y + 2);
                if (deepInside)
                    EXPECT_EQ(screenPixel(x, y), qRgb(255, 0, 0)) << x << "," << y;
                else if (farOutside)
                    EXPECT_EQ(screenPixel(x, y), qRgb(200, 220, 240)) << x << "," << y;
            }
        }
        ASSERT_TRUE(shape->erase());
        shape->release();
    }
}
