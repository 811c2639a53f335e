// Decoding animated GIFs written by giflib's encoder: frame geometry, delays, disposal,
// transparency and background as the player needs them, and the files that are refused.

#include "engine/display/AnimatedGif.h"
#include "tests/support/GifFixture.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QRect>

#include <array>
#include <memory>

using namespace arvella;
using arvella::testing::GifFramePlan;
using arvella::testing::GifPlan;
using arvella::testing::makeGif;

namespace {

// The test colours are fully opaque, so storing them premultiplied leaves their values unchanged
// and pixels can be compared with them exactly.
constexpr QRgb Red = 0xFFFF0000u;
constexpr QRgb Green = 0xFF00FF00u;
constexpr QRgb Blue = 0xFF0000FFu;
constexpr QRgb White = 0xFFFFFFFFu;

// Holds one decoding run: the returned verdict, the animation's description and the pictures or
// failure text. It keeps them together so a test can look at a refused file as fully as at an
// accepted one.
struct Decoded
{
    bool ok = false;
    AnimatedGif animation;
    DecodedGifPictures out;
};

std::unique_ptr<Decoded> decode(const QByteArray& bytes)
{
    auto decoded = std::make_unique<Decoded>();
    // The name has to be set before decoding, because the frame names are built from it, such as
    // "/stimuli/anim.gif-0" for the first frame.
    decoded->animation.name = QStringLiteral("/stimuli/anim.gif");
    decoded->ok = decodeAnimatedGif(bytes, decoded->animation, decoded->out);
    return decoded;
}

// Fills in only size and pixel indices; offset, delay, disposal and tables keep the plan's
// defaults until a test sets them on the returned value. The pixel list may be left empty, as the
// 1 x 1 frames further down do.
GifFramePlan frame(int width, int height, std::vector<GifByteType> pixels = {})
{
    GifFramePlan plan;
    plan.width = width;
    plan.height = height;
    plan.pixels = std::move(pixels);
    return plan;
}

} // namespace

TEST(AnimatedGifTest, FramesKeepTheirGeometryDelaysAndDisposal)
{
    GifPlan plan;
    plan.width = 8;
    plan.height = 6;
    plan.globalTable = {Red, Green, Blue, White};
    struct FrameCase
    {
        // The file counts delays in hundredths of a second and the player in milliseconds, so 3
        // becomes 30. A delay of 0 is raised to the minimum of 5 ms.
        int left, top, width, height, delayHundredths, disposal;
        qint32 delayMs;
    };
    // The third frame ends exactly at the screen's bottom right corner, as 5 + 3 = 8 and 4 + 2 =
    // 6.
    const FrameCase cases[] = {
        {0, 0, 8, 6, 0, 0, 5}, // no delay waits the shortest one
        {2, 1, 3, 2, 2, 2, 20},
        {5, 4, 3, 2, 3, 1, 30},
        {0, 0, 1, 1, 1000, 3, 10000},
    };
    for (const FrameCase& c : cases) {
        // Each pixel gets index 2, which is Blue in the global table. Reading the last pixel of
        // the last row later therefore shows that the picture was filled to its end.
        GifFramePlan f = frame(c.width, c.height, std::vector<GifByteType>(size_t(c.width * c.height), 2));
        f.left = c.left;
        f.top = c.top;
        f.delayHundredths = c.delayHundredths;
        f.disposal = c.disposal;
        plan.frames.push_back(f);
    }

    const auto decoded = decode(makeGif(plan));
    ASSERT_TRUE(decoded->ok) << decoded->out.failure.toStdString();
    const AnimatedGif& animation = decoded->animation;
    EXPECT_EQ(animation.width, 8);
    EXPECT_EQ(animation.height, 6);
    // The counts are asserted, not just expected, because the loop below indexes both lists and
    // would run past their ends if a frame were lacking.
    ASSERT_EQ(animation.frameCount, 4);
    ASSERT_EQ(animation.frames.size(), 4);
    ASSERT_EQ(decoded->out.pictures.size(), 4);
    for (int index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        const FrameCase& c = cases[index];
        const AnimatedGifFrame& f = animation.frames[index];
        EXPECT_EQ(f.name, QStringLiteral("/stimuli/anim.gif-%1").arg(index));
        EXPECT_EQ(QRect(f.left, f.top, f.width, f.height), QRect(c.left, c.top, c.width, c.height));
        EXPECT_EQ(f.delay, c.delayMs);
        EXPECT_EQ(f.disposal, c.disposal);
        EXPECT_FALSE(f.transparent);
        const QImage& picture = decoded->out.pictures[index];
        EXPECT_EQ(picture.format(), QImage::Format_ARGB32_Premultiplied);
        // A picture has the size of its own frame, not of the 8 x 6 screen; placing it by left and
        // top is left to whoever draws it.
        EXPECT_EQ(picture.size(), QSize(c.width, c.height));
        EXPECT_EQ(picture.pixel(c.width - 1, c.height - 1), Blue);
    }
}

// Which colour table a pixel takes, and which pixels come out transparent.
TEST(AnimatedGifTest, PixelsComeFromTheFramesTableWithTransparencyAndMissingEntriesClear)
{
    GifPlan plan;
    plan.width = 4;
    plan.height = 1;
    plan.globalTable = {Red, Green};
    GifFramePlan global = frame(4, 1, {0, 1, 2, 3}); // 2 and 3 lie beyond the table
    GifFramePlan local = frame(4, 1, {0, 1, 2, 3});
    // A local table replaces the global one for its frame: index 0 gives Blue here instead of Red,
    // and indices 2 and 3 now have entries.
    local.localTable = {Blue, White, Green, Red};
    local.transparentIndex = 1;
    GifFramePlan transparentBeyond = frame(4, 1, {0, 1, 2, 3});
    // This transparent index has no entry in the two-colour table. The frame still counts as
    // transparent, but the colour reported for it is 0.
    transparentBeyond.transparentIndex = 3;
    plan.frames = {global, local, transparentBeyond};

    const auto decoded = decode(makeGif(plan));
    ASSERT_TRUE(decoded->ok) << decoded->out.failure.toStdString();
    const struct
    {
        std::array<QRgb, 4> pixels;
        bool transparent;
        // The table's colour at the transparent index, kept although the pixel itself is cleared:
        // in the second frame pixel 1 reads 0 while White is reported.
        quint32 transparentColor;
    } expected[] = {
        {{Red, Green, 0, 0}, false, 0},
        {{Blue, 0, Green, Red}, true, White},
        {{Red, Green, 0, 0}, true, 0},
    };
    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        const QImage& picture = decoded->out.pictures[index];
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(picture.pixel(x, 0), expected[index].pixels[size_t(x)]) << "x " << x;
        EXPECT_EQ(decoded->animation.frames[index].transparent, expected[index].transparent);
        EXPECT_EQ(decoded->animation.frames[index].transparentColor, expected[index].transparentColor);
    }
}

TEST(AnimatedGifTest, AFrameWithoutControlExtensionTakesTheDefaults)
{
    GifPlan plan;
    plan.globalTable = {Red, Green};
    GifFramePlan bare = frame(1, 1, {1});
    // Writes the frame without its control extension, so delay, disposal and transparency must
    // come from the decoder's defaults. The controlled frame follows it to show that its values do
    // not reach back to the first.
    bare.control = false;
    GifFramePlan controlled = frame(1, 1, {1});
    controlled.delayHundredths = 7;
    controlled.disposal = 2;
    controlled.transparentIndex = 1;
    plan.frames = {bare, controlled};

    const auto decoded = decode(makeGif(plan));
    ASSERT_TRUE(decoded->ok) << decoded->out.failure.toStdString();
    const AnimatedGifFrame& first = decoded->animation.frames[0];
    EXPECT_EQ(first.delay, AnimatedGif::MinimumFrameDelay);
    EXPECT_EQ(first.disposal, 0);
    EXPECT_FALSE(first.transparent);
    EXPECT_EQ(decoded->out.pictures[0].pixel(0, 0), Green);
    // The next frame's extension stays its own.
    EXPECT_EQ(decoded->animation.frames[1].delay, 70);
    EXPECT_EQ(decoded->animation.frames[1].disposal, 2);
    // Index 1 would be Green as in the first frame, but this frame's extension makes it
    // transparent.
    EXPECT_EQ(decoded->out.pictures[1].pixel(0, 0), 0u);
}

TEST(AnimatedGifTest, TheBackgroundIsTheGlobalEntryElseTransparentBlack)
{
    const struct
    {
        std::vector<QRgb> globalTable;
        int backgroundIndex;
        quint32 background;
    } cases[] = {
        {{Red, Green, Blue, White}, 2, Blue},
        {{Red, Green}, 0, Red},
        {{}, 0, 0},            // no global table
        {{Red, Green}, 5, 0},  // index beyond it
    };
    for (const auto& c : cases) {
        GifPlan plan;
        plan.globalTable = c.globalTable;
        plan.backgroundIndex = c.backgroundIndex;
        GifFramePlan f = frame(1, 1);
        // Without a global table the frame needs colours of its own. The expected background stays
        // 0 even though the local table has White at index 0, so a local table never supplies the
        // background.
        if (c.globalTable.empty())
            f.localTable = {White, Red};
        plan.frames = {f};
        const auto decoded = decode(makeGif(plan));
        ASSERT_TRUE(decoded->ok) << decoded->out.failure.toStdString();
        EXPECT_EQ(decoded->animation.backgroundColor.toRgb(), c.background) << c.backgroundIndex;
    }
}

// Bytes that are no animation: refused with a reason and no pictures.
TEST(AnimatedGifTest, RefusesWhatIsNoAnimation)
{
    GifPlan noFrames;
    noFrames.globalTable = {Red, Green};
    GifPlan small;
    small.globalTable = {Red, Green};
    small.frames = {frame(1, 1)};
    QByteArray truncated = makeGif(small);
    truncated.chop(truncated.size() / 2);
    // A frame descriptor of 65535 x 65535 pixels followed by almost nothing.
    QByteArray absurd = QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13) + QByteArray(6, '\0')
                        + QByteArray("\x2C\x00\x00\x00\x00\xFF\xFF\xFF\xFF\x00\x08\x01\x00\x00\x3B", 15);
    // Bytes 6 to 9 of a GIF hold the screen's width and height, low byte first, right after the
    // six-byte signature. Setting all four to 0xFF declares 65535 x 65535 pixels in an otherwise
    // intact file.
    QByteArray absurdScreen = makeGif(small);
    absurdScreen[6] = char(0xFF);
    absurdScreen[7] = char(0xFF);
    absurdScreen[8] = char(0xFF);
    absurdScreen[9] = char(0xFF);

    const struct
    {
        const char* what;
        QByteArray bytes;
        bool beforeDecoding; // refused by its sizes alone
    } cases[] = {
        {"text", QByteArray("This is not a picture.\n"), false},
        {"empty", QByteArray(), false},
        {"no frames", makeGif(noFrames), false},
        {"truncated", truncated, false},
        {"absurd frame", absurd, true},
        {"absurd screen", absurdScreen, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto decoded = decode(c.bytes);
        EXPECT_FALSE(decoded->ok);
        EXPECT_FALSE(decoded->out.failure.isEmpty());
        EXPECT_TRUE(decoded->out.pictures.isEmpty());
        // Compares both ways: the two absurd sizes must be refused for being too large, and the
        // other files must fail for some other reason.
        EXPECT_EQ(decoded->out.failure.contains(QStringLiteral("too large")), c.beforeDecoding)
            << decoded->out.failure.toStdString();
    }
    // Two of the refused files are made from this one, so its success shows that the cut and the
    // changed size bytes caused their refusal.
    EXPECT_TRUE(decode(makeGif(small))->ok) << "the intact file decodes";
}
