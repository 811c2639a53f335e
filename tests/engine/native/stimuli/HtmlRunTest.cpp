// Whole scripts with HTML stimuli and HTML instruction pages run by the monkey on the simulated
// platform: what the simulated web view was asked to show, what its body received and what the
// run recorded and reported.

#include "platform/webview/SimWebView.h"
#include "tests/support/HostScriptRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace arvella {
namespace {

using platform::SimWebView;

// Each test builds a small script, runs it through the inherited run() and then compares three
// records: the simulated view's log, the messages received from the run and the recorded data
// rows. The log holds one line of text per call, and tests pick lines by their opening words, so
// the wording and spacing of those lines matter here. Faults and log are static in SimWebView and
// outlive a fixture, which is why they are reset around every test. Page files have to be written
// before the run that names them.
class HtmlRunTest : public testsupport::HostScriptRun
{
protected:
    void SetUp() override
    {
        // The base fixture is set up before the view's shared state is put back, so a test starts
        // with no faults and an empty log whatever ran before it.
        HostScriptRun::SetUp();
        SimWebView::setFaults({});
        SimWebView::clearLog();
    }
    void TearDown() override
    {
        // A fault set by a test must not reach the next user of the simulated view in this
        // process. The log can stay, as SetUp empties it.
        SimWebView::setFaults({});
        HostScriptRun::TearDown();
    }

    // A trial showing the html element "page" with items, for the keyboard (or device), one
    // block of trials trials, its rows holding values.n.
    static QString script(const QString& items, int trials = 1, const QString& device = QStringLiteral("keyboard"),
                          const QString& extra = QString())
    {
        // The items text goes between the parentheses as it is, so callers supply the quotes
        // themselves and an empty string gives an empty list. The first two arg() calls fill %1
        // and %2; the last fills %3, %4 and %5 in one pass, so a percent sign in the extra
        // attributes is not taken for a marker. The page stands in frames 1 and 5, with the text
        // between them, so that one trial shows it twice.
        return QStringLiteral(R"(
<values>
/n = 0
</values>
<html page>
/items = (%1)
%4
</html>
<text x>
/items = ("x")
</text>
<trial t>
/stimulusframes = [1 = page; 3 = x; 5 = page]
/inputdevice = %3
/validresponse = (%5)
/timeout = 500
</trial>
<block b>
/trials = [1-%2 = t]
</block>
<data>
/columns = [trialnum, values.n]
</data>
)")
            .arg(items)
            .arg(trials)
            .arg(device, extra,
                 device == QLatin1String("mouse") ? QStringLiteral("lbuttondown") : QStringLiteral("\" \""));
    }

    // The caret ties the match to the start of the line, because filter() would otherwise accept
    // the words anywhere. The start is used as a pattern without escaping, so it should hold plain
    // words only.
    static QStringList logLines(const QString& start) { return SimWebView::log().filter(QRegularExpression(u'^' + start)); }
    static std::string logText() { return SimWebView::log().join(u'\n').toStdString(); }
};

TEST_F(HtmlRunTest, APageIsShownOncePerDisplayWithItsExpressionsExpanded)
{
    // The expression is an assignment, so a single evaluation leaves two traces: its result 5 in
    // the page text and the new value in the data row.
    const QString page = write(QStringLiteral("page.html"), QStringLiteral("<p>n is <% values.n = 5 %>.</p>"));
    ASSERT_TRUE(run(script(QStringLiteral("\"page.html\""), 2), QStringLiteral("monkey"))) << receivedText();
    // The script starts values.n at 0, so a 5 in the first row means that the page's expression
    // ran before that row was recorded.
    EXPECT_EQ(rows({QStringLiteral("trialnum"), QStringLiteral("values.n")}),
              (QStringList{QStringLiteral("trialnum=1 values.n=5"), QStringLiteral("trialnum=2 values.n=5")}));
    // Two frames of each trial show the page: one window and one navigation per trial all the same.
    EXPECT_EQ(logLines(QStringLiteral("create ")).size(), 2) << logText();
    // QStringList(2, text) is a list of two equal entries, so this checks the number of
    // navigations and the path of each at once.
    EXPECT_EQ(logLines(QStringLiteral("navigate ")), QStringList(2, QStringLiteral("navigate ") + page)) << logText();
    EXPECT_EQ(logLines(QStringLiteral("body-write ")), QStringList(2, QStringLiteral("body-write <p>n is 5.</p>")))
        << logText();
    EXPECT_EQ(logLines(QStringLiteral("close")).size(), 2) << logText();
    EXPECT_TRUE(received(RuntimeMessageKind::ScriptWarning).isEmpty()) << receivedText();
    EXPECT_TRUE(received(RuntimeMessageKind::ExecutionError).isEmpty()) << receivedText();
}

TEST_F(HtmlRunTest, WithoutASizeThePageCoversTheCanvasAndTakesItsSwitches)
{
    write(QStringLiteral("page.html"), QStringLiteral("<p>x</p>"));
    ASSERT_TRUE(run(script(QStringLiteral("\"page.html\"")), QStringLiteral("monkey"))) << receivedText();
    const QStringList plain = logLines(QStringLiteral("create "));
    ASSERT_EQ(plain.size(), 1) << logText();

    // Without this the second run's create line would join the first one's, and the size check
    // below would find 2.
    SimWebView::clearLog();
    ASSERT_TRUE(run(script(QStringLiteral("\"page.html\""), 1, QStringLiteral("keyboard"),
                           QStringLiteral("/size = (200px, 100px)\n/position = (0px, 0px)\n/halign = left\n"
                                          "/valign = top\n/showborders = false\n/showscrollbars = false")),
                    QStringLiteral("monkey")))
        << receivedText();
    const QStringList sized = logLines(QStringLiteral("create "));
    ASSERT_EQ(sized.size(), 1) << logText();
    // The canvas's rectangle in window pixels is where a 200 x 100 page at its top left corner
    // starts; the page without a size covers all of it.
    const QStringList corner = sized.first().split(u' ');
    ASSERT_GE(corner.size(), 3);
    // The line splits into the word create, the position, the size and then any switches.
    // Everything from index 2 on must be the size alone, so a switch that was still on would add
    // an entry and fail.
    EXPECT_EQ(corner.mid(2), QStringList{QStringLiteral("200x100")}) << "no borders, no scroll bars";
    // The space after the position makes the whole of it count: a longer position that merely
    // begins with the same characters does not match.
    EXPECT_TRUE(plain.first().startsWith(QStringLiteral("create ") + corner.at(1) + u' ')) << plain.first().toStdString();
    EXPECT_TRUE(plain.first().endsWith(QStringLiteral(" borders scrollbars"))) << plain.first().toStdString();
}

TEST_F(HtmlRunTest, AnAboutAddressReadsNoFileAndWarnsNothing)
{
    ASSERT_TRUE(run(script(QStringLiteral("\"about:blank\"")), QStringLiteral("monkey"))) << receivedText();
    EXPECT_EQ(logLines(QStringLiteral("navigate ")), QStringList{QStringLiteral("navigate about:blank")}) << logText();
    // The body is still written once, with empty text, which is why the expected line ends in a
    // space.
    EXPECT_EQ(logLines(QStringLiteral("body-write ")), QStringList{QStringLiteral("body-write ")}) << logText();
    EXPECT_TRUE(received(RuntimeMessageKind::ScriptWarning).isEmpty()) << receivedText();
    EXPECT_TRUE(received(RuntimeMessageKind::ScriptError).isEmpty()) << receivedText();
    EXPECT_TRUE(received(RuntimeMessageKind::ExecutionError).isEmpty()) << receivedText();
}

TEST_F(HtmlRunTest, AMissingFileFailsTheBuild)
{
    EXPECT_FALSE(run(script(QStringLiteral("\"gone.html\"")), QStringLiteral("monkey")));
    const QString path = QDir(folderPath()).filePath(QStringLiteral("gone.html"));
    // received() gives a list, so contains() asks for a message equal to this text, full path
    // included.
    EXPECT_TRUE(received(RuntimeMessageKind::ScriptError).contains(QStringLiteral("Unable to open file '%1'.").arg(path)))
        << receivedText();
    EXPECT_TRUE(logLines(QStringLiteral("create ")).isEmpty()) << logText();
}

TEST_F(HtmlRunTest, AFileThatCannotBeReadIsWarnedAboutAndNavigatedToAllTheSame)
{
    // A folder passes the check for an existing file and cannot be read as one.
    const QString path = QDir(folderPath()).filePath(QStringLiteral("folder.html"));
    ASSERT_TRUE(QDir().mkpath(path));
    // The result of the run is left open; the warning and the navigation are what count.
    run(script(QStringLiteral("\"folder.html\"")), QStringLiteral("monkey"));
    const QStringList warnings = received(RuntimeMessageKind::ScriptWarning);
    ASSERT_EQ(warnings.size(), 1) << receivedText();
    EXPECT_TRUE(warnings.first().startsWith(QStringLiteral("Unable to open file '%1'. ").arg(path))) << receivedText();
    EXPECT_GT(warnings.first().size(), QStringLiteral("Unable to open file '%1'. ").arg(path).size())
        << "the file error's detail follows";
    EXPECT_EQ(logLines(QStringLiteral("navigate ")), QStringList{QStringLiteral("navigate ") + path}) << logText();
}

TEST_F(HtmlRunTest, APageThatNeverCompletesIsRequestedThreeTimesThirtySecondsApart)
{
    write(QStringLiteral("page.html"), QStringLiteral("<p>x</p>"));
    SimWebView::setFaults({.neverCompletes = true, .noBody = false});
    const qint64 before = clock.counts();
    ASSERT_TRUE(run(script(QStringLiteral("\"page.html\"")), QStringLiteral("monkey"))) << receivedText();
    // Whole seconds, with the fraction dropped: 90.9 s counts as 90. Three waits of 30 s make 90,
    // while a fourth would make 120 and break the upper bound, which leaves room for the trial's
    // own 500 ms.
    const qint64 seconds = (clock.counts() - before) / clock.frequency();
    EXPECT_EQ(logLines(QStringLiteral("navigate ")).size(), 3) << logText();
    EXPECT_GE(seconds, 90);
    EXPECT_LT(seconds, 100) << "the trial goes on once the third wait is over";
    // The page holds no expression, so n keeps its starting 0; the row itself shows that the trial
    // ended and was recorded.
    EXPECT_EQ(rows({QStringLiteral("values.n")}), QStringList{QStringLiteral("values.n=0")});
}

TEST_F(HtmlRunTest, ABodyThatCannotBeReachedLeavesThePageAsItIs)
{
    write(QStringLiteral("page.html"), QStringLiteral("<p><% values.n = 5 %></p>"));
    SimWebView::setFaults({.neverCompletes = false, .noBody = true});
    run(script(QStringLiteral("\"page.html\"")), QStringLiteral("monkey"));
    // The expressions ran on the file's text; only the write into the page failed.
    EXPECT_EQ(logLines(QStringLiteral("body-write ")), QStringList{QStringLiteral("body-write <p>5</p>")}) << logText();
}

TEST_F(HtmlRunTest, AnItemNumberOfNoItemIsReported)
{
    write(QStringLiteral("page.html"), QStringLiteral("<p>x</p>"));
    // The items go between the parentheses of the list, select is a further attribute line, and
    // number is the one the message must name. In the second case select reads values.n, which is
    // 0 at the start, and items count from 1.
    struct Case
    {
        const char* items;
        const char* select;
        int number;
    };
    // An empty list, and a selection of a number before or after the one item.
    for (const Case& c : {Case{"", "", 1}, Case{"\"page.html\"", "/select = values.n", 0},
                          Case{"\"page.html\"", "/select = 2", 2}}) {
        // The three runs share one fixture, so log and messages are emptied to let each pass judge
        // its own run only.
        SimWebView::clearLog();
        clearReceived();
        run(script(QLatin1String(c.items), 1, QStringLiteral("keyboard"), QLatin1String(c.select)),
            QStringLiteral("monkey"));
        EXPECT_TRUE(received(RuntimeMessageKind::ExecutionError).contains(QStringLiteral("Item %1 is not defined.").arg(c.number)))
            << c.number << '\n' << receivedText();
        EXPECT_TRUE(logLines(QStringLiteral("navigate ")).isEmpty()) << logText();
    }
}

TEST_F(HtmlRunTest, TheCursorIsHiddenOverThePageUnlessTheMouseAnswers)
{
    write(QStringLiteral("page.html"), QStringLiteral("<p>x</p>"));
    struct Case
    {
        const char* device;
        bool hidden;
    };
    for (const Case& c : {Case{"keyboard", true}, Case{"mouse", false}}) {
        SimWebView::clearLog();
        ASSERT_TRUE(run(script(QStringLiteral("\"page.html\""), 1, QLatin1String(c.device)), QStringLiteral("monkey")))
            << receivedText();
        // One trial opens the page once, so the keyboard case expects exactly one such line and
        // the mouse case none.
        EXPECT_EQ(logLines(QStringLiteral("cursor hidden")).size(), c.hidden ? 1 : 0) << c.device << '\n' << logText();
    }
}

TEST_F(HtmlRunTest, AnHtmlInstructionPageShowsItsFileWithItsExpressionsExpanded)
{
    const QString page = write(QStringLiteral("intro.html"), QStringLiteral("<h1>Block <% values.n + 1 %></h1>"));
    // The block runs twice and shows the page before its trials. At the first showing n is 0,
    // giving Block 1; the trial's end raises n to 1, so the second showing gives Block 2. A page
    // expanded only once would repeat Block 1.
    ASSERT_TRUE(run(QStringLiteral(R"(
<values>
/n = 0
</values>
<htmlpage intro>
/file = "intro.html"
</htmlpage>
<text x>
/items = ("x")
</text>
<trial t>
/stimulusframes = [1 = x]
/validresponse = (" ")
/timeout = 200
/ontrialend = [values.n = values.n + 1]
</trial>
<block b>
/preinstructions = (intro)
/trials = [1 = t]
</block>
<expt>
/blocks = [1-2 = b]
</expt>
<data>
/columns = [blocknum, values.n]
</data>
)"),
                    QStringLiteral("monkey")))
        << receivedText();
    // The trial shows text only, so both navigations come from the instruction page.
    EXPECT_EQ(logLines(QStringLiteral("navigate ")), QStringList(2, QStringLiteral("navigate ") + page)) << logText();
    EXPECT_EQ(logLines(QStringLiteral("body-write ")),
              (QStringList{QStringLiteral("body-write <h1>Block 1</h1>"), QStringLiteral("body-write <h1>Block 2</h1>")}))
        << logText();
    EXPECT_TRUE(received(RuntimeMessageKind::ExecutionError).isEmpty()) << receivedText();
}

} // namespace
} // namespace arvella
