// Instruction pages shown by the instruct element on the simulated platform (100 Hz), worked by a
// participant in human mode: keys through the run window, clicks on the page buttons, Ctrl+Q. The
// test looks at the sequence from the simulated clock: which page shows, whether the back button
// is up, whether the cursor shows, and how the sequence ends.

#include "tests/support/SimTrialRun.h"

#include "engine/flow/Instruct.h"
#include "engine/model/Property.h"
#include "engine/survey/HtmlPage.h"
#include "engine/survey/HtmlPageWnd.h"
#include "engine/survey/InstructButton.h"
#include "engine/survey/InstructWnd.h"
#include "engine/survey/Page.h"
#include "platform/controls/Controls.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace arvella {
namespace {

class InstructRunTest : public testsupport::SimTrialRun
{
protected:
    // A fresh run (window, devices, display) and script for each sequence.
    bool buildPages(const QString& instruct, const QString& pages = QStringLiteral(
                                                 "<page p1>First</page>\n<page p2>Second</page>\n"
                                                 "<page p3>Third</page>\n"))
    {
        open(100.0, true);
        return build(pages + QStringLiteral("<instruct>\n") + instruct + QStringLiteral("\n</instruct>\n"));
    }
    Instruct* instruct() const { return dynamic_cast<Instruct*>(script->instruct()); }
    QList<Element*> pages(std::initializer_list<const char*> names) const
    {
        QList<Element*> list;
        for (const char* name : names)
            list << script->findElement(ElementFamily::Pages, QLatin1String(name));
        return list;
    }

    // What shows at trial time ms: "page index/b" with "b" while the back button is up, "-" for
    // none; noted as the clock passes it.
    void noteAt(double ms)
    {
        clock.schedule(countsAt(ms), [this] { notes << state(); });
    }
    QString state() const
    {
        Instruct* i = instruct();
        InstructButton* back = i->backButton();
        const bool backUp = back != nullptr && back->exists() && back->window()->isVisible();
        return QString::number(i->pageIndex()) + (backUp ? QStringLiteral("b") : QString());
    }
    // A click on a page button at trial time ms, as the mouse gives it.
    void clickAt(double ms, bool next)
    {
        clock.schedule(countsAt(ms), [this, next] {
            InstructButton* button = next ? instruct()->nextButton() : instruct()->backButton();
            if (button != nullptr && button->exists())
                button->window()->click();
        });
    }
    // Shows the pages from trial time 0; true when the sequence ended with nothing left on the
    // screen (neither button, no view).
    bool show(const QList<Element*>& list)
    {
        using namespace std::chrono_literals;
        platform::RealTimeWatchdog watchdog(60s, QStringLiteral("a page sequence"));
        instruct()->showPages(list, 0);
        return instruct()->nextButton() == nullptr && instruct()->backButton() == nullptr
               && instruct()->pageWindow() == nullptr;
    }

    QStringList notes;
};

// Enter moves on, Backspace goes back (nothing on the first page), and the back button is up from
// the second page on unless the previous keys accept no response; Enter on the last page ends the
// sequence.
TEST_F(InstructRunTest, KeysTurnThePagesAndTheBackButtonShowsFromPageTwo)
{
    struct Key
    {
        double ms;
        Qt::Key key;
    };
    struct Case
    {
        const char* name;
        const char* instruct;
        // The last key ends the sequence; what shows is noted half a second after each other one.
        std::vector<Key> keys;
        const char* notes;
    };
    const Case cases[] = {
        {"default keys", "",
         {{1000, Qt::Key_Return}, {2000, Qt::Key_Backspace}, {3000, Qt::Key_Backspace}, {4000, Qt::Key_Return},
          {5000, Qt::Key_Return}, {6000, Qt::Key_Return}},
         "1b 0 0 1b 2b"},
        {"no way back", "/prevkey = (noresponse)",
         {{1000, Qt::Key_Return}, {2000, Qt::Key_Backspace}, {3000, Qt::Key_Return}, {4000, Qt::Key_Return}},
         "1 1 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        notes.clear();
        ASSERT_TRUE(buildPages(QLatin1String(c.instruct))) << sent();
        startTrialTime();
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            keyAt(c.keys[i].ms, c.keys[i].key);
            if (i + 1 < c.keys.size())
                noteAt(c.keys[i].ms + 500);
        }
        EXPECT_TRUE(show(pages({"p1", "p2", "p3"})));
        EXPECT_EQ(notes.join(u' ').toStdString(), std::string(c.notes));
        EXPECT_EQ(instruct()->pageIndex(), 3);
        EXPECT_FALSE(context.stopFlags().anyRequested());
        EXPECT_TRUE(messages().isEmpty()) << sent();
    }
}

// Ctrl+Q on a page ends the sequence at once and leaves the run stopping.
TEST_F(InstructRunTest, CtrlQEndsTheSequenceAndTheRun)
{
    ASSERT_TRUE(buildPages(QString())) << sent();
    startTrialTime();
    keyAt(1000, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(show(pages({"p1", "p2", "p3"})));
    EXPECT_EQ(instruct()->pageIndex(), 0);
    EXPECT_TRUE(context.stopFlags().quitRequested.load());
    EXPECT_TRUE(Instruct::isRunStopping());
}

// With the buttons as the input device clicks turn the pages (keys do nothing); the cursor shows
// for the mouse and stays hidden for a touch screen.
TEST_F(InstructRunTest, ButtonClicksTurnThePagesWithTheCursorAsTheDeviceWants)
{
    struct Case
    {
        const char* device;
        bool cursor;
    };
    const Case cases[] = {{"mouse", true}, {"touchscreen", false}, {"mousekey", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        notes.clear();
        ASSERT_TRUE(buildPages(QStringLiteral("/inputdevice = %1").arg(QLatin1String(c.device)))) << sent();
        startTrialTime();
        keyAt(800, Qt::Key_Return);
        noteAt(900);
        // A double click turns one page: the second click comes before the next page waits.
        clickAt(1000, true);
        clickAt(1001, true);
        noteAt(1500);
        std::optional<bool> cursorShown;
        std::optional<bool> mouseTaken;
        clock.schedule(countsAt(1500), [&] {
            cursorShown = window->cursorVisible();
            mouseTaken = window->mouseInputEnabled();
        });
        clickAt(2000, false);
        noteAt(2500);
        clickAt(3000, true);
        clickAt(4000, true);
        noteAt(4500);
        clickAt(5000, true);
        EXPECT_TRUE(show(pages({"p1", "p2", "p3"})));
        EXPECT_EQ(notes.join(u' ').toStdString(), "0 1b 0 2b");
        EXPECT_EQ(cursorShown, std::optional<bool>(c.cursor));
        EXPECT_EQ(mouseTaken, std::optional<bool>(true));
        EXPECT_TRUE(messages().isEmpty()) << sent();
    }
}

// Clicks that pile up while the next page is being shown (a triple click on next) do not turn
// that page as well, even without a minimum time on the page.
TEST_F(InstructRunTest, ClicksLeftOverFromThePageBeforeAreDropped)
{
    ASSERT_TRUE(buildPages(QStringLiteral("/inputdevice = mouse\n/wait = 0"))) << sent();
    startTrialTime();
    for (double ms : {1000.0, 1001.0, 1002.0})
        clickAt(ms, true);
    noteAt(1500);
    clickAt(2000, true);
    clickAt(3000, true);
    EXPECT_TRUE(show(pages({"p1", "p2", "p3"})));
    EXPECT_EQ(notes.join(u' ').toStdString(), "1b");
    EXPECT_TRUE(messages().isEmpty()) << sent();
}

// A page whose time is up moves on as the next key does; after the last one the sequence ends.
TEST_F(InstructRunTest, AnExpiredPageTimeoutMovesOn)
{
    ASSERT_TRUE(buildPages(QStringLiteral("/timeout = 1000"))) << sent();
    startTrialTime();
    noteAt(1000);
    noteAt(2700);
    EXPECT_TRUE(show(pages({"p1", "p2"})));
    EXPECT_EQ(notes.join(u' ').toStdString(), "0 1b");
    EXPECT_EQ(instruct()->pageIndex(), 2);
    EXPECT_FALSE(context.stopFlags().anyRequested());
    EXPECT_TRUE(messages().isEmpty()) << sent();
}

// An empty list shows the screen colour once and returns at once.
TEST_F(InstructRunTest, AnEmptyListPresentsTheScreenOnceAndReturns)
{
    ASSERT_TRUE(buildPages(QString())) << sent();
    startTrialTime();
    EXPECT_TRUE(show({}));
    ASSERT_EQ(presenter().frameLog().size(), 1);
    // The first vertical blank, not the 300 ms the pages wait before the first page.
    EXPECT_EQ(frameLog().toStdString(), "0>10");
}

// Text pages share one view; an HTML page between them needs a view of its own kind (not part of
// this engine yet: its message comes, and Enter still moves on), and the text page after it gets a
// new text view. A page's embedded expressions are substituted anew at every showing.
TEST_F(InstructRunTest, ViewsFollowThePageKindAndExpressionsAreReadAtEachShowing)
{
    QFile html(QDir(runtimePath()).filePath(QStringLiteral("intro.htm")));
    ASSERT_TRUE(html.open(QIODevice::WriteOnly));
    html.write("<p>Hello</p>");
    html.close();
    ASSERT_TRUE(buildPages(QString(), QStringLiteral("<values>\n/shown = 0\n</values>\n"
                                                     "<page a>Shown <% values.shown = values.shown + 1 %> times</page>\n"
                                                     "<page b>Second</page>\n"
                                                     "<htmlpage h>\n/file = \"intro.htm\"\n</htmlpage>\n"
                                                     "<page d>Last</page>\n")))
        << sent();
    std::vector<InstructWnd*> views;
    // Whether each view was an HTML page's, told while it lived.
    std::vector<bool> htmlViews;
    const auto noteView = [&](double ms) {
        clock.schedule(countsAt(ms), [&] {
            views.push_back(instruct()->pageWindow());
            htmlViews.push_back(dynamic_cast<HtmlPageWnd*>(views.back()) != nullptr);
        });
    };
    startTrialTime();
    noteView(900);
    keyAt(1000, Qt::Key_Return);
    noteView(1900);
    keyAt(2000, Qt::Key_Backspace);
    keyAt(3000, Qt::Key_Return);
    keyAt(4000, Qt::Key_Return);
    noteView(4900);
    keyAt(5000, Qt::Key_Return);
    noteView(5900);
    keyAt(6000, Qt::Key_Return);
    EXPECT_TRUE(show(pages({"a", "b", "h", "d"})));

    ASSERT_EQ(views.size(), 4u);
    EXPECT_NE(views[0], nullptr);
    EXPECT_EQ(views[1], views[0]) << "the second text page keeps the view";
    EXPECT_NE(views[2], nullptr);
    EXPECT_EQ(htmlViews, (std::vector<bool>{false, false, true, false})) << "the HTML page has a view of its kind";
    EXPECT_NE(views[3], nullptr) << "a text page after the HTML page makes its own";
    EXPECT_EQ(messages().filter(QStringLiteral("rror")), QStringList()) << sent();
    // Page a was shown twice: its expression ran at each showing.
    Property* shown = script->findProperty(QStringLiteral("values.shown"), nullptr);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(valueToString(shown->value()), QStringLiteral("2"));
}

} // namespace
} // namespace arvella
