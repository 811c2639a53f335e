// The renderer's drawing on the simulated presenter: the frame log's image hash of each present is
// what a participant would have seen, so golden hashes pin fills, erases, surfaces, images and
// text down to the pixel.

#include "engine/display/ARFont.h"
#include "engine/expressions/ARExtent.h"
#include "engine/expressions/ColorSetting.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/native/display/Direct2DGraphics.h"
#include "engine/native/display/GraphicsSurface.h"
#include "engine/native/display/ImageCache.h"
#include "engine/native/display/QtFont.h"
#include "engine/native/window/RunWindow.h"
#include "platform/core/SimClock.h"
#include "platform/present/FrameLog.h"
#include "platform/present/SimPresenter.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestApplication.h"
#include "tests/support/ColourSetting.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>

#include <memory>
#include <vector>

using namespace arvella;
using arvella::testing::Colour;
using platform::SimClock;
using platform::SimPresenter;

namespace {

// Messages recorded while a test runs, in order of arrival. The store stands outside the fixture
// because recordMessage is a free function and has no fixture to write to. It outlives each test,
// so SetUp and makeOpenDisplay empty it; a test that counts the messages of one step must clear it
// again just before that step.
std::vector<RuntimeMessage> g_messages;

void recordMessage(const RuntimeMessage& message)
{
    g_messages.push_back(message);
}

// Filters by kind and keeps the order of arrival, so last() is the newest message of that kind.
// The list is empty when nothing matches, which is why the size is asserted, not merely expected,
// before errors[0] is read.
QStringList messageTexts(RuntimeMessageKind kind)
{
    QStringList texts;
    for (const RuntimeMessage& message : g_messages) {
        if (message.kind() == kind)
            texts << message.text();
    }
    return texts;
}

// A font of a face and a character height in pixels.
std::unique_ptr<ARFont> makeFont(const QString& face, double pixels, qint32 weight = ARFontBase::NormalWeight,
                                 bool italic = false)
{
    auto font = std::make_unique<ARFont>(nullptr);
    font->setFace(face);
    // A height of 0 is allowed here: MeasuredTextSizes uses it to get a font that measures
    // nothing.
    font->setFixedHeight(ARExtent(pixels, ARExtent::Px));
    font->setWeight(weight);
    font->setItalic(italic);
    return font;
}

QString hex(quint64 value)
{
    // Padded to 16 digits, so a printed hash has the form of the golden literals:
    // 0x0e9591530006d4ce would otherwise lose its leading zero.
    return QStringLiteral("0x%1").arg(value, 16, 16, QLatin1Char('0'));
}

// A renderer on a simulated 640 x 480 display, open, with a window size so the primary surface
// is small.
class DrawingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Qt's fonts need an application object, so it has to exist before a test makes one. A
        // fatal failure in SetUp keeps the test body from running.
        ASSERT_NE(testsupport::widgetApplication(), nullptr);
        g_messages.clear();
        makeOpenDisplay();
    }
    // Destroys the renderer while the clock and the message context it was built on still exist.
    // From here on sim points at nothing valid.
    void TearDown() override { display.reset(); }

    // Builds the renderer from nothing: the old one goes first, then a presenter is set up, handed
    // over and opened. A call in mid-test would invalidate sim's old value and every surface
    // pointer got from the old display.
    void makeOpenDisplay()
    {
        display.reset();
        auto presenter = std::make_unique<SimPresenter>(clock, 60.0);
        platform::DisplayFacts facts = SimPresenter::defaultDisplayFacts();
        facts.geometry = QRect(0, 0, 640, 480);
        // Set before the renderer gets the presenter and opens, so that open() already finds a 640
        // x 480 display.
        presenter->setDisplayFacts(facts);
        // Taken before the move below, which leaves presenter empty. The tests reach the frame log
        // and the simulated device loss through this pointer.
        sim = presenter.get();
        display = std::make_unique<Direct2DGraphics>(capture.context, std::move(presenter));
        ASSERT_TRUE(display->open());
        // Drops whatever opening reported, so a test counts only messages it caused itself.
        g_messages.clear();
    }

    // Presents what was drawn and answers the frame's hash, which must be that of every pixel of
    // the primary surface: the presenter reads only what the dirty rect covers, so a drawing that
    // left pixels out of its rect would show here.
    quint64 presentedHash()
    {
        // The checks in here are EXPECT, not ASSERT: a fatal assertion returns without a value and
        // does not compile in a function that answers one. After a failed present the last frame
        // in the log may therefore be an older one.
        EXPECT_TRUE(display->present(false, true));
        const quint64 hash = sim->frameLog().last().imageHash;
        EXPECT_EQ(hash, platform::frameImageHash(display->primaryImage())) << "a drawing outside its dirty rect";
        return hash;
    }

    QImage picture() const { return display->primaryImage(); }

    // Fills the whole screen, which also makes the whole screen dirty. The device loss tests rely
    // on that: a present with nothing drawn makes no frame, so there would be nothing to lose. A
    // failed ASSERT leaves only this helper; the calling test goes on.
    void clear(quint8 grey = 0)
    {
        Colour colour(grey, grey, grey);
        ASSERT_TRUE(display->fillScreenRect(QRect(0, 0, 640, 480), colour.setting));
    }

    // The order of these members matters: they are destroyed from the last to the first, so
    // display, which was given capture's context and a presenter running on clock, goes before
    // both.
    arvella::testing::MessageCapture capture{&recordMessage};
    SimClock clock;
    // Not owned: the presenter belongs to display and is valid only as long as display is.
    SimPresenter* sim = nullptr;
    std::unique_ptr<Direct2DGraphics> display;
};

// ---- Fills and erases ---------------------------------------------------------------------------

TEST_F(DrawingTest, FillsWriteTheColoursRgbAndErasesWriteBlack)
{
    EXPECT_EQ(picture().format(), QImage::Format_RGB32);
    EXPECT_EQ(picture().pixel(10, 10), qRgb(0, 0, 0)) << "a new primary surface is black";
    Colour blue(0, 0, 255);
    Colour halfRed(255, 0, 0, 128);
    Colour invisible(0, 255, 0, 0);
    // The three later areas lie inside this blue square and do not touch each other, so each pixel
    // checked below answers for one call: (15, 15) for the half red, (45, 45) for the invisible
    // green, (75, 75) for the erase and (5, 5) for the blue alone. On the black of a new surface
    // the erase could not be seen.
    ASSERT_TRUE(display->fillScreenRect(QRect(0, 0, 100, 100), blue.setting));
    ASSERT_TRUE(display->fillScreenRect(QRect(10, 10, 20, 20), halfRed.setting));
    ASSERT_TRUE(display->fillScreenRect(QRect(40, 40, 20, 20), invisible.setting));
    ASSERT_TRUE(display->eraseRect(QRect(70, 70, 10, 10)));
    const quint64 hash = presentedHash();
    const QImage shown = picture();
    EXPECT_EQ(shown.pixel(15, 15), qRgb(255, 0, 0)) << "no blending: the colour's red, green and blue";
    EXPECT_EQ(shown.pixel(45, 45), qRgb(0, 0, 255)) << "a colour of no opacity fills nothing";
    EXPECT_EQ(shown.pixel(75, 75), qRgb(0, 0, 0)) << "erased to black";
    EXPECT_EQ(shown.pixel(5, 5), qRgb(0, 0, 255));
    // The single pixels tell which rule broke; the hash covers all the others. When it differs,
    // the message prints the actual value in the form of the literal.
    EXPECT_EQ(hash, 0x8f8e18d841dac7bcu) << qPrintable(hex(hash));
}

TEST_F(DrawingTest, AFrameUploadsTheUnionOfItsDrawing)
{
    // Emptied so that the size checked at the end counts only this test's frames.
    sim->frameLog().clear();
    Colour grey(128, 128, 128);
    ASSERT_TRUE(display->fillScreenRect(QRect(10, 10, 5, 5), grey.setting));
    ASSERT_TRUE(display->eraseRect(QRect(100, 50, 10, 10)));
    ASSERT_TRUE(display->present(false, false));
    // The bounding box of both areas, with the untouched pixels between them: from x = 10 to 100 +
    // 10 = 110 and from y = 10 to 50 + 10 = 60, so 100 wide and 50 high.
    EXPECT_EQ(sim->frameLog().last().dirtyRect, QRect(10, 10, 100, 50));
    // Nothing drawn since: no frame, and a fully transparent fill draws nothing.
    Colour invisible(1, 2, 3, 0);
    ASSERT_TRUE(display->fillScreenRect(QRect(0, 0, 10, 10), invisible.setting));
    // Having nothing to show is a success, so the answer alone does not tell whether a frame was
    // made; the unchanged log size does.
    EXPECT_TRUE(display->present(false, false));
    EXPECT_EQ(sim->frameLog().size(), 1);
}

// ---- Surfaces -----------------------------------------------------------------------------------

TEST_F(DrawingTest, SurfacesAreBlendedOntoThePrimarySurface)
{
    // White, because the blend is read from the red channel: over black, half green would leave
    // red at 0 whether it was blended or simply copied.
    clear(255);
    Colour clearRed(255, 0, 0, 0);
    Colour halfGreen(0, 255, 0, 128);
    GraphicsSurface* surface = nullptr;
    quint64 generation = 0;
    ASSERT_TRUE(display->createOffScreenSurface(40, 20, clearRed.setting, surface, &generation));
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(generation, display->surfaceGeneration());
    EXPECT_EQ(surface->image().format(), QImage::Format_ARGB32_Premultiplied);
    // In a premultiplied format the colour channels are scaled by the opacity, so red at opacity 0
    // is stored as 0 in all four channels and nothing of the red is left.
    EXPECT_EQ(surface->image().pixel(0, 0), 0u) << "transparent";
    // Only the left half, x from 0 to 19, is filled. The right half stays transparent and shows
    // below whether the background comes through.
    ASSERT_TRUE(display->fillRect(surface, QRect(0, 0, 20, 20), halfGreen.setting));
    // A missing surface is refused here, whereas drawSurface takes a null target to mean the
    // primary surface.
    EXPECT_FALSE(display->fillRect(nullptr, QRect(0, 0, 20, 20), halfGreen.setting));

    // One to one, and stretched twice as wide with nearest neighbours.
    ASSERT_TRUE(display->drawSurface(QRect(0, 0, 40, 20), surface, QRect(0, 0, 40, 20), 0, nullptr));
    // At twice the width, x = 39 comes from column 19, the last green one, and x = 41 from column
    // 20, the first transparent one. Smoothing would mix the two around x = 40, and the checks at
    // 39 and 41 would fail.
    ASSERT_TRUE(display->drawSurface(QRect(0, 100, 80, 20), surface, QRect(0, 0, 40, 20), 0, nullptr));
    EXPECT_TRUE(display->drawSurface(QRect(0, 0, 0, 20), surface, QRect(0, 0, 40, 20), 0, nullptr))
        << "nothing to draw";
    const quint64 hash = presentedHash();
    const QImage shown = picture();
    const QRgb blended = shown.pixel(5, 5);
    EXPECT_EQ(qGreen(blended), 255);
    // The green is stored as 128 with opacity 128, and 127/255 of the white below is added: red
    // becomes 0 + 127 = 127 and green 128 + 127 = 255. The tolerance of 1 allows for rounding.
    EXPECT_NEAR(qRed(blended), 127, 1) << "half green over white";
    EXPECT_EQ(shown.pixel(30, 5), qRgb(255, 255, 255)) << "transparent pixels show what is below";
    EXPECT_EQ(shown.pixel(39, 105), blended);
    EXPECT_EQ(shown.pixel(41, 105), qRgb(255, 255, 255));
    EXPECT_EQ(hash, 0xb8ce5a93764fa4ffu) << qPrintable(hex(hash));

    // Surfaces also draw into surfaces.
    GraphicsSurface* target = nullptr;
    Colour blue(0, 0, 255);
    ASSERT_TRUE(display->createOffScreenSurface(10, 10, blue.setting, target, nullptr));
    ASSERT_TRUE(display->drawSurface(QRect(0, 0, 10, 10), surface, QRect(0, 0, 10, 10), 0, target));
    // The blue below has no green to add, so the stored 128 arrives unchanged.
    EXPECT_EQ(qGreen(target->image().pixel(5, 5)), 128);

    // With a second owner two releases are needed: the first answers false and leaves the surface
    // alive, the second answers true. After that the pointer must not be used.
    surface->retain();
    EXPECT_FALSE(display->releaseSurface(surface)) << "a second owner holds it";
    EXPECT_TRUE(display->releaseSurface(surface));
    EXPECT_TRUE(display->releaseSurface(target));
    EXPECT_FALSE(display->releaseSurface(nullptr));
}

TEST_F(DrawingTest, ShapeSurfaces)
{
    struct Case
    {
        qint32 shape;
        QPoint inside;
        QPoint outside;
    };
    // A point with a negative x means there is nothing to check on that side: a rectangle covers
    // its whole surface and so has no outside, and the unknown shape has no inside. For the
    // triangle, the row y = 10 spans only about x = 40 to 60, so (10, 10) lies outside, while y =
    // 45 spans about 5 to 95.
    const Case cases[] = {
        {shape::Ellipse, {50, 25}, {2, 2}},
        {shape::Rectangle, {1, 1}, {-1, -1}},
        {shape::Triangle, {50, 45}, {10, 10}}, // apex at (50, 0), base along the bottom
        {7, {-1, -1}, {50, 25}},               // no such shape: nothing drawn
    };
    Colour red(255, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        GraphicsSurface* surface = nullptr;
        ASSERT_TRUE(display->createShapeSurface(100, 50, c.shape, red.setting, surface, nullptr));
        ASSERT_NE(surface, nullptr);
        const QImage& image = surface->image();
        if (c.inside.x() >= 0) {
            EXPECT_EQ(image.pixel(c.inside), qRgb(255, 0, 0));
        }
        if (c.outside.x() >= 0) {
            // Outside the shape the surface is transparent, not black: opaque black would be
            // 0xff000000.
            EXPECT_EQ(image.pixel(c.outside), 0u);
        }
        display->releaseSurface(surface);
    }
    GraphicsSurface* none = nullptr;
    // An empty size is a success that makes no surface, so a caller must look at the pointer and
    // not only at the answer.
    EXPECT_TRUE(display->createShapeSurface(0, 50, shape::Ellipse, red.setting, none, nullptr));
    EXPECT_EQ(none, nullptr);
}

// After a lost target the primary surface is new: surfaces made before are stale and made again
// once; a surface held without a generation stays.
TEST_F(DrawingTest, EnsureMakesAStaleSurfaceAgainOnce)
{
    Colour white(255, 255, 255);
    Colour black(0, 0, 0);
    auto font = makeFont(QStringLiteral("Liberation Sans"), 16);
    GraphicsSurface* surface = nullptr;
    quint64 generation = 0;
    ASSERT_TRUE(display->createTextSurface(80, 20, QStringLiteral("Hi"), black.setting, white.setting, false, 1,
                                           font.get(), nullptr, false, surface, &generation));
    // Kept to compare addresses: the same pointer after the next call proves that the surface was
    // not made again.
    GraphicsSurface* first = surface;

    ASSERT_TRUE(display->ensureTextSurface(80, 20, QStringLiteral("Hi"), black.setting, white.setting, false, 1,
                                           font.get(), nullptr, false, surface, &generation));
    EXPECT_EQ(surface, first) << "current: kept";

    sim->loseDevice(1);
    // Draws something, since a present without drawing would make no frame and never meet the
    // loss.
    clear();
    // The present fails although the renderer recovers: this frame is lost, and primaryRecreated
    // tells the caller that a new primary surface is there to be drawn on again.
    EXPECT_FALSE(display->present(false, false));
    ASSERT_TRUE(display->primaryRecreated());
    // Remembered because the next call overwrites generation. The value is used again further down
    // as a number that is certainly out of date.
    const quint64 stale = generation;
    ASSERT_TRUE(display->ensureTextSurface(80, 20, QStringLiteral("Hi"), black.setting, white.setting, false, 1,
                                           font.get(), nullptr, false, surface, &generation));
    EXPECT_EQ(generation, stale + 1);
    EXPECT_EQ(generation, display->surfaceGeneration());
    GraphicsSurface* second = surface;
    ASSERT_TRUE(display->ensureTextSurface(80, 20, QStringLiteral("Hi"), black.setting, white.setting, false, 1,
                                           font.get(), nullptr, false, surface, &generation));
    EXPECT_EQ(surface, second) << "made again only once";
    // The bottom right corner lies in the paper, away from the text. White there shows that the
    // new surface was also painted; an unpainted one would be transparent.
    EXPECT_EQ(surface->image().pixel(79, 19), qRgb(255, 255, 255)) << "drawn again";

    // Starts as true so that the EXPECT_FALSE below proves that the call wrote it.
    bool created = true;
    GraphicsSurface* held = nullptr;
    ASSERT_TRUE(display->createOffScreenSurface(4, 4, white.setting, held, nullptr));
    GraphicsSurface* before = held;
    ASSERT_TRUE(display->ensureOffScreenSurface(4, 4, white.setting, held, nullptr, created));
    EXPECT_FALSE(created);
    EXPECT_EQ(held, before);
    // The surface in held was made after the loss, but the number passed with it is the old one.
    // The number alone decides: the surface is made again and old is brought up to date.
    quint64 old = stale;
    ASSERT_TRUE(display->ensureOffScreenSurface(4, 4, white.setting, held, &old, created));
    EXPECT_TRUE(created);
    EXPECT_EQ(old, display->surfaceGeneration());
    display->releaseSurface(held);
    display->releaseSurface(surface);
}

// ---- Lost targets --------------------------------------------------------------------------------

TEST_F(DrawingTest, LossesAfterTheFourthRecoveryAreReportedUntilOpenMakesAPrimaryAgain)
{
    for (int loss = 1; loss <= 7; ++loss) {
        SCOPED_TRACE(::testing::Message() << "loss " << loss);
        // Cleared in each round, so the single error asserted below belongs to this loss.
        g_messages.clear();
        sim->loseDevice(loss <= 4 ? 1 : -1);
        clear();
        EXPECT_FALSE(display->present(false, false));
        const bool recovered = loss <= 4;
        EXPECT_EQ(display->primaryRecreated(), recovered);
        const QStringList errors = messageTexts(RuntimeMessageKind::ExecutionError);
        ASSERT_EQ(errors.size(), 1);
        // Both outcomes carry the same code; only the first words tell a loss that was recovered
        // from one that was not.
        EXPECT_TRUE(errors[0].startsWith(recovered ? QStringLiteral("Direct2D Warning: 0x8899000c")
                                                   : QStringLiteral("Direct2D Error: 0x8899000c")))
            << qPrintable(errors[0]);
        // The count stops at the limit: losses 5 to 7 leave it at 4.
        EXPECT_EQ(display->recreationCount(), std::min(loss, 4));
    }
    // A new primary surface starts again.
    sim->loseDevice(0);
    // Opening again on the same renderer sets the count back to 0, so the loss that follows is
    // recovered like the first one.
    ASSERT_TRUE(display->open());
    EXPECT_EQ(display->recreationCount(), 0);
    sim->loseDevice(1);
    clear();
    EXPECT_FALSE(display->present(false, false));
    EXPECT_TRUE(display->primaryRecreated());
}

TEST_F(DrawingTest, AFailedPresentDoesNotEndARunOfRecoveries)
{
    // Four losses in a row with no successful present between them, so each recovery adds to the
    // same run.
    for (int i = 0; i < 4; ++i) {
        sim->loseDevice(1);
        clear();
        EXPECT_FALSE(display->present(false, false));
        EXPECT_TRUE(display->primaryRecreated());
    }
    // The same kind of loss as the four before. Only the count reached by now makes this one go
    // without a recovery.
    sim->loseDevice(1);
    clear();
    EXPECT_FALSE(display->present(false, false));
    EXPECT_FALSE(display->primaryRecreated());
    EXPECT_EQ(display->recreationCount(), 4);
}

// ---- Images -------------------------------------------------------------------------------------

class ImageDrawingTest : public DrawingTest
{
protected:
    QString writeImage(const QString& name, const QImage& image)
    {
        const QString path = QDir(folder.path()).filePath(name);
        // PNG is lossless, so the colours read back are exactly those set here; the transparent
        // colour test depends on a difference of 1 in one channel.
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    static QImage solid(int width, int height, QRgb colour)
    {
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(colour);
        return image;
    }

    // Removed with its files when the fixture is destroyed, which is after TearDown has let go of
    // the renderer.
    QTemporaryDir folder;
};

TEST_F(ImageDrawingTest, NamesOfOneFileShareAnImageAndNamesOfTwoFilesDoNot)
{
    // The two pictures differ in size, so that imageSize can tell at the end which file a name led
    // to: 4 x 4 for A.png, 6 x 2 for a.png.
    const QString upper = writeImage(QStringLiteral("A.png"), solid(4, 4, qRgb(255, 0, 0)));
    const QString lower = writeImage(QStringLiteral("a.png"), solid(6, 2, qRgb(0, 0, 255)));
    ASSERT_TRUE(QFile::link(upper, QDir(folder.path()).filePath(QStringLiteral("link.png"))));
    ASSERT_TRUE(display->loadImage(upper));
    ASSERT_TRUE(display->loadImage(lower));
    // No folder "sub" is ever made, and Linux would refuse to open this path as it stands. It
    // loads because the name is simplified as text first.
    ASSERT_TRUE(display->loadImage(folder.path() + QStringLiteral("/sub/../A.png")));
    ASSERT_TRUE(display->loadImage(folder.path() + QStringLiteral("/link.png")));
    EXPECT_EQ(display->imageCache().size(), 2) << "A.png and a.png are two files on Linux";
    // A name whose letter case matches no file reaches the one file it names ignoring case.
    const QString only = writeImage(QStringLiteral("only.png"), solid(3, 3, qRgb(9, 9, 9)));
    ASSERT_TRUE(display->loadImage(only));
    ASSERT_TRUE(display->loadImage(folder.path() + QStringLiteral("/ONLY.PNG")));
    EXPECT_EQ(display->imageCache().size(), 3) << "decoded once";
    qint32 width = 0;
    qint32 height = 0;
    ASSERT_TRUE(display->imageSize(lower, width, height));
    EXPECT_EQ(QSize(width, height), QSize(6, 2));
    ASSERT_TRUE(display->imageSize(folder.path() + QStringLiteral("/link.png"), width, height));
    EXPECT_EQ(QSize(width, height), QSize(4, 4));
}

TEST_F(ImageDrawingTest, ATransparentColourMakesAVariantOfItsOwn)
{
    // One pixel for each case: exactly the transparent colour, one step away from it, and far from
    // it.
    QImage art = solid(3, 1, qRgb(255, 255, 255));
    art.setPixel(1, 0, qRgb(254, 255, 255)); // near white stays
    art.setPixel(2, 0, qRgb(0, 0, 0));
    const QString path = writeImage(QStringLiteral("art.png"), art);
    ASSERT_TRUE(display->loadImage(path));
    Colour white(255, 255, 255);
    Colour none(0, 0, 0, 0);
    ASSERT_TRUE(display->setTransparentColor(path, white.setting));
    EXPECT_FALSE(display->setTransparentColor(QStringLiteral("/no/such.png"), white.setting));

    GraphicsSurface* keyed = nullptr;
    GraphicsSurface* plain = nullptr;
    // The last colour chooses the variant: white gives the keyed picture, a colour of no opacity
    // the plain one. The size is that of the file, so no scaling mixes neighbouring pixels before
    // they are compared.
    ASSERT_TRUE(display->createImageSurface(path, 3, 1, 0, white.setting, keyed, nullptr));
    ASSERT_TRUE(display->createImageSurface(path, 3, 1, 0, none.setting, plain, nullptr));
    EXPECT_EQ(keyed->image().pixel(0, 0), 0u) << "exactly white: transparent";
    EXPECT_EQ(keyed->image().pixel(1, 0), qRgb(254, 255, 255));
    EXPECT_EQ(keyed->image().pixel(2, 0), qRgb(0, 0, 0));
    EXPECT_EQ(plain->image().pixel(0, 0), qRgb(255, 255, 255)) << "the other picture of the file stays opaque";
    display->releaseSurface(keyed);
    display->releaseSurface(plain);
}

TEST_F(ImageDrawingTest, ANameFirstSeenAtDrawingTimeIsLoadedThen)
{
    const QString path = writeImage(QStringLiteral("late.png"), solid(8, 8, qRgb(0, 200, 0)));
    Colour none(0, 0, 0, 0);
    clear();
    // There was no loadImage before this call. The 8 x 8 picture is stretched over x and y from 10
    // to 25; being of one colour, it looks the same however it is scaled.
    ASSERT_TRUE(display->drawImage(path, nullptr, QRect(10, 10, 16, 16), 0, none.setting));
    const quint64 hash = presentedHash();
    EXPECT_EQ(picture().pixel(20, 20), qRgb(0, 200, 0));
    EXPECT_EQ(hash, 0xc86321288ac300e5u) << qPrintable(hex(hash));

    g_messages.clear();
    GraphicsSurface* surface = nullptr;
    EXPECT_FALSE(display->createImageSurface(QDir(folder.path()).filePath(QStringLiteral("gone.png")), 8, 8, 0,
                                             none.setting, surface, nullptr));
    // A failure leaves the pointer null, so there is nothing to release.
    EXPECT_EQ(surface, nullptr);
    const QStringList errors = messageTexts(RuntimeMessageKind::ExecutionError);
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors.last().startsWith(QStringLiteral("Unable to open file '"))) << qPrintable(errors.last());
}

TEST_F(ImageDrawingTest, UndecodableAndLargeImages)
{
    const QString junk = QDir(folder.path()).filePath(QStringLiteral("junk.png"));
    QFile file(junk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture at all");
    // Closed before loading, so that the bytes are in the file and not still in QFile's buffer.
    file.close();
    EXPECT_FALSE(display->loadImage(junk));
    // A file that cannot be decoded leaves no entry behind in the cache.
    EXPECT_EQ(display->imageCache().size(), 0);
    QStringList errors = messageTexts(RuntimeMessageKind::ExecutionError);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("WIC Error: 0x88982f50"))) << qPrintable(errors[0]);

    // Larger than the 640 x 480 screen: loaded, with a warning.
    g_messages.clear();
    const QString big = writeImage(QStringLiteral("big.png"), solid(4000, 3000, qRgb(1, 2, 3)));
    // Size alone is no reason to fail. The warning counts 4 bytes a pixel: 4000 x 3000 x 4 =
    // 48000000.
    EXPECT_TRUE(display->loadImage(big));
    const QStringList warnings = messageTexts(RuntimeMessageKind::ScriptWarning);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("(4000x3000) than the screen (640x480) and will take up "
                                                    "48000000 bytes")))
        << qPrintable(warnings[0]);
}

// ---- Text ---------------------------------------------------------------------------------------

TEST_F(DrawingTest, MeasuredTextSizes)
{
    auto font = makeFont(QStringLiteral("Liberation Sans"), 20);
    qint32 width = 0;
    qint32 height = 0;
    // Width and height go in as well as out: a width of 0 sets no limit, any other is the width to
    // wrap at. They have to be set again before each call, or the last result becomes the next
    // limit.
    ASSERT_TRUE(display->measureText(QStringLiteral("Ready"), font.get(), 0, width, height));
    const qint32 lineHeight = height;
    EXPECT_GT(width, 40);
    EXPECT_LT(width, 70);
    EXPECT_GE(lineHeight, 20);
    EXPECT_LE(lineHeight, 26);

    // Wrapped at 100 pixels: several lines, none wider.
    width = 100;
    height = 100;
    ASSERT_TRUE(display->measureText(QStringLiteral("one two three four five six"), font.get(), 0, width, height));
    EXPECT_LE(width, 100);
    // The height that comes back is that of whole lines, not the 100 passed in.
    EXPECT_EQ(height % lineHeight, 0);
    EXPECT_GE(height / lineHeight, 2);

    // Two lines by a line break.
    width = 0;
    height = 0;
    ASSERT_TRUE(display->measureText(QStringLiteral("a\nb"), font.get(), 0, width, height));
    EXPECT_EQ(height, 2 * lineHeight);

    // Values no measurement here would give, to tell a result of 0 x 0 from variables left alone.
    // Empty text writes 0 x 0; the font of size 0 further down answers true and writes nothing.
    width = 7;
    height = 9;
    ASSERT_TRUE(display->measureText(QString(), font.get(), 0, width, height));
    EXPECT_EQ(QSize(width, height), QSize(0, 0));

    auto empty = makeFont(QStringLiteral("Liberation Sans"), 0);
    width = 7;
    height = 9;
    ASSERT_TRUE(display->measureText(QStringLiteral("x"), empty.get(), 0, width, height));
    EXPECT_EQ(QSize(width, height), QSize(7, 9)) << "a size of 0 measures nothing";
    Colour black(0, 0, 0);
    // Measuring with this font succeeds quietly, but drawing with it fails and reports an error.
    EXPECT_FALSE(display->drawText(QStringLiteral("x"), black.setting, black.setting, false, 0, empty.get(),
                                   QRect(0, 0, 10, 10), nullptr, false, nullptr));
    EXPECT_TRUE(messageTexts(RuntimeMessageKind::ExecutionError).last().startsWith(QStringLiteral("DirectWrite Error:")));
}

// The renderer measures in the font the window controls are given (toQFont): a button sized by a
// measured label shows that label in the same face, weight and style, also where the system lacks
// the face and the kind of face the font asks for (serif, fixed pitch) stands in for it.
TEST_F(DrawingTest, TextIsMeasuredInTheFontTheControlsGet)
{
    struct Case
    {
        const char* face;
        qint32 weight;
        qint32 pitchAndFamily;
    };
    const Case cases[] = {
        {"Liberation Sans", 400, 0},
        {"Liberation Sans", 1000, 0},
        {"No Such Face", 400, fontpitch::Modern | fontpitch::Fixed},
        {"No Such Face", 700, fontpitch::Roman | fontpitch::Variable},
    };
    // Wide and narrow letters together give a wrong face away: in a fixed pitch face both texts
    // are equally wide, in a proportional one they are far apart.
    const QString wide = QStringLiteral("WWWWWWWWWW");
    const QString narrow = QStringLiteral("iiiiiiiiii");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.weight) + " " + std::to_string(c.pitchAndFamily));
        auto font = makeFont(QLatin1String(c.face), 20, c.weight);
        font->setPitchAndFamily(c.pitchAndFamily);
        const QFont control = toQFont(*font);
        const QFontInfo shown(control);
        for (const QString& text : {wide, narrow}) {
            qint32 width = 0;
            qint32 height = 0;
            ASSERT_TRUE(display->measureText(text, font.get(), 0, width, height));
            // Hinting may move a glyph's advance by a fraction of a pixel.
            QFont unhinted = control;
            unhinted.setHintingPreference(QFont::PreferNoHinting);
            const double expected = QFontMetricsF(unhinted).horizontalAdvance(text);
            // The measured width is a whole number and the expected one is not; 2 pixels over ten
            // letters cover rounding and hinting but not a different face.
            EXPECT_NEAR(width, expected, 2.0) << text.toStdString() << " in " << shown.family().toStdString();
        }
    }
}

// Golden pictures of text: each case draws on a cleared screen and presents; the hash is the
// frame log's.
TEST_F(DrawingTest, TextPictures)
{
    struct Case
    {
        const char* name;
        QString face;
        double pixels;
        qint32 weight;
        bool italic;
        // As the cases below show: 0 centres, 1 aligns left and 2 aligns right.
        qint32 alignment;
        int wrapWidth; // 0: no text rectangle, one line box
        quint64 hash;
    };
    const QString text = QStringLiteral("The quick brown fox jumps over the lazy dog");
    const Case cases[] = {
        {"sans 16 left", QStringLiteral("Liberation Sans"), 16, 400, false, 1, 0, 0x27174c2dc028fc28u},
        {"sans 16 centre", QStringLiteral("Liberation Sans"), 16, 400, false, 0, 0, 0x22cce535d5df2ad6u},
        {"sans 16 right", QStringLiteral("Liberation Sans"), 16, 400, false, 2, 0, 0x0e9591530006d4ceu},
        {"serif 24 bold", QStringLiteral("Liberation Serif"), 24, 700, false, 1, 0, 0x6a6c256064ebd024u},
        {"mono 12 italic", QStringLiteral("Liberation Mono"), 12, 400, true, 1, 0, 0xfc61cdc7f1825b59u},
        {"dejavu 18 wrap 150 centre", QStringLiteral("DejaVu Sans"), 18, 400, false, 0, 150, 0x28a5c91a86e724a6u},
        {"arial 20 wrap 200 left", QStringLiteral("Arial"), 20, 400, false, 1, 200, 0xb19717aa619f0f9au},
    };
    Colour ink(10, 20, 30);
    Colour paper(250, 240, 200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear(255);
        auto font = makeFont(c.face, c.pixels, c.weight, c.italic);
        const QRect rect(20, 20, 400, 200);
        const QRect wrapBox(20, 20, c.wrapWidth, 200);
        ASSERT_TRUE(display->drawText(text, ink.setting, paper.setting, false, c.alignment, font.get(), rect,
                                      c.wrapWidth > 0 ? &wrapBox : nullptr, false, nullptr));
        const quint64 hash = presentedHash();
        // The hash depends on the glyphs of the installed fonts, so another version of a face, or
        // a substitute for it, changes the value without any change in the renderer.
        EXPECT_EQ(hash, c.hash) << c.name << " " << qPrintable(hex(hash));
        // Ink inside the box, paper at its far corner, the screen outside.
        EXPECT_EQ(picture().pixel(419, 219), qRgb(250, 240, 200));
        // The screen was cleared to white and the paper is a light yellow, so paper painted
        // outside its box would show here.
        EXPECT_EQ(picture().pixel(10, 10), qRgb(255, 255, 255));
    }
}

TEST_F(DrawingTest, TextBackgroundsOfNoOpacityFillNothing)
{
    auto font = makeFont(QStringLiteral("Liberation Sans"), 16);
    Colour ink(0, 0, 0);
    // White with no opacity on a grey screen: paper filled without regard to opacity would show as
    // white, and a fill with premultiplied zeros as black.
    Colour clearPaper(255, 255, 255, 0);
    clear(100);
    ASSERT_TRUE(display->drawText(QStringLiteral("x"), ink.setting, clearPaper.setting, false, 1, font.get(),
                                  QRect(0, 0, 100, 40), nullptr, false, nullptr));
    // Called for the present and the dirty rect check inside it; the hash itself is not needed.
    presentedHash();
    EXPECT_EQ(picture().pixel(90, 30), qRgb(100, 100, 100)) << "not black, not white: no fill";

    // On a transparent text surface the text is blended over what is below.
    GraphicsSurface* surface = nullptr;
    quint64 generation = 0;
    Colour paper(255, 255, 255);
    // The paper is opaque white this time, but the flag after it asks for a transparent
    // background, and the flag wins: the pixel below is 0.
    ASSERT_TRUE(display->createTextSurface(100, 40, QStringLiteral("Go"), ink.setting, paper.setting, true, 1,
                                           font.get(), nullptr, false, surface, &generation));
    EXPECT_EQ(surface->image().pixel(90, 30), 0u);
    ASSERT_TRUE(display->drawSurface(QRect(200, 200, 100, 40), surface, QRect(0, 0, 100, 40), 0, nullptr));
    const quint64 hash = presentedHash();
    // The same spot as (90, 30) on the surface, moved by the 200 pixels at which it was drawn.
    EXPECT_EQ(picture().pixel(290, 230), qRgb(100, 100, 100));
    EXPECT_EQ(hash, 0xc06acd557c2a294cu) << qPrintable(hex(hash));
    display->releaseSurface(surface);

    GraphicsSurface* none = nullptr;
    EXPECT_TRUE(display->createTextSurface(100, 0, QStringLiteral("Go"), ink.setting, paper.setting, true, 1,
                                           font.get(), nullptr, false, none, nullptr));
    EXPECT_EQ(none, nullptr);
}

TEST_F(DrawingTest, LikertLabels)
{
    auto font = makeFont(QStringLiteral("Liberation Sans"), 14);
    // Mid grey, so that both the white of the label area and the black of the line differ from
    // what was there before.
    clear(128);
    const QList<QRect> rects = {QRect(50, 0, 100, 10), QRect(250, 0, 100, 10)};
    ASSERT_TRUE(display->drawLabels(QRect(0, 300, 640, 60), QRect(50, 320, 300, 2), font.get(), rects,
                                    {QStringLiteral("never"), QStringLiteral("always")}));
    const quint64 hash = presentedHash();
    EXPECT_EQ(picture().pixel(5, 305), qRgb(255, 255, 255));
    EXPECT_EQ(picture().pixel(60, 321), qRgb(0, 0, 0));
    // The label texts are checked by the hash alone; the two pixels above cover only the
    // background and the line.
    EXPECT_EQ(hash, 0x52e896bea5f1c321u) << qPrintable(hex(hash));
}

// ---- Child windows ------------------------------------------------------------------------------

TEST(RefreshChildWindows, RaisesEveryVisibleChildAndKeepsTheFocus)
{
    // This test has no fixture, so it makes sure of the application itself; no widget can be made
    // without one.
    ASSERT_NE(testsupport::widgetApplication(), nullptr);
    QWidget window;
    window.resize(200, 100);
    // The children belong to window, which deletes them when it goes out of scope.
    auto* first = new QLineEdit(&window);
    auto* second = new QLineEdit(&window);
    auto* hidden = new QLineEdit(&window);
    // Hidden explicitly before the window is shown, since show() would otherwise make this child
    // visible along with its parent.
    hidden->hide();
    window.show();
    first->setFocus();
    // Lets the show and focus events arrive first; otherwise the focus might not yet be on the
    // first field when the refresh runs.
    QApplication::processEvents();
    refreshChildWindows(&window);
    EXPECT_TRUE(first->testAttribute(Qt::WA_NativeWindow));
    EXPECT_TRUE(second->testAttribute(Qt::WA_NativeWindow));
    EXPECT_FALSE(hidden->isVisible()) << "a hidden child stays hidden";
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(second->isVisible());
    // The focus is on the first of two visible children, so a refresh that left it with the last
    // child it handled would be noticed.
    EXPECT_EQ(QApplication::focusWidget(), first);
}

} // namespace
