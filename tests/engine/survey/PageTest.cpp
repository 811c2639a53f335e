// Instruction pages of text and HTML: what a <page> body shows, its embedded expressions and their
// numbered properties, the instruction window its view draws, and what an <htmlpage> checks.

#include "engine/survey/HtmlPage.h"
#include "engine/survey/HtmlPageWnd.h"
#include "engine/survey/InstructWnd.h"
#include "engine/survey/Page.h"

#include "engine/script/Script.h"
#include "engine/stimuli/WebBrowser.h"
#include "platform/webview/SimWebView.h"
#include "tests/support/StimulusScript.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <vector>

using namespace arvella;
using arvella::testing::g_sent;
using arvella::testing::StimulusScript;

namespace {

// A script built from text on the 800 x 600 recording display.
struct PageScript
{
    explicit PageScript(const QString& text)
    {
        built = s.build(text);
        s.display->presentsSucceed = true;
    }

    Page* page(const char* name) const
    {
        return dynamic_cast<Page*>(s.script->findElement(ElementFamily::Pages, QLatin1String(name)));
    }
    // Shows the page in a view of its own; the texts drawn since the last call.
    QStringList show(Page& page)
    {
        s.display->log.clear();
        std::unique_ptr<InstructWnd> view = page.createWindow();
        if (!view)
            return {QStringLiteral("no view")};
        view->showPage(page);
        QStringList texts;
        for (QString line : s.display->linesStartingWith(QStringLiteral("text \""))) {
            line.truncate(line.lastIndexOf(QStringLiteral("\" color ")));
            texts << line.mid(6);
        }
        return texts;
    }
    std::string messages() const { return s.messages().join(u'\n').toStdString(); }

    StimulusScript s;
    bool built = false;
};

} // namespace

TEST(PageText, BodyIsShownAsOneLineBrokenAtCarets)
{
    struct Case
    {
        const char* body;
        const char* shown;
    };
    const std::vector<Case> cases = {
        // The script's own line breaks are blanks; "^" breaks the line.
        {"a\nb^c", "a b\nc"},
        {"a\r\nb", "a b"},
        {"^Welcome^^to it", "\nWelcome\n\nto it"},
        // "~" keeps the character after it; "~~" is one "~"; a last "~" stays.
        {"~x", "x"},
        {"100~% ~~ sure~", "100% ~ sure~"},
        {"say ~\"hi~\"", "say \"hi\""},
        // Text without expressions is shown as it is, slashes and quotes included.
        {"a/b = \"c\"", "a/b = \"c\""},
    };
    for (const Case& c : cases) {
        PageScript p(QStringLiteral("<page p>%1</page>\n").arg(QLatin1String(c.body)));
        ASSERT_TRUE(p.built) << c.body << "\n" << p.messages();
        Page* page = p.page("p");
        ASSERT_NE(page, nullptr) << c.body;
        EXPECT_EQ(p.show(*page), QStringList{QLatin1String(c.shown)}) << c.body;
    }
}

TEST(PageText, ViewFramesTheInstructionWindowAndWritesInsideIt)
{
    PageScript p(QStringLiteral("<defaults>\n/screencolor = (0, 0, 255)\n/txcolor = (255, 255, 0)\n</defaults>\n"
                                "<page p>hello</page>\n"));
    ASSERT_TRUE(p.built) << p.messages();
    ASSERT_EQ(p.show(*p.page("p")), QStringList{QStringLiteral("hello")});
    const QStringList& log = p.s.display->log;
    // 640 x 480 in the middle of the 800 x 600 canvas: a grey border, the screen colour inside it.
    EXPECT_TRUE(log.contains(QStringLiteral("fill 80,60 640x480 211,211,211,255"))) << log.join(u'\n').toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("fill 81,61 638x478 0,0,255,255"))) << log.join(u'\n').toStdString();
    // The page: 20 pixels in from the window's edges and above the button strip, which is as high
    // as a button label (one 20-pixel line) and 70 pixels, halved: 45.
    const QStringList texts = p.s.display->linesStartingWith(QStringLiteral("text "));
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts.first().toStdString(),
              "text \"hello\" color 255,255,0,255 align 1 at 100,80 600x395 in 100,80 600x395 into 0");
    // The frame is shown before the page, and the page once drawn.
    EXPECT_EQ(log.filter(QStringLiteral("present")), QStringList(2, QStringLiteral("present vblank")));
    EXPECT_TRUE(log.indexOf(QStringLiteral("present vblank")) < log.indexOf(texts.first()));

    // A window that cannot be drawn gives no view.
    p.s.display->fillsSucceed = false;
    EXPECT_EQ(p.page("p")->createWindow(), nullptr);
}

TEST(PageText, EmbeddedExpressionShowsItsValueAtEachShowing)
{
    PageScript p(QStringLiteral("<values>\n/score = 1\n</values>\n<page p>Score: <% values.score %> points</page>\n"));
    ASSERT_TRUE(p.built) << p.messages();
    Page* page = p.page("p");
    EXPECT_EQ(p.show(*page), QStringList{QStringLiteral("Score: 1 points")});
    // The substituted text is let go once shown, and made anew next time.
    EXPECT_EQ(page->displayedText(), QString());
    p.s.run(QStringLiteral("values.score = 22"));
    EXPECT_EQ(p.show(*page), QStringList{QStringLiteral("Score: 22 points")});
    EXPECT_EQ(page->pageText(), QStringLiteral("Score: <% values.score %> points"));
}

TEST(PageText, EachDistinctExpressionHasItsOwnNumberedProperty)
{
    PageScript p(QStringLiteral("<values>\n/a = 1\n/b = 2\n</values>\n"
                                "<page p><% values.a %> <% values.b %> <% VALUES.A %> <% values.a + 10 %></page>\n"));
    ASSERT_TRUE(p.built) << p.messages();
    Page* page = p.page("p");
    // The same expression in another case is the same expression: three of them, in order.
    EXPECT_EQ(page->expressionCount(), 3);
    EXPECT_EQ(p.s.integer(QStringLiteral("page.p.content.1")), 1);
    EXPECT_EQ(p.s.integer(QStringLiteral("page.p.content.2")), 2);
    EXPECT_EQ(p.s.integer(QStringLiteral("page.p.content.3")), 11);
    // Reading evaluates as of now.
    p.s.run(QStringLiteral("values.a = 5"));
    EXPECT_EQ(p.s.integer(QStringLiteral("page.p.content.3")), 15);
    // Writing makes the expression that value, on the page too.
    p.s.run(QStringLiteral("page.p.content.2 = 7"));
    EXPECT_EQ(p.show(*page), QStringList{QStringLiteral("5 7 5 15")});

    // New text keeps every number on its expression and numbers only the new ones.
    p.s.run(QStringLiteral("page.p.content = \"<% values.a + 10 %>, <% values.a * 2 %>\""));
    EXPECT_EQ(page->expressionCount(), 4);
    EXPECT_EQ(p.s.integer(QStringLiteral("page.p.content.3")), 15);
    EXPECT_EQ(p.s.integer(QStringLiteral("page.p.content.4")), 10);
    EXPECT_EQ(p.show(*page), QStringList{QStringLiteral("15, 10")});
}

TEST(PageText, PageMadeByAnotherElementShowsItsTextAtOnce)
{
    PageScript p(QStringLiteral("<values>\n/n = 3\n</values>\n"));
    ASSERT_TRUE(p.built) << p.messages();
    auto page = makeElement<Page>(p.s.script->instruct(), QString(), QStringLiteral("Correct: <% values.n %>"));
    EXPECT_EQ(page->expressionCount(), 1);
    EXPECT_EQ(p.show(*page), QStringList{QStringLiteral("Correct: 3")});
}

TEST(HtmlPageFile, FileMustNameAnExistingDocument)
{
    struct Case
    {
        const char* body;
        const char* message; // "" for none; %1 stands for the script's folder
    };
    const std::vector<Case> cases = {
        {"", "Mandatory attribute is not defined."},
        {"/file = \"\"", "Mandatory attribute is not defined."},
        {"/file = \"mailto:someone@example.org\"", "Could not locate 'mailto:someone@example.org'."},
        {"/file = \"missing.html\"", "Could not locate '%1/missing.html'."},
        {"/file = \"info.html\"", ""},
    };
    for (const Case& c : cases) {
        // A script in a folder that holds info.html.
        StimulusScript s;
        const QString folder = QDir(s.dir.path()).absolutePath();
        QFile existing(QDir(folder).filePath(QStringLiteral("info.html")));
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("<html><body>hi</body></html>");
        existing.close();

        const bool built = s.build(QStringLiteral("<htmlpage h>\n%1\n</htmlpage>\n").arg(QLatin1String(c.body)));
        QString expected = QString::fromLatin1(c.message);
        if (expected.contains(QStringLiteral("%1")))
            expected = expected.arg(folder);
        if (expected.isEmpty()) {
            EXPECT_TRUE(built) << c.body << "\n" << s.messages().join(u'\n').toStdString();
            EXPECT_EQ(s.text(QStringLiteral("htmlpage.h.file")), QDir(folder).filePath(QStringLiteral("info.html")));
            continue;
        }
        EXPECT_FALSE(built) << c.body;
        EXPECT_EQ(s.messages(), QStringList{QStringLiteral("E: ") + expected}) << c.body;
        for (const RuntimeMessage& message : g_sent) {
            if (message.kind() == RuntimeMessageKind::ScriptError) {
                EXPECT_EQ(message.attribute(), QStringLiteral("file")) << c.body;
            }
        }
    }
}

TEST(HtmlPageFile, ItsViewShowsTheFileWithItsExpressionsExpanded)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("info.html"));
    QFile html(file);
    ASSERT_TRUE(html.open(QIODevice::WriteOnly));
    html.write("<p>Score <% values.score %> of <% values.score * 2 %></p>");
    html.close();
    PageScript p(QStringLiteral("<values>\n/score = 3\n</values>\n<htmlpage h>\n/file = \"%1\"\n</htmlpage>\n")
                     .arg(file));
    ASSERT_TRUE(p.built) << p.messages();
    auto* page = dynamic_cast<HtmlPage*>(p.page("h"));
    ASSERT_NE(page, nullptr);

    // Without a run window there is nothing to show the page on.
    EXPECT_EQ(p.show(*page), QStringList{QStringLiteral("no view")});
    EXPECT_EQ(p.s.messages(), QStringList());

    platform::SimWebView::clearLog();
    platform::SimWebView* made = nullptr;
    p.s.context.setWebViewFactory([&made] {
        auto view = std::make_unique<platform::SimWebView>();
        made = view.get();
        return view;
    });
    std::unique_ptr<InstructWnd> view = page->createWindow();
    ASSERT_NE(view, nullptr);
    auto* htmlView = dynamic_cast<HtmlPageWnd*>(view.get());
    ASSERT_NE(htmlView, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->rect(), view->pageRect());
    EXPECT_TRUE(made->hasBorders());
    EXPECT_TRUE(made->hasScrollBars());
    // Shown outside an instruct element's sequence, the page finds no current view to expand its
    // document: the body is the file's text. The instruct element's view expands it.
    view->showPage(*page);
    EXPECT_EQ(made->body(), QStringLiteral("<p>Score <% values.score %> of <% values.score * 2 %></p>"));
    EXPECT_EQ(htmlView->browser()->documentText(), made->body());
    EXPECT_TRUE(view->refreshContent(*page, page->expressions()));
    EXPECT_EQ(made->body(), QStringLiteral("<p>Score 3 of 6</p>"));
    p.s.run(QStringLiteral("values.score = 5"));
    view->showPage(*page);
    EXPECT_TRUE(view->refreshContent(*page, page->expressions()));
    EXPECT_EQ(made->body(), QStringLiteral("<p>Score 5 of 10</p>"));
    EXPECT_EQ(platform::SimWebView::log().filter(QStringLiteral("navigate ")).size(), 2);
    EXPECT_EQ(p.s.messages(), QStringList());
}
