// Fonts as scripts give them, made into platform fonts through the display: the height in any
// unit becomes a character height in pixels for the screen's dots per inch or the canvas.

#include "engine/display/ARFont.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/PlainAttributes.h"
#include "engine/script/Script.h"
#include "engine/stimuli/Text.h"

#include "tests/support/DisplayTestSupport.h"
#include "tests/support/MessageCapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace arvella;

namespace {

// A 1920 x 1080 screen of the given dots per inch that draws nothing.
class Screen final : public arvella::testing::StubDisplay
{
public:
    Screen(RunContext& context, qint32 dpi) : StubDisplay(context)
    {
        m_screenRect = QRect(0, 0, 1920, 1080);
        m_dpiX = dpi;
        m_dpiY = dpi;
    }
};

class ScriptFontTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        context.setNotifyCallback(&arvella::testing::recordMessage);
        script = Script::create(&context);
        script->createBuiltInElements();
    }

    bool build(const QString& text)
    {
        const QString path = QDir(dir.path()).filePath(QStringLiteral("fonts.arx"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(text.toUtf8());
        file.close();
        return script->buildScript(path, text);
    }

    // The font a text stimulus of the script was given.
    ARFont* fontOf(const char* name) const
    {
        auto* text =
            dynamic_cast<Text*>(script->findElement(ElementFamily::Stimuli, QString::fromLatin1(name)));
        return text ? text->ownFont() : nullptr;
    }

    QTemporaryDir dir;
    RunContext context;
    std::unique_ptr<Script> script;
};

TEST_F(ScriptFontTest, HeightsBecomeCharacterHeightsForTheScreen)
{
    ASSERT_TRUE(build(QStringLiteral(
        "<values>\n/h = 30\n</values>\n"
        "<text plain>\n/items = (\"a\")\n</text>\n"
        "<text points>\n/items = (\"a\")\n/fontstyle = (\"Verdana\", 16pt, true, true)\n</text>\n"
        "<text share>\n/items = (\"a\")\n/fontstyle = (\"Arial\", 5pct)\n</text>\n"
        "<text bound>\n/items = (\"a\")\n/fontstyle = (\"Arial\", values.h)\n</text>\n")));

    // The default font: Arial, -16pt.
    ARFont defaults(nullptr);
    ARFont* points = fontOf("points");
    ARFont* share = fontOf("share");
    ARFont* bound = fontOf("bound");
    ASSERT_NE(points, nullptr);
    ASSERT_NE(share, nullptr);
    ASSERT_NE(bound, nullptr);

    struct Case
    {
        qint32 dpi;
        qint32 defaults;
        qint32 points;
        qint32 share;
    };
    // 16pt is 21.33 pixels at 96 dpi and 26.67 at 120; 5pct is 54 of the 1080 canvas rows.
    const Case cases[] = {{96, -21, -21, -54}, {120, -27, -27, -54}, {72, -16, -16, -54}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        Screen screen(context, c.dpi);
        EXPECT_EQ(defaults.gdiFont()->height, c.defaults);
        EXPECT_EQ(defaults.gdiFont()->face, QStringLiteral("Arial"));
        const LogicalFont* made = points->gdiFont();
        EXPECT_EQ(made->height, c.points);
        EXPECT_EQ(made->face, QStringLiteral("Verdana"));
        EXPECT_EQ(made->weight, 700);
        EXPECT_TRUE(made->italic);
        EXPECT_EQ(points->pixelHeight(), -c.points);
        EXPECT_EQ(share->gdiFont()->height, c.share);
    }

    // A height bound to an expression follows it at every use; a bare number counts as pixels.
    Screen screen(context, 96);
    EXPECT_EQ(bound->gdiFont()->height, -30);
    ExpressionSetting change(nullptr, QStringLiteral("values.h = 12pt"));
    ExpressionValue ignored;
    ASSERT_TRUE(change.evaluate(ignored));
    EXPECT_EQ(bound->gdiFont()->height, -16);
}

} // namespace
