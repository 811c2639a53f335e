// The simulated web view: documents from files, completion on the virtual clock, the body as text,
// its faults and its page twins.

#include "platform/core/PerformanceCounter.h"
#include "platform/core/SimClock.h"
#include "platform/webview/SimWebView.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

using namespace arvella;
using namespace arvella::platform;

namespace {

// The clock, the faults and the log reach the views through static or global calls, not through
// the constructor. Each test therefore starts from a reset state, and its views, being locals of
// the test body, are gone before TearDown takes the clock away.
class SimWebViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::widgetApplication();
        setClockForTesting(&clock);
        SimWebView::setFaults({});
        // The first test compares the whole log, so entries left by an earlier test would make it
        // fail.
        SimWebView::clearLog();
        ASSERT_TRUE(folder.isValid());
    }
    void TearDown() override
    {
        // Faults and clock outlive the fixture unless reset here, and the installed pointer is to
        // a member that is about to be destroyed.
        SimWebView::setFaults({});
        setClockForTesting(nullptr);
    }

    // The file is closed, and so flushed, when the local QFile goes out of scope, before the
    // caller can navigate to the path. The check is an EXPECT because a fatal gtest assertion
    // can't be used in a function that returns a value.
    QString writePage(const QString& name, const QByteArray& bytes)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Moves virtual time by ms and lets the view's thread finish what came due.
    void pass(qint64 ms)
    {
        // Converts milliseconds to clock counts, multiplying first so that the division loses as
        // little as possible: at 1,000,000 counts a second, 5 ms is 5 * 1,000,000 / 1000 = 5,000
        // counts.
        clock.sleepUntil(clock.counts() + ms * clock.frequency() / 1000);
        QCoreApplication::processEvents();
    }

    SimClock clock{1'000'000};
    QTemporaryDir folder;
};

TEST_F(SimWebViewTest, ADocumentCompletesOnTheVirtualClockWithTheFilesText)
{
    // The two bytes c3 a9 are the UTF-8 form of U+00E9, so the body check below shows that the
    // file is decoded. The <% %> part must come back as plain text, not expanded.
    const QString path = writePage(QStringLiteral("page.html"), "<p>caf\xc3\xa9 <% values.n %></p>");
    SimWebView view;
    int completions = 0;
    view.setDocumentCompleteHandler([&](bool ok) {
        EXPECT_TRUE(ok);
        ++completions;
    });
    ASSERT_TRUE(view.create(QRect(10, 20, 300, 200), true, false));
    EXPECT_TRUE(view.isDocumentComplete()) << "the empty page of a new view";
    EXPECT_EQ(view.url(), QUrl(QStringLiteral("about:blank")));

    view.navigate(path);
    EXPECT_FALSE(view.isDocumentComplete());
    // Stops one millisecond short and then adds it, which pins completion to exactly CompletionMs
    // after navigate.
    pass(SimWebView::CompletionMs - 1);
    EXPECT_FALSE(view.isDocumentComplete());
    pass(1);
    EXPECT_TRUE(view.isDocumentComplete());
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(view.url(), QUrl::fromLocalFile(path));
    EXPECT_EQ(view.body(), QStringLiteral("<p>caf\u00e9 <% values.n %></p>"));

    // Compares the complete list, so an extra, missing or reordered entry fails too. The navigate
    // entry holds the path as it was given, the complete entry the file URL made from it.
    EXPECT_EQ(SimWebView::log(), (QStringList{QStringLiteral("create 10,20 300x200 borders"),
                                              QStringLiteral("navigate ") + path,
                                              QStringLiteral("complete ") + QUrl::fromLocalFile(path).toString()}));
}

TEST_F(SimWebViewTest, TheBodyIsReadAndWrittenAsText)
{
    SimWebView view;
    ASSERT_TRUE(view.create(QRect(0, 0, 100, 100), true, true));
    view.navigate(QStringLiteral("about:blank"));
    pass(SimWebView::CompletionMs);
    bool read = false;
    // Starts as a text that the page can't hold, so the empty result below proves that the
    // callback ran. No time passes between call and check: the simulated view answers before
    // documentHtml returns.
    QString html = QStringLiteral("unset");
    view.documentHtml([&](bool ok, const QString& text) {
        read = ok;
        html = text;
    });
    EXPECT_TRUE(read);
    EXPECT_EQ(html, QString());

    bool written = false;
    view.setDocumentHtml(QStringLiteral("<b>5</b>"), [&](bool ok) { written = ok; });
    EXPECT_TRUE(written);
    EXPECT_EQ(view.body(), QStringLiteral("<b>5</b>"));
    view.documentHtml([&](bool, const QString& text) { html = text; });
    EXPECT_EQ(html, QStringLiteral("<b>5</b>"));
}

TEST_F(SimWebViewTest, FaultsKeepTheDocumentFromCompletingOrTheBodyFromBeingReached)
{
    const QString path = writePage(QStringLiteral("page.html"), "<p>x</p>");
    // With this fault the view must stay incomplete and also schedule nothing, which is why the
    // clock is asked whether anything could still wake it. The inner block destroys this view
    // before the faults change for the second one.
    SimWebView::setFaults({.neverCompletes = true, .noBody = false});
    {
        SimWebView view;
        ASSERT_TRUE(view.create(QRect(0, 0, 10, 10), true, true));
        view.navigate(path);
        pass(60'000);
        EXPECT_FALSE(view.isDocumentComplete());
        EXPECT_FALSE(clock.canStillWake()) << "a page that never completes leaves no event behind";
    }
    SimWebView::setFaults({.neverCompletes = false, .noBody = true});
    SimWebView view;
    ASSERT_TRUE(view.create(QRect(0, 0, 10, 10), true, true));
    view.navigate(path);
    pass(SimWebView::CompletionMs);
    EXPECT_TRUE(view.isDocumentComplete());
    // Starts true, so only a callback that reports failure can turn it false; the write below is
    // checked the same way. Completion is not affected by noBody, and the refused write leaves the
    // file's text in place.
    bool read = true;
    view.documentHtml([&](bool ok, const QString&) { read = ok; });
    EXPECT_FALSE(read);
    bool written = true;
    view.setDocumentHtml(QStringLiteral("y"), [&](bool ok) { written = ok; });
    EXPECT_FALSE(written);
    EXPECT_EQ(view.body(), QStringLiteral("<p>x</p>"));
}

TEST_F(SimWebViewTest, AClosedViewCompletesNothingAndTakesNoCall)
{
    SimWebView view;
    int completions = 0;
    view.setDocumentCompleteHandler([&](bool) { ++completions; });
    ASSERT_TRUE(view.create(QRect(0, 0, 10, 10), true, true));
    view.navigate(QStringLiteral("about:blank"));
    view.close();
    EXPECT_FALSE(view.exists());
    // Checked before any time passes: close itself must cancel the completion that navigate
    // scheduled, not merely ignore it when it comes due.
    EXPECT_FALSE(clock.canStillWake());
    pass(SimWebView::CompletionMs);
    EXPECT_EQ(completions, 0);
    // After close the callbacks are dropped, not called with a failure. That differs from the
    // noBody fault, where the callback does run and gets false.
    bool called = false;
    view.documentHtml([&](bool, const QString&) { called = true; });
    view.runJavaScript(QStringLiteral("1"), [&](const QVariant&) { called = true; });
    EXPECT_FALSE(called);
}

TEST_F(SimWebViewTest, APageTwinAnswersTheScriptsOfItsPageOnly)
{
    // A twin is a pair of functions: one decides by URL whether it stands for the page, the other
    // computes the script's result. It is registered statically and holds a reference to the local
    // URL, so it has to be removed by its id before that URL goes away.
    const QUrl ours(QStringLiteral("http://127.0.0.1:5555/player/page.html"));
    const int twin = SimWebView::addPageTwin([&](const QUrl& url) { return url == ours; },
                                             [](SimWebView& view, const QString& script) {
                                                 return QVariant(view.url().path() + QLatin1Char(' ') + script);
                                             });
    SimWebView view;
    ASSERT_TRUE(view.create(QRect(0, 0, 10, 10), true, true));
    QVariant answer = QStringLiteral("unset");
    view.runJavaScript(QStringLiteral("size()"), [&](const QVariant& result) { answer = result; });
    EXPECT_FALSE(answer.isValid()) << "about:blank is not the page";
    view.loadPage(ours);
    // No time passes after loadPage, so the twin is chosen by the new URL without waiting for
    // completion. The answer joins the URL's path and the script, which shows that both reach the
    // twin.
    view.runJavaScript(QStringLiteral("size()"), [&](const QVariant& result) { answer = result; });
    EXPECT_EQ(answer.toString(), QStringLiteral("/player/page.html size()"));
    SimWebView::removePageTwin(twin);
    // The answer still holds the twin's text here, so an invalid value means that the callback ran
    // again and found no twin.
    view.runJavaScript(QStringLiteral("size()"), [&](const QVariant& result) { answer = result; });
    EXPECT_FALSE(answer.isValid());
}

} // namespace
