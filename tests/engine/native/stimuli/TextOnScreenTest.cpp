// Text stimuli drawn by the engine's renderer on the simulated display: what a participant would
// have seen, read back from the presenter's frame log (one image hash per frame) and from the
// renderer's primary surface.

#include "engine/display/ARFont.h"
#include "engine/expressions/ColorSetting.h"
#include "engine/native/display/Direct2DGraphics.h"
#include "engine/script/DefaultsElement.h"
#include "engine/script/Script.h"
#include "engine/stimuli/Text.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/core/SimClock.h"
#include "platform/present/FrameLog.h"
#include "platform/present/SimPresenter.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cmath>
#include <memory>
#include <vector>

using namespace arvella;
using arvella::testing::g_sent;
using platform::FrameRecord;
using platform::SimClock;
using platform::SimPresenter;

namespace {

QString rectText(const PixelRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.left).arg(r.top).arg(r.width).arg(r.height);
}

// A script built from text on a renderer over the simulated 1920 x 1080 display at 60 Hz.
class TextOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Text is laid out with the toolkit's fonts.
        ASSERT_NE(testsupport::widgetApplication(), nullptr);
        g_sent.clear();
        auto presenter = std::make_unique<SimPresenter>(clock, 60.0);
        sim = presenter.get();
        display = std::make_unique<Direct2DGraphics>(context, std::move(presenter));
        ASSERT_TRUE(display->open()) << messages();
        script->createBuiltInElements();
    }
    void TearDown() override
    {
        script.reset();
        display.reset();
    }

    bool build(const QString& text)
    {
        const QString path = QDir(dir.path()).filePath(QStringLiteral("text.arx"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(text.toUtf8());
        file.close();
        g_sent.clear();
        return script->buildScript(path, text);
    }
    Text* text(const char* name) const
    {
        return dynamic_cast<Text*>(script->findStimulus(QLatin1String(name)));
    }
    std::string messages() const
    {
        QStringList list;
        for (const RuntimeMessage& message : g_sent)
            list << message.kindName() + QStringLiteral(": ") + message.text();
        return list.join(u'\n').toStdString();
    }

    // The image hash of the frame presented last, which must be that of every pixel of the primary
    // surface: the presenter reads only the lines of the frame's dirty rect, so a drawing that
    // left its pixels out of the rect would show here.
    quint64 shownHash() const
    {
        const quint64 hash = sim->frameLog().last().imageHash;
        EXPECT_EQ(hash, platform::frameImageHash(display->primaryImage())) << "a drawing outside its dirty rect";
        return hash;
    }
    // Clears the screen to the script's screen colour and presents it; the frame's hash.
    quint64 presentBlank()
    {
        EXPECT_TRUE(display->clearScreen(script->defaults()->screenColor()));
        EXPECT_TRUE(display->present(true, false));
        return shownHash();
    }
    // A blank screen with the stimulus on it, presented; the frame's hash.
    quint64 show(Text& stimulus)
    {
        presentBlank();
        EXPECT_TRUE(stimulus.prepare()) << messages();
        EXPECT_TRUE(stimulus.start());
        EXPECT_TRUE(stimulus.draw()) << messages();
        EXPECT_TRUE(display->present(true, false));
        return shownHash();
    }

    QTemporaryDir dir;
    arvella::testing::CapturingContext context;
    SimClock clock;
    SimPresenter* sim = nullptr; // owned by the display
    std::unique_ptr<Direct2DGraphics> display;
    std::unique_ptr<Script> script = Script::create(&context);
};

} // namespace

// The image hashes of text in several fonts, sizes, colours, justifications and wrap widths, as
// the renderer draws them with the fonts that scripts/setup installs (Liberation and DejaVu).
// Each hash stands for one exact picture: a change in the renderer's text, in the layout or in
// the fonts shows here. After a deliberate change, run with ARVELLA_PRINT_TEXT_HASHES=1 and copy
// the new values in (ARVELLA_TEXT_SCREENSHOTS=folder keeps a picture of each case there).
TEST_F(TextOnScreen, TextLooksTheSameOnEveryMachine)
{
    struct Case
    {
        const char* name;
        const char* body;
        quint64 hash;
    };
    const std::vector<Case> cases = {
        {"default", "/items = (\"Hello, world\")", 0x7b13709994489b5cull},
        {"arial-bold-40pt", "/items = (\"Hello, world\")\n/fontstyle = (\"Arial\", 40pt, true)",
         0x009fc73512036212ull},
        {"times-italic-24px-red",
         "/items = (\"Serif text\")\n/fontstyle = (\"Times New Roman\", 24px, false, true)\n/txcolor = red",
         0x8cc10ece53f06fc8ull},
        {"courier-underline-5pct",
         "/items = (\"Mono 0123\")\n/fontstyle = (\"Courier New\", 5%, false, false, true)",
         0x2ea15e73f497ab6aull},
        {"dejavu-blue-on-yellow",
         "/items = (\"DejaVu\")\n/fontstyle = (\"DejaVu Sans\", 30px)\n/txcolor = blue\n/txbgcolor = yellow",
         0x3f18bef2d95fc9a4ull},
        {"wrap-300-left",
         "/items = (\"The quick brown fox jumps over the lazy dog again and again\")\n/size = (300, "
         "200)\n/hjustify = left",
         0x3b786c33b2d28023ull},
        {"wrap-300-right-bottom",
         "/items = (\"The quick brown fox jumps over the lazy dog again and again\")\n/size = (300, "
         "200)\n/hjustify = right\n/vjustify = bottom",
         0xc2ab0a8a3de2f2afull},
        {"wrap-half-canvas",
         "/items = (\"Half of the canvas is the widest this paragraph may grow before it wraps onto the next "
         "line, and it does so several times because it is long enough to need it.\")\n/size = (50%, 20%)",
         0xfb20fa59b0530506ull},
        {"left-top-corner", "/items = (\"corner\")\n/position = (0%, 0%)\n/halign = left\n/valign = top",
         0x63534c579ad845e6ull},
        {"transparent-over-screen",
         "/items = (\"see through\")\n/txbgcolor = transparent\n/fontstyle = (\"Arial\", 50px)",
         0x330cad1f852f83bbull},
    };
    const bool print = qEnvironmentVariableIsSet("ARVELLA_PRINT_TEXT_HASHES");
    // A folder to keep a picture of each case in, for looking at them.
    const QString shots = qEnvironmentVariable("ARVELLA_TEXT_SCREENSHOTS");
    QStringList script;
    for (const Case& c : cases)
        script << QStringLiteral("<text %1>\n%2\n</text>")
                      .arg(QString::fromLatin1(c.name).replace(u'-', u'_'), QLatin1String(c.body));
    // A screen colour other than the text's background, so that the background's fill shows.
    ASSERT_TRUE(build(QStringLiteral("<defaults>\n/screencolor = (200, 220, 240)\n</defaults>\n") +
                      script.join(u'\n')))
        << messages();
    const quint64 blank = presentBlank();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Text* t = text(QByteArray(c.name).replace('-', '_').constData());
        ASSERT_NE(t, nullptr);
        const quint64 hash = show(*t);
        EXPECT_NE(hash, blank) << "the text shows";
        if (!shots.isEmpty())
            display->primaryImage().save(
                QDir(shots).filePath(QLatin1String(c.name) + QStringLiteral(".png")));
        if (print)
            std::printf("        {\"%s\", ..., 0x%016llxull},\n", c.name,
                        static_cast<unsigned long long>(hash));
        else
            EXPECT_EQ(hash, c.hash) << "image hash 0x" << std::hex << hash;
        ASSERT_TRUE(t->erase());
        ASSERT_TRUE(display->present(true, false));
        EXPECT_EQ(sim->frameLog().last().imageHash, blank) << "erasing restores the screen colour";
        t->release();
    }
}

// The lifecycle a trial drives, on the frame log: prepare draws nothing; the frame that shows the
// text is the one whose onset the stimulus records; erasing is one more frame of the text's size.
TEST_F(TextOnScreen, TheLifecycleStampsTheOnsetOfTheFrameThatShowedTheText)
{
    ASSERT_TRUE(build(QStringLiteral("<text t>\n/items = (\"onset\")\n/erase = true(black)\n</text>\n")))
        << messages();
    Text* t = text("t");
    ASSERT_NE(t, nullptr);
    const quint64 blank = presentBlank();
    const quint64 framesBefore = sim->frameLog().totalFrames();

    ASSERT_TRUE(t->prepare()) << messages();
    EXPECT_FALSE(display->isFrameOpen()) << "prepare draws off screen only";
    ASSERT_TRUE(t->start());
    ASSERT_TRUE(t->draw());
    clock.advance(12'345);
    ASSERT_TRUE(display->present(true, false));
    const FrameRecord shown = sim->frameLog().last();
    t->addOnset(qint64(std::llround(platform::countsToMs(shown.onsetTime))));
    EXPECT_EQ(shown.sequence, framesBefore + 1);
    EXPECT_NE(shown.imageHash, blank);
    EXPECT_TRUE(shown.dirtyRect.contains(VisualStimulus::toQRect(t->textRect())));
    EXPECT_EQ(t->onsetAt(0), qint64(std::llround(platform::countsToMs(shown.onsetTime))));

    ASSERT_TRUE(t->erase());
    ASSERT_TRUE(display->present(true, false));
    const FrameRecord erased = sim->frameLog().last();
    EXPECT_EQ(erased.sequence, shown.sequence + 1);
    EXPECT_EQ(erased.dirtyRect, VisualStimulus::toQRect(t->rect()));
    // Erased in black: the text's rectangle is black now.
    const QImage screen = display->primaryImage();
    const QRect r = VisualStimulus::toQRect(t->rect());
    EXPECT_EQ(screen.pixel(r.center()) & 0xFFFFFFu, 0u);

    t->release();
    EXPECT_EQ(t->surface(), nullptr);
    EXPECT_FALSE(t->isPrepared());
}

TEST_F(TextOnScreen, MeasuredSizesFollowTheFontAndTheArea)
{
    ASSERT_TRUE(build(QStringLiteral("<text zero>\n/items = (\"0\")\n</text>\n"
                                     "<text empty>\n/items = (\"\")\n</text>\n"
                                     "<text big>\n/items = (\"0\")\n/fontstyle = (\"Arial\", 32pt)\n</text>\n"
                                     "<text half>\n/items = (\"Half of the canvas is the widest this "
                                     "paragraph may grow before it wraps onto the next "
                                     "line, and it does so several times because it is long enough to need "
                                     "it, as a paragraph of instructions "
                                     "would.\")\n/size = (50%, 20%)\n</text>\n"
                                     "<text line>\n/items = (\"Half of the canvas is the widest this "
                                     "paragraph may grow before it wraps onto the next "
                                     "line, and it does so several times because it is long enough to need "
                                     "it, as a paragraph of instructions "
                                     "would.\")\n</text>\n")))
        << messages();
    for (const char* name : {"zero", "empty", "big", "half", "line"})
        ASSERT_TRUE(text(name)->prepare()) << name << messages();
    const PixelRect zero = text("zero")->textRect();
    EXPECT_GT(zero.width, 0);
    EXPECT_GT(zero.height, 0);
    // An empty item measures as "0".
    EXPECT_EQ(rectText(text("empty")->textRect()), rectText(zero));
    // Twice the height, about twice the size.
    const PixelRect big = text("big")->textRect();
    EXPECT_NEAR(big.height, 2 * zero.height, 3);
    EXPECT_NEAR(big.width, 2 * zero.width, 3);

    // Without an area the paragraph is one line; with (50%, 20%) it wraps at 960 pixels.
    const PixelRect line = text("line")->textRect();
    const PixelRect half = text("half")->textRect();
    EXPECT_EQ(line.height, zero.height);
    EXPECT_GT(line.width, 960);
    EXPECT_LE(half.width, 960);
    EXPECT_GT(half.width, 800);
    EXPECT_GE(half.height, 2 * zero.height);
    // The box (960 x 216) is centred on the canvas; the text centred across it, at its top.
    EXPECT_EQ(text("half")->rect().left, 480);
    EXPECT_EQ(text("half")->rect().top, 540 - 108);
    EXPECT_EQ(half.top, 540 - 108);
}
