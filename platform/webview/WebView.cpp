/*
 * Picks the back end of a new web view. createWebView takes the simulated view first; otherwise it
 * asks webEngineStartProblem for a reason against the web engine, and a reason leads to the text
 * browser. That answer is kept for the rest of the process, so the application must be fully set
 * up before the first view that is not simulated.
 */
#include "platform/webview/WebView.h"

#include "platform/core/ConsoleWriter.h"
#include "platform/core/Platform.h"
#include "platform/webview/QtWebView.h"
#include "platform/webview/SimWebView.h"
#include "platform/webview/TextBrowserWebView.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>

#include <unistd.h>

namespace arvella::platform {

namespace {

QString webEngineProcessPath()
{
    const QString named = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
    if (!named.isEmpty())
        return named;
    return QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QLatin1String("/QtWebEngineProcess");
}

} // namespace

QString webEngineStartProblem()
{
    // The cast passes null through, so a missing application and one without widgets get the same
    // answer.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return QStringLiteral("the program has no widget application");
    if (!QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts))
        return QStringLiteral("the application was made without shared OpenGL contexts");
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return QStringLiteral("the Qt platform '%1' cannot show it").arg(platform);
    // QFileInfo follows links, so a link to the executable passes, while a folder of that name
    // does not.
    const QFileInfo process(webEngineProcessPath());
    if (!process.isFile() || !process.isExecutable())
        return QStringLiteral("its process '%1' is not installed").arg(process.filePath());
    return QString();
}

std::unique_ptr<IWebView> createWebView(QWidget* parent)
{
    if (selectedBackend() == Backend::Sim)
        return std::make_unique<SimWebView>();
    static const QString problem = webEngineStartProblem();
    if (!problem.isEmpty()) {
        // A static's initialiser runs once, so later views fall back without writing the line
        // again.
        static const bool told = ConsoleWriter().writeLine(
            ConsoleColour::BrightYellow,
            QStringLiteral("Qt WebEngine cannot start (%1): web pages show in a plain text browser.").arg(problem));
        Q_UNUSED(told)
        return std::make_unique<TextBrowserWebView>(parent);
    }
    if (::geteuid() == 0 && qEnvironmentVariable("QTWEBENGINE_DISABLE_SANDBOX") == QLatin1String("1")) {
        static const bool told = ConsoleWriter().writeLine(
            ConsoleColour::BrightYellow, QStringLiteral("Qt WebEngine runs without its sandbox: the program runs as root."));
        Q_UNUSED(told)
    }
    return std::make_unique<QtWebView>(parent);
}

} // namespace arvella::platform
