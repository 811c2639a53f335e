// The Qt controls on a real X server with a window manager: keys typed by the X server while a
// control has the focus reach the run queue first and the control only when the run hands them on;
// a mouse click on a button runs its click handler. An open drop-down list, a window of its own that
// the X server gives the keys to, does the same, and Ctrl+Q stays the run's.

#include "platform/controls/QtControls.h"
#include "platform/window/HotKeyFilter.h"
#include "platform/window/RunQueue.h"
#include "platform/window/WindowInputTranslator.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/EnvironmentSkip.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>

using namespace arvella;
using namespace arvella::platform;

namespace {

// Runs an xdotool command on the test's display; false when it failed.
bool xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(10'000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Lets Qt deliver events until done says so or 5 s of real time passed (a set-up wait on a busy
// machine, not a measurement).
bool processEventsUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 5000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Runs the child test on an 800x600 Xvfb desktop with openbox: empty, or why it could not.
QString runOnDesktop(const QString& childTest, testsupport::ChildResult& child)
{
    if (!testsupport::DesktopSession::isInstalled())
        return QStringLiteral("Xvfb or openbox is not installed");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        return QStringLiteral("xdotool is not installed");
    testsupport::DesktopSession desktop(QSize(800, 600));
    if (!desktop.isRunning())
        return QStringLiteral("Xvfb with openbox did not start");
    child = testsupport::runTestOnDesktop(desktop, childTest);
    return QString();
}

// The child's run window on the X server, active, its input translated to the run queue and held
// back for the controls of its host as the run window's is.
struct ChildWindow
{
    ChildWindow()
    {
        runQueue().drain();
        window->setGeometry(0, 0, 400, 300);
        translator.install();
        translator.setKeyHoldBack([this] { return host->holdsKeys(); });
        window->show();
        window->activateWindow();
    }
    ~ChildWindow()
    {
        translator.setKeyHoldBack(nullptr);
        host.reset();
        translator.uninstall();
        runQueue().drain();
    }
    bool isActive() const
    {
        return processEventsUntil([this] { return window->isActiveWindow(); });
    }

    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    WindowInputTranslator translator{*window, runQueue()};
    std::unique_ptr<QtControlHost> host = std::make_unique<QtControlHost>(window.get());
};

} // namespace

TEST(QtControlsOnX11, KeysWaitForTheRunAndClicksReachTheButton)
{
    testsupport::ChildResult child;
    if (const QString missing = runOnDesktop(QStringLiteral("QtControlsOnX11.DISABLED_Child"), child); !missing.isEmpty())
        ARVELLA_ENVIRONMENT_SKIP(missing.toStdString());
    ASSERT_TRUE(child.started);
    EXPECT_EQ(child.exitCode, 0) << qPrintable(child.report);
    EXPECT_TRUE(child.report.contains(QStringLiteral("key held back"))) << qPrintable(child.report);
    EXPECT_TRUE(child.report.contains(QStringLiteral("key typed"))) << qPrintable(child.report);
    EXPECT_TRUE(child.report.contains(QStringLiteral("button clicked"))) << qPrintable(child.report);
}

TEST(QtControlsOnX11, DISABLED_Child)
{
    if (!testsupport::isChildRun())
        GTEST_SKIP();
    ASSERT_NE(testsupport::widgetApplication(), nullptr);
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ChildWindow run;
    ASSERT_TRUE(run.isActive()) << "the window manager gave no focus";
    QWidget* window = run.window.get();
    QtControlHost* host = run.host.get();

    std::unique_ptr<EditControl> edit = host->createEdit(5000, QRect(20, 20, 200, 30), false, false);
    std::unique_ptr<ButtonControl> button = host->createButton(5005, QStringLiteral("Next"), QRect(20, 100, 100, 30), false);
    int clicks = 0;
    button->setClickHandler([&clicks] { ++clicks; });
    edit->setFocus();
    ASSERT_TRUE(processEventsUntil([&] { return edit->hasFocus(); }));

    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("a")}));
    ASSERT_TRUE(processEventsUntil([] { return runQueue().contains(RunMessageId::KeyUp, RunMessageId::KeyUp); }));
    if (edit->text().isEmpty())
        testsupport::reportFromChild(QStringLiteral("key held back"));
    while (std::optional<RunMessage> message = runQueue().take()) {
        if (message->id >= RunMessageId::KeyFirst && message->id <= RunMessageId::KeyLast)
            host->deliverKey(*message);
    }
    if (edit->text() == QStringLiteral("a"))
        testsupport::reportFromChild(QStringLiteral("key typed"));
    else
        testsupport::reportFromChild(QStringLiteral("text '%1'").arg(edit->text()));

    const QPoint centre = window->mapToGlobal(QPoint(70, 115));
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()),
                         QStringLiteral("click"), QStringLiteral("1")}));
    if (processEventsUntil([&clicks] { return clicks > 0; }))
        testsupport::reportFromChild(QStringLiteral("button clicked"));
}

TEST(QtControlsOnX11, AnOpenDropDownsKeysWaitForTheRun)
{
    testsupport::ChildResult child;
    if (const QString missing = runOnDesktop(QStringLiteral("QtControlsOnX11.DISABLED_DropDownChild"), child);
        !missing.isEmpty())
        ARVELLA_ENVIRONMENT_SKIP(missing.toStdString());
    ASSERT_TRUE(child.started);
    EXPECT_EQ(child.exitCode, 0) << qPrintable(child.report);
    for (const char* line : {"keys held back", "hot key posted", "item taken"})
        EXPECT_TRUE(child.report.contains(QLatin1String(line))) << line << "\n" << qPrintable(child.report);
}

TEST(QtControlsOnX11, DISABLED_DropDownChild)
{
    if (!testsupport::isChildRun())
        GTEST_SKIP();
    ASSERT_NE(testsupport::widgetApplication(), nullptr);
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    HotKeyFilter hotKeys(runQueue());
    hotKeys.registerBuiltInHotKeys();
    hotKeys.install();
    ChildWindow run;
    ASSERT_TRUE(run.isActive()) << "the window manager gave no focus";
    QtControlHost* host = run.host.get();

    std::unique_ptr<ListControl> list = host->createList(ControlKind::DropDown, 5555, QRect(20, 20, 200, 30), false);
    list->setItems({QStringLiteral("red"), QStringLiteral("green"), QStringLiteral("blue")});
    list->showList();
    // The X server gives the popup the keys once it shows.
    ASSERT_TRUE(processEventsUntil([] {
        const QWidget* popup = QApplication::activePopupWidget();
        return popup != nullptr && popup->windowHandle() != nullptr && popup->windowHandle()->isExposed();
    })) << "no popup";

    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Return")}));
    ASSERT_TRUE(processEventsUntil([] { return runQueue().size() >= 4; }));
    if (list->isListShown() && list->selectedIndex() == -1)
        testsupport::reportFromChild(QStringLiteral("keys held back"));
    else
        testsupport::reportFromChild(QStringLiteral("before the run: shown %1, selected %2, queued %3")
                                         .arg(list->isListShown())
                                         .arg(list->selectedIndex())
                                         .arg(runQueue().size()));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")}));
    ASSERT_TRUE(processEventsUntil([] { return runQueue().contains(RunMessageId::HotKey, RunMessageId::HotKey); }));
    testsupport::reportFromChild(QStringLiteral("hot key posted"));
    while (std::optional<RunMessage> message = runQueue().take()) {
        if (message->id >= RunMessageId::KeyFirst && message->id <= RunMessageId::KeyLast)
            host->deliverKey(*message);
    }
    if (!list->isListShown() && list->selectedIndex() == 1)
        testsupport::reportFromChild(QStringLiteral("item taken"));
    else
        testsupport::reportFromChild(QStringLiteral("shown %1, selected %2").arg(list->isListShown()).arg(list->selectedIndex()));
    list.reset();
    run.host.reset();
    hotKeys.uninstall();
}
