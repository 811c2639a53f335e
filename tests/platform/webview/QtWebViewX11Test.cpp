// The Qt WebEngine view on a real X server with a window manager: a local page loads and completes,
// text written into the body comes back unchanged whatever it holds, and none of it runs.

#include "platform/webview/QtWebView.h"
#include "platform/webview/WebView.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/EnvironmentSkip.h"
#include "tests/support/TestApplication.h"
#include "tests/support/WebEngineChild.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>

#include <optional>

using namespace arvella;
using namespace arvella::platform;

namespace {

// Lets Qt deliver events until done says so or 30 s of real time passed (a set-up wait for the
// web engine's process on a busy machine, not a measurement).
bool processEventsUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 30'000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The text of a page body: quotes of both kinds, backslashes, a line separator, and a script
// element with its end tag, which writing the body must not run.
QString trickyBody()
{
    return QStringLiteral("<p title=\"t\">He said \"hi\" and 'bye' \\ \\\\ back") + QChar(0x2028) +
           QStringLiteral("slash</p><script>window.ran = \"</p>\\\"\"; document.title = 'ran';</script>");
}

TEST(QtWebViewOnScreen, PagesCompleteAndBodyTextGoesInAndOutUnchanged)
{
    if (!testsupport::DesktopSession::isInstalled())
        ARVELLA_ENVIRONMENT_SKIP("Xvfb or openbox is not installed");
    testsupport::DesktopSession desktop(QSize(800, 600));
    if (!desktop.isRunning())
        ARVELLA_ENVIRONMENT_SKIP("Xvfb with openbox did not start");
    const testsupport::ChildResult child =
        testsupport::runTestOnDesktop(desktop, QStringLiteral("QtWebViewOnScreenChild.DISABLED_Run"),
                                       testsupport::webEngineChildEnvironment());
    ASSERT_TRUE(child.started);
    ASSERT_EQ(child.exitCode, 0) << qPrintable(child.report);
    for (const char* line : {"web engine", "loaded ok", "text read", "body same", "nothing ran", "closed"})
        EXPECT_TRUE(child.report.contains(QLatin1String(line))) << line << '\n' << qPrintable(child.report);
}

TEST(QtWebViewOnScreenChild, DISABLED_Run)
{
    if (!testsupport::isChildRun())
        GTEST_SKIP();
    ASSERT_NE(testsupport::widgetApplication(), nullptr);
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ASSERT_EQ(webEngineStartProblem(), QString());
    testsupport::reportFromChild(QStringLiteral("web engine"));

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString page = folder.filePath(QStringLiteral("page.html"));
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<html><body><p id=\"x\">caf\xc3\xa9</p></body></html>");
    file.close();

    QWidget window;
    window.setGeometry(0, 0, 640, 480);
    window.show();
    std::unique_ptr<IWebView> view = createWebView(&window);
    ASSERT_NE(dynamic_cast<QtWebView*>(view.get()), nullptr);
    std::optional<bool> loaded;
    view->setDocumentCompleteHandler([&](bool ok) { loaded = ok; });
    ASSERT_TRUE(view->create(QRect(20, 30, 400, 300), true, true));
    EXPECT_TRUE(view->isDocumentComplete());
    ASSERT_NE(view->widget(), nullptr);
    ASSERT_NE(view->widget()->windowHandle(), nullptr);
    EXPECT_EQ(view->widget()->windowHandle()->geometry(), QRect(20, 30, 400, 300));
    EXPECT_TRUE(view->widget()->testAttribute(Qt::WA_NativeWindow));

    view->navigate(page);
    ASSERT_TRUE(processEventsUntil([&] { return loaded.has_value(); }));
    EXPECT_TRUE(*loaded);
    EXPECT_TRUE(view->isDocumentComplete());
    EXPECT_EQ(view->url(), QUrl::fromLocalFile(page));
    testsupport::reportFromChild(QStringLiteral("loaded ok"));

    std::optional<std::pair<bool, QString>> read;
    view->documentHtml([&](bool ok, const QString& html) { read = std::make_pair(ok, html); });
    ASSERT_TRUE(processEventsUntil([&] { return read.has_value(); }));
    EXPECT_TRUE(read->first);
    EXPECT_EQ(read->second, QStringLiteral("<p id=\"x\">caf\u00e9</p>"));
    testsupport::reportFromChild(QStringLiteral("text read"));

    std::optional<bool> written;
    view->setDocumentHtml(trickyBody(), [&](bool ok) { written = ok; });
    ASSERT_TRUE(processEventsUntil([&] { return written.has_value(); }));
    EXPECT_TRUE(*written);
    read.reset();
    view->documentHtml([&](bool ok, const QString& html) { read = std::make_pair(ok, html); });
    ASSERT_TRUE(processEventsUntil([&] { return read.has_value(); }));
    EXPECT_TRUE(read->first);
    EXPECT_EQ(read->second, trickyBody());
    if (read->second == trickyBody())
        testsupport::reportFromChild(QStringLiteral("body same"));

    std::optional<QVariant> ran;
    view->runJavaScript(QStringLiteral("[typeof window.ran, document.title]"), [&](const QVariant& result) { ran = result; });
    ASSERT_TRUE(processEventsUntil([&] { return ran.has_value(); }));
    EXPECT_EQ(ran->toStringList(), (QStringList{QStringLiteral("undefined"), QString()}));
    if (ran->toStringList() == QStringList{QStringLiteral("undefined"), QString()})
        testsupport::reportFromChild(QStringLiteral("nothing ran"));

    // Closed, the view takes no more calls and answers none late.
    bool late = false;
    view->documentHtml([&](bool, const QString&) { late = true; });
    view->close();
    EXPECT_FALSE(view->exists());
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(late);
    testsupport::reportFromChild(QStringLiteral("closed"));
}

} // namespace
