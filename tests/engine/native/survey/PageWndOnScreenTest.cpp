// A text page drawn by the engine's renderer on the simulated display (1920 x 1080): the pixels of
// the instruction window's frame, the page's text inside it and the button strip left clear.

#include "engine/survey/InstructWnd.h"
#include "engine/survey/Page.h"

#include "tests/support/StimulusOnScreen.h"

#include <gtest/gtest.h>

#include <QImage>

#include <memory>

using namespace arvella;
using arvella::testing::StimulusOnScreen;

namespace {

class PageWndOnScreen : public StimulusOnScreen
{
protected:
    Page* page(const char* name) const
    {
        return dynamic_cast<Page*>(script->findElement(ElementFamily::Pages, QLatin1String(name)));
    }
    // Red, green and blue of a pixel, opaque.
    QRgb pixel(int x, int y) const { return display->primaryImage().pixel(x, y) | 0xff000000u; }
    // Whether a pixel of the rectangle differs from colour.
    bool anyPixelBut(const QRect& rect, QRgb colour) const
    {
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x) {
                if (pixel(x, y) != colour)
                    return true;
            }
        }
        return false;
    }
};

} // namespace

TEST_F(PageWndOnScreen, FrameIsOneLightGreyPixelRoundTheScreenColour)
{
    ASSERT_TRUE(build(QStringLiteral("<defaults>\n/screencolor = (0, 0, 128)\n/txcolor = (255, 255, 0)\n</defaults>\n"
                                     "<page p>Welcome^Press Enter</page>\n")))
        << messages().join(u'\n').toStdString();
    ASSERT_TRUE(display->clearScreen(script->defaults()->screenColor()));
    Page* p = page("p");
    ASSERT_NE(p, nullptr);
    std::unique_ptr<InstructWnd> view = p->createWindow();
    ASSERT_NE(view, nullptr);
    view->showPage(*p);
    shownHash();

    const QRgb grey = qRgb(211, 211, 211);
    const QRgb screen = qRgb(0, 0, 128);
    // 640 x 480 in the middle: (640, 300) to (1279, 779).
    const QRect window(640, 300, 640, 480);
    struct Point
    {
        int x;
        int y;
        QRgb colour;
    };
    const Point points[] = {
        {640, 300, grey},   {1279, 300, grey},  {640, 779, grey},   {1279, 779, grey},
        {960, 300, grey},   {960, 779, grey},   {640, 540, grey},   {1279, 540, grey},
        {641, 301, screen}, {1278, 778, screen}, {639, 300, screen}, {640, 299, screen},
        {1280, 779, screen}, {1279, 780, screen},
    };
    for (const Point& point : points)
        EXPECT_EQ(pixel(point.x, point.y), point.colour) << point.x << "," << point.y;

    // The text lies in the page rectangle, 20 pixels in from the frame; the margins and the button
    // strip keep the screen colour.
    EXPECT_TRUE(anyPixelBut(view->pageRect(), screen));
    EXPECT_EQ(view->pageRect().topLeft(), QPoint(660, 320));
    EXPECT_FALSE(anyPixelBut(QRect(641, 301, 638, 19), screen));
    EXPECT_FALSE(anyPixelBut(QRect(641, view->pageRect().bottom() + 1, 638, 779 - view->pageRect().bottom() - 1), screen));
}
