#include "platform/input/X11KeySource.h"

#include "platform/core/MonotonicClock.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/core/RealTimeWatchdog.h"
#include "platform/input/KeyRing.h"
#include "platform/window/RunQueue.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/EnvironmentSkip.h"
#include "tests/support/TestApplication.h"
#include "tests/support/XvfbServer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>

#include <chrono>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include <xcb/xcb.h>

using namespace std::chrono_literals;

namespace arvella::platform {
namespace {

constexpr qint64 CountsPerMs = CountsPerSecond / 1000;

// (engine key code, pressed) of each transition in the ring, oldest first.
std::vector<std::pair<quint32, bool>> transitions(const QList<KeyRecord>& records)
{
    std::vector<std::pair<quint32, bool>> list;
    for (const KeyRecord& record : records)
        list.emplace_back(record.keyCode, record.pressed);
    return list;
}

// An X key event of the server's (evdev code + 8) on window.
xcb_key_press_event_t keyEvent(bool pressed, quint8 serverKey, quint32 window, quint32 time)
{
    xcb_key_press_event_t event{};
    event.response_type = pressed ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
    event.detail = serverKey;
    event.event = window;
    event.time = time;
    return event;
}

TEST(X11KeySourceChild, DISABLED_KeysOfARealServer)
{
    if (!testsupport::isChildRun())
        GTEST_SKIP() << "runs under Xvfb as the child of X11KeySource.KeysOfARealServer";
    RealTimeWatchdog watchdog(120s, QStringLiteral("the X11 key source under Xvfb"));
    ASSERT_NE(testsupport::widgetApplication(), nullptr);
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QWindow window;
    window.resize(320, 240);
    window.show();
    while (!window.isExposed()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(1ms);
    }
    const quint32 windowId = quint32(window.winId());
    ASSERT_EQ(
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                                                      QString::number(windowId)}),
        0);

    // The run thread's queue, woken by every key the source puts into the ring.
    RunQueue queue;
    queue.setRunThread(QThread::currentThread());
    KeyRing ring;
    ring.setWake([&queue] { queue.wake(); });
    QString error;
    X11KeySource unbound;
    EXPECT_FALSE(unbound.start(ring, error)) << "a source without a window";
    EXPECT_TRUE(error.contains(QStringLiteral("no window"))) << error.toStdString();
    X11KeySource source(windowId);
    ASSERT_TRUE(source.start(ring, error)) << error.toStdString();
    // The stamps are the real counter's.
    MonotonicClock clock;
    setClockForTesting(&clock);

    // Keys sent while the run thread idles, as the response collection's wait does between two
    // looks at the devices: each key ends the wait it came in, long before the wait's end, and is
    // stamped within it. A held key is one press and one release, however long it is held.
    struct Case
    {
        const char* what;
        QStringList xdotool;
        std::vector<std::pair<quint32, bool>> expected;
    };
    const Case cases[] = {
        {"a key", {QStringLiteral("key"), QStringLiteral("space")}, {{57, true}, {57, false}}},
        {"two keys",
         {QStringLiteral("key"), QStringLiteral("a"), QStringLiteral("z")},
         {{30, true}, {30, false}, {44, true}, {44, false}}},
        {"a key held for 800 ms",
         {QStringLiteral("keydown"), QStringLiteral("Return"), QStringLiteral("sleep"), QStringLiteral("0.8"),
          QStringLiteral("keyup"), QStringLiteral("Return")},
         {{28, true}, {28, false}}},
    };
    // The transitions of the keys xdotool types, once count of them reached the ring.
    const auto typed = [&](const char* what, const QStringList& xdotool, std::size_t count) {
        std::vector<std::pair<quint32, bool>> none;
        source.poll();
        ring.clear();
        queue.drain();
        QProcess sender;
        sender.start(QStringLiteral("xdotool"), xdotool);
        EXPECT_TRUE(sender.waitForStarted()) << what;
        QList<KeyRecord> got;
        while (got.size() < qsizetype(count)) {
            const qint64 before = clock.counts();
            const qint64 deadline = before + 20'000 * CountsPerMs;
            clock.idleBetweenPolls(deadline, &queue);
            const qint64 returned = clock.counts();
            if (returned >= deadline) {
                ADD_FAILURE() << what << ": no key ended the wait";
                return none;
            }
            QList<KeyRecord> records;
            EXPECT_TRUE(ring.takeAll(records)) << what;
            for (const KeyRecord& record : records) {
                EXPECT_GE(record.stamp, before) << what;
                EXPECT_LE(record.stamp, returned) << what << ": stamped after the wait it came in";
            }
            got += records;
        }
        // The waits deliver Qt's events: the sender's end may have been seen already.
        if (sender.state() != QProcess::NotRunning)
            EXPECT_TRUE(sender.waitForFinished()) << what;
        EXPECT_EQ(sender.exitCode(), 0) << what;
        // Whatever came after the last key (a repeat of a held key) is read too.
        QCoreApplication::processEvents();
        source.poll();
        QList<KeyRecord> late;
        ring.takeAll(late);
        got += late;
        return transitions(got);
    };
    for (const Case& c : cases)
        EXPECT_EQ(typed(c.what, c.xdotool, c.expected.size()), c.expected) << c.what;

    // Windows inside the run window, made or moved there after the source started, as a web page
    // is embedded: their keys count while they have the focus, until they are moved out; a window
    // destroyed is let go.
    QWindow inner(&window);
    inner.setGeometry(10, 10, 100, 100);
    inner.show();
    QWindow page;
    page.resize(100, 100);
    page.show();
    QWindow leaving;
    leaving.resize(100, 100);
    leaving.show();
    auto* destroyed = new QWindow(&window);
    destroyed->setGeometry(200, 120, 50, 50);
    destroyed->show();
    const auto settle = [&](const std::function<bool()>& done) {
        while (!done()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            source.poll();
            std::this_thread::sleep_for(1ms);
        }
    };
    settle([&] { return inner.isExposed() && page.isExposed() && leaving.isExposed() && destroyed->isExposed(); });
    EXPECT_FALSE(source.readsWindow(quint32(page.winId()))) << "a window of its own";
    page.setParent(&window);
    page.setPosition(120, 10);
    leaving.setParent(&window);
    leaving.setPosition(10, 120);
    const quint32 destroyedId = quint32(destroyed->winId());
    settle([&] {
        return source.readsWindow(quint32(inner.winId())) && source.readsWindow(quint32(page.winId())) &&
               source.readsWindow(quint32(leaving.winId())) && source.readsWindow(destroyedId) &&
               inner.isExposed() && page.isExposed() && leaving.isExposed();
    });
    delete destroyed;
    settle([&] { return !source.readsWindow(destroyedId); });
    // Out to the root window, behind Qt's back (Qt keeps a child window where it is).
    xcb_connection_t* mover = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(mover));
    const quint32 root = xcb_setup_roots_iterator(xcb_get_setup(mover)).data->root;
    xcb_reparent_window(mover, quint32(leaving.winId()), root, 0, 300);
    xcb_flush(mover);
    settle([&] { return !source.readsWindow(quint32(leaving.winId())); });
    xcb_disconnect(mover);
    const auto focusThen = [](const QWindow& focused, const char* key) {
        return QStringList{QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(focused.winId()),
                           QStringLiteral("key"), QLatin1String(key)};
    };
    const Case insideCases[] = {
        {"a window made inside", focusThen(inner, "b"), {{48, true}, {48, false}}},
        {"a window moved inside", focusThen(page, "c"), {{46, true}, {46, false}}},
        {"a window moved out, then the run window",
         focusThen(leaving, "d") + focusThen(window, "e"),
         {{18, true}, {18, false}}},
    };
    for (const Case& c : insideCases)
        EXPECT_EQ(typed(c.what, c.xdotool, c.expected.size()), c.expected) << c.what;

    // Events given to the source directly: another window's keys do not count; a press of a key
    // that is down is a repeat; a release that the next event shows to be half of a repeat keeps
    // the key down; keys without an engine code are passed over.
    struct Step
    {
        bool pressed;
        quint8 serverKey;
        quint32 window;
        bool releaseIsRepeat;
        bool reachesRing;
    };
    const quint32 other = windowId + 1;
    const Step steps[] = {
        {true, 38, windowId, false, true},      {true, 38, windowId, false, false},
        {false, 38, windowId, true, false},     {true, 38, windowId, false, false},
        {false, 38, windowId, false, true},     {true, 38, other, false, false},
        {true, 8 + 89, windowId, false, false}, {true, 38, windowId, false, true},
    };
    source.poll();
    ring.clear();
    quint32 time = 1000;
    for (const Step& step : steps) {
        const xcb_key_press_event_t event = keyEvent(step.pressed, step.serverKey, step.window, ++time);
        EXPECT_EQ(source.handleEvent(&event, 42, step.releaseIsRepeat), step.reachesRing)
            << "key " << int(step.serverKey) << (step.pressed ? " down" : " up") << ", event " << time - 1000;
    }
    QList<KeyRecord> records;
    ASSERT_TRUE(ring.takeAll(records));
    EXPECT_EQ(transitions(records),
              (std::vector<std::pair<quint32, bool>>{{30, true}, {30, false}, {30, true}}));

    source.stop();
    setClockForTesting(nullptr);
    testsupport::reportFromChild(::testing::Test::HasFailure() ? QStringLiteral("failed")
                                                               : QStringLiteral("ok"));
}

TEST(X11KeySource, KeysOfARealServer)
{
    if (!testsupport::XvfbServer::isInstalled())
        ARVELLA_ENVIRONMENT_SKIP("Xvfb is not installed");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        ARVELLA_ENVIRONMENT_SKIP("xdotool is not installed");
    testsupport::XvfbServer server;
    ASSERT_TRUE(server.isRunning());
    QTemporaryDir runtime;
    const QByteArray lsanOptions = testsupport::lsanOptionsForX11Child(runtime.path());
    ASSERT_FALSE(lsanOptions.isEmpty());
    const auto child =
        testsupport::runTestInChild(QStringLiteral("X11KeySourceChild.DISABLED_KeysOfARealServer"),
                                    {{"QT_QPA_PLATFORM", "xcb"},
                                     {"DISPLAY", server.display()},
                                     {"XDG_RUNTIME_DIR", QFile::encodeName(runtime.path())},
                                     {"LSAN_OPTIONS", lsanOptions}});
    ASSERT_TRUE(child.started);
    EXPECT_EQ(child.exitCode, 0);
    EXPECT_EQ(child.signal, 0);
    EXPECT_EQ(child.report.trimmed(), QStringLiteral("ok"));
}

TEST(X11KeySource, OtherPlatformsAreRefusedWithTheWayOut)
{
    ASSERT_NE(testsupport::widgetApplication(), nullptr);
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        GTEST_SKIP() << "the refusals are those of other platforms";
    KeyRing ring;
    X11KeySource source(0x400001);
    QString error;
    EXPECT_FALSE(source.start(ring, error));
    EXPECT_TRUE(error.contains(QStringLiteral("xcb platform"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("ARVELLA_KEY_SOURCE=evdev"))) << error.toStdString();
}

} // namespace
} // namespace arvella::platform
