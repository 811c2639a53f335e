// Picture stimuli drawn by the engine's renderer on the simulated display, from image files the
// tests write into the script's folder: sizes, fits, alignment, transparent colours, the image
// formats, the messages for files that cannot be shown, and a screen capture.

#include "engine/expressions/ExpressionSetting.h"
#include "engine/native/display/GraphicsSurface.h"
#include "engine/native/window/RunWindow.h"
#include "engine/stimuli/Picture.h"
#include "engine/stimuli/Shape.h"
#include "tests/support/ColourSetting.h"
#include "tests/support/StimulusOnScreen.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace arvella;
using arvella::testing::g_sent;
using arvella::testing::StimulusOnScreen;

namespace {

QString rectText(const PixelRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.left).arg(r.top).arg(r.width).arg(r.height);
}

QString sizeText(qint32 width, qint32 height)
{
    return QStringLiteral("%1x%2").arg(width).arg(height);
}

// A picture whose every pixel differs from its neighbours: red across, green down, and blue in a
// checkerboard of 40-pixel squares. Scaling, shifting or blending it shows in every hash.
QImage gradientImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int blue = ((x / 40) + (y / 40)) % 2 == 0 ? 0 : 255;
            image.setPixel(x, y, qRgb(x * 255 / (width - 1), y * 255 / (height - 1), blue));
        }
    }
    return image;
}

// 200 x 100 of magenta with a blue box in the middle and a near-magenta square at the top left.
QImage magentaImage()
{
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(qRgb(255, 0, 255));
    QPainter painter(&image);
    painter.fillRect(QRect(50, 25, 100, 50), qRgb(0, 0, 255));
    painter.fillRect(QRect(0, 0, 10, 10), qRgb(254, 0, 255));
    return image;
}

// A GIF of two frames of 8 x 6 pixels: the first all red, the second all green. Written by hand,
// as the toolkit reads GIF but does not write it: codes of 3 bits, a clear code before every
// second pixel so that the code table never grows.
QByteArray twoFrameGif()
{
    auto word = [](QByteArray& out, int value) {
        out.append(char(value & 0xFF));
        out.append(char((value >> 8) & 0xFF));
    };
    constexpr int Width = 8;
    constexpr int Height = 6;
    QByteArray gif("GIF89a");
    word(gif, Width);
    word(gif, Height);
    gif.append(char(0x91)); // a global colour table of 4 entries
    gif.append(char(0));
    gif.append(char(0));
    const unsigned char palette[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    gif.append(reinterpret_cast<const char*>(palette), sizeof palette);
    for (int colourIndex : {0, 1}) {
        const unsigned char control[] = {0x21, 0xF9, 0x04, 0x00, 10, 0, 0, 0};
        gif.append(reinterpret_cast<const char*>(control), sizeof control);
        gif.append(char(0x2C));
        word(gif, 0);
        word(gif, 0);
        word(gif, Width);
        word(gif, Height);
        gif.append(char(0));
        gif.append(char(2)); // minimum code size: clear code 4, end code 5
        std::vector<int> codes;
        for (int pixel = 0; pixel < Width * Height; ++pixel) {
            if (pixel % 2 == 0)
                codes.push_back(4);
            codes.push_back(colourIndex);
        }
        codes.push_back(5);
        QByteArray data;
        quint32 bits = 0;
        int count = 0;
        for (int code : codes) {
            bits |= quint32(code) << count;
            count += 3;
            while (count >= 8) {
                data.append(char(bits & 0xFF));
                bits >>= 8;
                count -= 8;
            }
        }
        if (count > 0)
            data.append(char(bits & 0xFF));
        gif.append(char(data.size()));
        gif.append(data);
        gif.append(char(0));
    }
    gif.append(char(0x3B));
    return gif;
}

class PictureOnScreen : public StimulusOnScreen
{
protected:
    void SetUp() override
    {
        StimulusOnScreen::SetUp();
        ASSERT_TRUE(gradientImage(640, 480).save(path(QStringLiteral("grid.png"))));
        ASSERT_TRUE(gradientImage(400, 300).save(path(QStringLiteral("four.png"))));
        ASSERT_TRUE(gradientImage(100, 100).save(path(QStringLiteral("square.png"))));
        ASSERT_TRUE(magentaImage().save(path(QStringLiteral("magenta.bmp"))));
    }

    Picture* picture(const char* name) const { return stimulus<Picture>(QLatin1String(name)); }
    QRgb screenPixel(int x, int y) const { return display->primaryImage().pixel(x, y) | 0xFF000000u; }
};

} // namespace

// How large a picture is shown and how large its surface is: a box given by both sides fits the
// picture inside it at its proportions; a picture is never held larger than its own pixels.
TEST_F(PictureOnScreen, TheSizeBoxFitsThePictureAtItsProportions)
{
    struct Case
    {
        const char* file;
        const char* attributes;
        const char* shown;
        const char* surface;
    };
    const std::vector<Case> cases = {
        {"grid.png", "", "640x480", "640x480"},
        {"grid.png", "/size = (300, 300)", "300x225", "300x225"},
        {"four.png", "/size = (200, 200)", "200x150", "200x150"},
        // Enlarged: the surface keeps the image's size and is stretched when drawn.
        {"four.png", "/size = (800, 800)", "800x600", "400x300"},
        {"four.png", "/width = 200", "400x300", "400x300"},
        {"four.png", "/height = 50", "400x300", "400x300"},
        {"four.png", "/width = 200\n/height = 100", "133x100", "133x100"},
        {"square.png", "/size = (100, 100)", "100x100", "100x100"},
        // Half the canvas wide and a quarter high: 960 x 270, the height decides.
        {"grid.png", "/size = (50%, 25%)", "360x270", "360x270"},
        // A box of no size: nothing to show.
        {"grid.png", "/size = (0, 100)", "0x0", "0x0"},
    };
    QStringList body;
    for (std::size_t i = 0; i < cases.size(); ++i)
        body << QStringLiteral("<picture p%1>\n/items = (\"%2\")\n%3\n</picture>")
                    .arg(i)
                    .arg(QLatin1String(cases[i].file), QLatin1String(cases[i].attributes));
    ASSERT_TRUE(build(body.join(u'\n'))) << messages().join(u'\n').toStdString();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(
            QStringLiteral("%1 %2").arg(QLatin1String(c.file), QLatin1String(c.attributes)).toStdString());
        Picture* p = picture(QStringLiteral("p%1").arg(i).toLatin1().constData());
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(p->prepare()) << messages().join(u'\n').toStdString();
        EXPECT_EQ(sizeText(p->displayWidth(), p->displayHeight()), QLatin1String(c.shown));
        EXPECT_EQ(sizeText(p->surfaceWidth(), p->surfaceHeight()), QLatin1String(c.surface));
        EXPECT_EQ(p->surface() != nullptr, p->surfaceWidth() > 0);
        EXPECT_TRUE(p->draw());
        p->release();
        EXPECT_EQ(p->surface(), nullptr);
    }
}

// The image hashes of pictures placed, fitted, enlarged, clipped and made transparent. Each hash
// stands for one exact picture on the screen. After a deliberate change, run with
// ARVELLA_PRINT_PICTURE_HASHES=1 and copy the new values in (ARVELLA_PICTURE_SCREENSHOTS=folder
// keeps a picture of each case there).
TEST_F(PictureOnScreen, PicturesLookTheSameOnEveryMachine)
{
    struct Case
    {
        const char* name;
        const char* body;
        const char* rect;
        quint64 hash;
    };
    const std::vector<Case> cases = {
        {"natural", "/items = (\"grid.png\")", "640,300 640x480", 0x5274d685fae29645ull},
        {"fit_300", "/items = (\"grid.png\")\n/size = (300, 300)", "810,428 300x225", 0xf6947064d514afecull},
        {"enlarged", "/items = (\"grid.png\")\n/size = (1280, 1280)", "320,60 1280x960",
         0x9236bf404bea7cbdull},
        {"left_top", "/items = (\"grid.png\")\n/position = (0%, 0%)\n/halign = left\n/valign = top",
         "0,0 640x480", 0xfff98358788d58ffull},
        {"right_bottom",
         "/items = (\"grid.png\")\n/position = (100%, 100%)\n/halign = right\n/valign = bottom",
         "1280,600 640x480", 0x869da90f6e2a61c4ull},
        {"partly_off", "/items = (\"grid.png\")\n/position = (0%, 50%)", "0,300 320x480",
         0xb7ac4879b6d1cdcfull},
        {"pixels_at", "/items = (\"four.png\")\n/position = (100px, 50px)\n/halign = left\n/valign = top",
         "100,50 400x300", 0xa64d8f1b1893901bull},
        {"magenta", "/items = (\"magenta.bmp\")", "860,490 200x100", 0x9f1e34812e67484full},
        {"magenta_transparent", "/items = (\"magenta.bmp\")\n/transparentcolor = (255, 0, 255)",
         "860,490 200x100", 0x14fe5a6f3bba2793ull},
    };
    const bool print = qEnvironmentVariableIsSet("ARVELLA_PRINT_PICTURE_HASHES");
    const QString shots = qEnvironmentVariable("ARVELLA_PICTURE_SCREENSHOTS");
    QStringList body;
    for (const Case& c : cases)
        body << QStringLiteral("<picture %1>\n%2\n</picture>")
                    .arg(QLatin1String(c.name), QLatin1String(c.body));
    // A screen colour of its own, so that what shows through a transparent picture is plain.
    ASSERT_TRUE(
        build(QStringLiteral("<defaults>\n/screencolor = (200, 220, 240)\n</defaults>\n") + body.join(u'\n')))
        << messages().join(u'\n').toStdString();
    const quint64 blank = presentBlank();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture* p = picture(c.name);
        ASSERT_NE(p, nullptr);
        const quint64 hash = show(*p);
        EXPECT_NE(hash, blank) << "the picture shows";
        EXPECT_EQ(rectText(p->rect()), QLatin1String(c.rect));
        if (!shots.isEmpty())
            display->primaryImage().save(
                QDir(shots).filePath(QLatin1String(c.name) + QStringLiteral(".png")));
        if (print)
            std::printf("        {\"%s\", ..., 0x%016llxull},\n", c.name,
                        static_cast<unsigned long long>(hash));
        else
            EXPECT_EQ(hash, c.hash) << "image hash 0x" << std::hex << hash;
        ASSERT_TRUE(p->erase());
        ASSERT_TRUE(display->present(true, false));
        EXPECT_EQ(sim->frameLog().last().imageHash, blank) << "erasing restores the screen colour";
        p->release();
    }
}

// Pixels of the screen where the pictures lie: exact copies of the file's pixels at natural size
// and pixel by pixel when enlarged; only the pixels of exactly the transparent colour let the
// screen show through, and a picture of the same file without that colour keeps them.
TEST_F(PictureOnScreen, EnlargedPicturesRepeatPixelsAndTransparencyIsExact)
{
    ASSERT_TRUE(build(
        QStringLiteral("<defaults>\n/screencolor = (200, 220, 240)\n</defaults>\n"
                       "<picture natural>\n/items = (\"grid.png\")\n</picture>\n"
                       "<picture double>\n/items = (\"grid.png\")\n/size = (1280, 960)\n"
                       "/position = (0px, 0px)\n/halign = left\n/valign = top\n</picture>\n"
                       "<picture keyed>\n/items = (\"magenta.bmp\")\n/transparentcolor = (255, 0, 255)\n"
                       "</picture>\n"
                       "<picture plain>\n/items = (\"magenta.bmp\")\n</picture>\n")))
        << messages().join(u'\n').toStdString();
    const QImage grid = gradientImage(640, 480);
    const QRgb screen = qRgb(200, 220, 240);

    show(*picture("natural"));
    for (const QPoint& at : {QPoint(0, 0), QPoint(639, 479), QPoint(123, 456), QPoint(320, 240)})
        EXPECT_EQ(screenPixel(640 + at.x(), 300 + at.y()), grid.pixel(at)) << at.x() << "," << at.y();

    // Twice the size: every source pixel becomes a square of four, unblended.
    show(*picture("double"));
    for (const QPoint& at :
         {QPoint(0, 0), QPoint(39, 39), QPoint(40, 40), QPoint(301, 123), QPoint(639, 479)}) {
        for (const QPoint& corner : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)})
            EXPECT_EQ(screenPixel(2 * at.x() + corner.x(), 2 * at.y() + corner.y()), grid.pixel(at))
                << at.x() << "," << at.y();
    }

    // The picture lies at (860, 490).
    show(*picture("keyed"));
    EXPECT_EQ(screenPixel(860 + 20, 490 + 50), screen) << "magenta shows the screen";
    EXPECT_EQ(screenPixel(860 + 100, 490 + 50), qRgb(0, 0, 255));
    EXPECT_EQ(screenPixel(860 + 5, 490 + 5), qRgb(254, 0, 255)) << "a near colour stays";
    show(*picture("plain"));
    EXPECT_EQ(screenPixel(860 + 20, 490 + 50), qRgb(255, 0, 255))
        << "the same file without the colour keeps it";
}

// PNG, BMP, JPEG, GIF (its first frame only) and TIFF, told apart by their contents.
TEST_F(PictureOnScreen, EveryImageFormatDecodes)
{
    QImage halves(64, 48, QImage::Format_RGB32);
    halves.fill(qRgb(255, 0, 0));
    QPainter(&halves).fillRect(QRect(32, 0, 32, 48), qRgb(0, 0, 255));
    struct Case
    {
        const char* file;
        const char* format;
        int tolerance; // of each channel: JPEG is lossy
    };
    const std::vector<Case> cases = {
        {"halves.png", "PNG", 0},
        {"halves.bmp", "BMP", 0},
        {"halves.jpg", "JPEG", 24},
        {"halves.tif", "TIFF", 0},
    };
    for (const Case& c : cases)
        ASSERT_TRUE(halves.save(path(QLatin1String(c.file)), c.format))
            << c.format << " cannot be written; TIFF needs qt6-image-formats-plugins (scripts/setup)";
    QFile gif(path(QStringLiteral("frames.gif")));
    ASSERT_TRUE(gif.open(QIODevice::WriteOnly));
    gif.write(twoFrameGif());
    gif.close();

    QStringList body;
    for (std::size_t i = 0; i < cases.size(); ++i)
        body << QStringLiteral("<picture f%1>\n/items = (\"%2\")\n/position = (0px, 0px)\n/halign = left\n"
                               "/valign = top\n</picture>")
                    .arg(i)
                    .arg(QLatin1String(cases[i].file));
    body << QStringLiteral(
        "<picture gif>\n/items = (\"frames.gif\")\n/position = (0px, 0px)\n/halign = left\n"
        "/valign = top\n</picture>");
    ASSERT_TRUE(build(body.join(u'\n'))) << messages().join(u'\n').toStdString();

    auto near = [](QRgb a, QRgb b, int tolerance) {
        return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
               std::abs(qBlue(a) - qBlue(b)) <= tolerance;
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.format);
        Picture* p = picture(QStringLiteral("f%1").arg(i).toLatin1().constData());
        ASSERT_NE(p, nullptr);
        show(*p);
        EXPECT_EQ(sizeText(p->displayWidth(), p->displayHeight()), QStringLiteral("64x48"));
        EXPECT_TRUE(near(screenPixel(10, 24), qRgb(255, 0, 0), c.tolerance))
            << std::hex << screenPixel(10, 24);
        EXPECT_TRUE(near(screenPixel(54, 24), qRgb(0, 0, 255), c.tolerance))
            << std::hex << screenPixel(54, 24);
        p->release();
    }
    Picture* frames = picture("gif");
    ASSERT_NE(frames, nullptr);
    show(*frames);
    EXPECT_EQ(sizeText(frames->displayWidth(), frames->displayHeight()), QStringLiteral("8x6"));
    EXPECT_EQ(screenPixel(4, 3), qRgb(255, 0, 0)) << "the first frame, not the second";
}

// A file that is missing or not a picture is reported while the script is built, and the trial
// that would show it meets a failed prepare; bad settings are reported with their attribute.
TEST_F(PictureOnScreen, MissingFilesAndBadSettingsAreReported)
{
    QFile broken(path(QStringLiteral("broken.png")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("this is no picture at all");
    broken.close();

    EXPECT_FALSE(
        build(QStringLiteral("<picture missing>\n/items = (\"nothere.png\")\n</picture>\n"
                             "<picture broken>\n/items = (\"broken.png\")\n</picture>\n"
                             "<picture badcolor>\n/items = (\"grid.png\")\n/transparentcolor = purplish\n"
                             "</picture>\n"
                             "<picture badalign>\n/items = (\"grid.png\")\n/halign = middle\n</picture>\n")));
    const QStringList sent = messages(true);
    const QString missing = path(QStringLiteral("nothere.png"));
    const QString notAPicture = path(QStringLiteral("broken.png"));
    EXPECT_TRUE(sent.contains(
        QStringLiteral("E /items: File not found. Please verify that the file path '%1' is correct.")
            .arg(missing)))
        << sent.join(u'\n').toStdString();
    EXPECT_TRUE(
        sent.contains(QStringLiteral("E /items: Unable to load the picture '%1'. Verify the file is of a "
                                     "supported image format.")
                          .arg(notAPicture)))
        << sent.join(u'\n').toStdString();
    EXPECT_TRUE(sent.contains(QStringLiteral("E /transparentcolor: 'purplish' is not a valid setting.")))
        << sent.join(u'\n').toStdString();
    EXPECT_TRUE(sent.contains(QStringLiteral("E /halign: 'middle' is not a valid setting.")))
        << sent.join(u'\n').toStdString();
    // The run goes on: the pictures with good files show.
    EXPECT_TRUE(picture("badalign")->prepare());
    EXPECT_TRUE(picture("badcolor")->prepare());

    for (const char* name : {"missing", "broken"}) {
        g_sent.clear();
        Picture* p = picture(name);
        ASSERT_NE(p, nullptr);
        EXPECT_FALSE(p->prepare()) << name;
        EXPECT_TRUE(messages().contains(
            QStringLiteral("E: Unable to initialize <picture %1> item number 1. Verify the "
                           "item exists and is correctly defined.")
                .arg(QLatin1String(name))))
            << messages().join(u'\n').toStdString();
        EXPECT_EQ(p->surface(), nullptr);
        EXPECT_TRUE(p->draw()) << "nothing to draw";
    }
}

// Each file is decoded once and listed once, however many items name it.
TEST_F(PictureOnScreen, AFileNamedTwiceIsLoadedOnceAndListedOnce)
{
    ASSERT_TRUE(
        build(QStringLiteral("<picture a>\n/items = (\"grid.png\", \"grid.png\", \"four.png\")\n</picture>\n"
                             "<picture b>\n/items = (\"./grid.png\")\n</picture>\n")))
        << messages().join(u'\n').toStdString();
    EXPECT_EQ(script->referencedPaths(),
              (QStringList{path(QStringLiteral("grid.png")), path(QStringLiteral("four.png"))}));
    EXPECT_EQ(display->imageCache().size(), 2);
}

// An item with an expression in it names its file when the picture is prepared: a file first
// named then is loaded then.
TEST_F(PictureOnScreen, AnItemsExpressionNamesTheFileAtPrepare)
{
    ASSERT_TRUE(build(QStringLiteral("<values>\n/file = \"grid\"\n</values>\n"
                                     "<picture p>\n/items = (\"<% values.file %>.png\")\n</picture>\n")))
        << messages().join(u'\n').toStdString();
    Picture* p = picture("p");
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->prepare());
    EXPECT_EQ(sizeText(p->displayWidth(), p->displayHeight()), QStringLiteral("640x480"));
    p->release();

    ExpressionValue ignored;
    ExpressionSetting(nullptr, QStringLiteral("values.file = \"four\"")).evaluate(ignored);
    ASSERT_TRUE(p->prepare()) << messages().join(u'\n').toStdString();
    EXPECT_EQ(p->imagePath(), path(QStringLiteral("four.png")));
    EXPECT_EQ(sizeText(p->displayWidth(), p->displayHeight()), QStringLiteral("400x300"));
    EXPECT_TRUE(p->draw());
}

// A picture another element makes for itself (the survey's image item) takes its box from that
// element and draws into that element's surface rather than onto the screen.
TEST_F(PictureOnScreen, AnOwnedPictureDrawsIntoItsOwnersSurface)
{
    ASSERT_TRUE(build(QStringLiteral("<text owner>\n/items = (\"page\")\n</text>\n")))
        << messages().join(u'\n').toStdString();
    auto image = makeElement<Picture>(script->findStimulus(QStringLiteral("owner")), QStringLiteral("image"),
                                      int(Element::NamedAfterOwner));
    image->appendItemText(path(QStringLiteral("four.png")));
    const ExpressionSetting width(nullptr, 200.0, ExpressionSetting::Horizontal, ARExtent::Px);
    const ExpressionSetting height(nullptr, 100.0, ExpressionSetting::Vertical, ARExtent::Px);
    image->setSize(&width, &height);
    image->setPosition(200, 150);
    ASSERT_TRUE(image->prepare()) << messages().join(u'\n').toStdString();
    EXPECT_EQ(rectText(image->rect()), QStringLiteral("134,100 133x100"));

    arvella::testing::Colour white(255, 255, 255);
    GraphicsSurface* page = nullptr;
    ASSERT_TRUE(display->createOffScreenSurface(400, 300, white.setting, page, nullptr));
    const quint64 framesBefore = sim->frameLog().totalFrames();
    ASSERT_TRUE(image->drawTo(page));
    EXPECT_FALSE(display->isFrameOpen()) << "the screen is not drawn on";
    EXPECT_EQ(sim->frameLog().totalFrames(), framesBefore);
    EXPECT_NE(page->image().pixel(200, 150), qRgb(255, 255, 255));
    EXPECT_EQ(page->image().pixel(130, 150), qRgb(255, 255, 255)) << "left of the picture";
    EXPECT_EQ(page->image().pixel(200, 95), qRgb(255, 255, 255)) << "above the picture";
    image->release();
    display->releaseSurface(page);
}

// The screen capture of a picture and a shape shown together: the file written through the
// display holds exactly what the screen shows.
TEST_F(PictureOnScreen, AScreenCaptureHoldsThePictureAndTheShape)
{
    ASSERT_TRUE(build(QStringLiteral("<defaults>\n/screencolor = (200, 220, 240)\n</defaults>\n"
                                     "<picture photo>\n/items = (\"grid.png\")\n/position = (25%, 50%)\n"
                                     "</picture>\n"
                                     "<shape dot>\n/shape = circle\n/size = (200, 200)\n/color = red\n"
                                     "/position = (75%, 50%)\n</shape>\n")))
        << messages().join(u'\n').toStdString();
    auto window = std::make_unique<RunWindow>(context);
    window->resize(1920, 1080);
    ASSERT_TRUE(display->open()) << messages().join(u'\n').toStdString();

    Picture* photo = picture("photo");
    auto* dot = stimulus<Shape>(QStringLiteral("dot"));
    ASSERT_TRUE(photo && dot);
    presentBlank();
    for (VisualStimulus* s : {static_cast<VisualStimulus*>(photo), static_cast<VisualStimulus*>(dot)}) {
        ASSERT_TRUE(s->prepare()) << messages().join(u'\n').toStdString();
        ASSERT_TRUE(s->start());
        ASSERT_TRUE(s->draw());
    }
    ASSERT_TRUE(display->present(true, false));

    const QString file = path(QStringLiteral("capture.bmp"));
    ASSERT_TRUE(display->writeScreenFile(file)) << messages().join(u'\n').toStdString();
    const QImage captured(file);
    ASSERT_FALSE(captured.isNull());
    const QImage screen = display->primaryImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(captured.size(), screen.size());
    EXPECT_EQ(captured.convertToFormat(QImage::Format_RGB32), screen);
    // The picture around (480, 540), at (160, 300); the circle around (1440, 540).
    const QImage grid = gradientImage(640, 480);
    EXPECT_EQ(captured.pixel(160 + 10, 300 + 20) | 0xFF000000u, grid.pixel(10, 20));
    EXPECT_EQ(captured.pixel(160 + 639, 300 + 479) | 0xFF000000u, grid.pixel(639, 479));
    EXPECT_EQ(captured.pixel(1440, 540), qRgb(255, 0, 0));
    EXPECT_EQ(captured.pixel(1440 - 99, 540 - 99), qRgb(200, 220, 240)) << "outside the circle: the screen";
    window.reset();
}
