#include "platform/core/MonotonicClock.h"
#include "platform/present/FrameLogFile.h"
#include "platform/present/FrameLogReader.h"
#include "platform/present/GlPresenter.h"
#include "platform/present/Presenter.h"
#include "platform/present/SimPresenter.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/EnvironmentSkip.h"
#include "tests/support/XvfbServer.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>

using namespace arvella::platform;
using namespace arvella::testsupport;

namespace {

QGuiApplication* guiApplication()
{
    if (QCoreApplication::instance() == nullptr) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "arvella-present-test";
        static char* argv[] = {name, nullptr};
        // Kept for the life of the process, as Qt expects of its application object.
        static QGuiApplication* application = new QGuiApplication(argc, argv);
        return application;
    }
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance());
}

struct ScopedEnvironment
{
    ScopedEnvironment(const char* name, const QByteArray& value) : m_name(name), m_old(qgetenv(name))
    {
        m_had = qEnvironmentVariableIsSet(name);
        qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    const char* m_name;
    QByteArray m_old;
    bool m_had = false;
};

} // namespace

TEST(Presenter, SimulatedDisplayStartsAtTheRateTheEnvironmentNames)
{
    struct Case
    {
        QByteArray value;
        double expected;
    };
    const Case cases[] = {
        {"", 60.0}, {"59.94", 59.94}, {"144", 144.0}, {"0", 0.0}, {"sixty", 60.0}, {"-5", 60.0},
    };
    for (const Case& c : cases) {
        ScopedEnvironment rate("ARVELLA_SIM_REFRESH_RATE", c.value);
        EXPECT_DOUBLE_EQ(simulatedRefreshRate(), c.expected) << c.value.constData();
    }
    // The tests run with ARVELLA_PLATFORM=sim: the process's presenter is the simulated one.
    ScopedEnvironment rate("ARVELLA_SIM_REFRESH_RATE", "75");
    std::unique_ptr<IPresenter> presenter = createPresenter();
    auto* simulated = dynamic_cast<SimPresenter*>(presenter.get());
    ASSERT_NE(simulated, nullptr);
    EXPECT_DOUBLE_EQ(simulated->vblank().refreshRate(), 75.0);
}

TEST(GlPresenter, RefusesToStartWithoutOpenGlAndSaysWhy)
{
    // The offscreen platform has no OpenGL: the real presenter must fail, not fall back.
    ASSERT_NE(guiApplication(), nullptr);
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        GTEST_SKIP() << "runs on an X11 display here";
    MonotonicClock clock;
    GlPresenter presenter(clock);
    EXPECT_FALSE(presenter.start());
    EXPECT_FALSE(presenter.isStarted());
    EXPECT_TRUE(presenter.lastError().contains(QGuiApplication::platformName())) << qPrintable(presenter.lastError());
    EXPECT_TRUE(presenter.lastError().contains(QStringLiteral("ARVELLA_PLATFORM=sim")));
    EXPECT_FALSE(presenter.attach(nullptr, QSize(100, 100)));
    EXPECT_EQ(presenter.present(QImage(100, 100, QImage::Format_ARGB32_Premultiplied), QRect(), false),
              PresentStatus::Failed);
    EXPECT_FALSE(presenter.hasBlockingVBlankWait());
}

// The OpenGL presenter on a real X server: a smoke test (Xvfb's Mesa ignores the swap interval,
// so no timing is asserted). Runs in a child process on the xcb platform.
TEST(GlPresenter, PresentsOnAnXvfbDisplay)
{
    if (!XvfbServer::isInstalled())
        ARVELLA_ENVIRONMENT_SKIP("Xvfb is not installed");
    XvfbServer server(QSize(800, 600));
    ASSERT_TRUE(server.isRunning());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString frameLog = folder.filePath(QStringLiteral("frames.log"));
    const ChildResult child = runTestInChild(QStringLiteral("GlPresenter.DISABLED_ChildOnXvfb"),
                                             {{"DISPLAY", server.display()},
                                              {"QT_QPA_PLATFORM", "xcb"},
                                              {FrameLogFileVariable, QFile::encodeName(frameLog)}});
    ASSERT_TRUE(child.started);
    EXPECT_EQ(child.exitCode, 0) << qPrintable(child.report);
    EXPECT_TRUE(child.report.contains(QStringLiteral("started"))) << qPrintable(child.report);
    EXPECT_TRUE(child.report.contains(QStringLiteral("picture red"))) << qPrintable(child.report);

    // The real presenter wrote the same frame log as the simulated one: its four frames, each
    // stamped on the monotonic clock, the input noted, and the stop line.
    FrameLogReader reader(frameLog);
    QList<FrameLogEntry> entries;
    ASSERT_TRUE(reader.readNew(entries)) << qPrintable(reader.error());
    ASSERT_EQ(entries.size(), 7) << qPrintable(child.report);
    EXPECT_EQ(entries[0].kind, FrameLogEntry::Kind::Start);
    EXPECT_EQ(entries[0].presenter, QStringLiteral("OpenGL"));
    EXPECT_EQ(entries[0].frequency, MonotonicClock().frequency());
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(entries[i].kind, FrameLogEntry::Kind::Frame);
        EXPECT_EQ(entries[i].frame.sequence, quint64(i));
        EXPECT_TRUE(entries[i].frame.waited);
        EXPECT_GE(entries[i].frame.onsetTime, entries[i].frame.presentTime);
    }
    ASSERT_EQ(entries[5].kind, FrameLogEntry::Kind::Input);
    EXPECT_EQ(entries[5].input.frameSequence, 4u);
    EXPECT_GE(entries[5].input.stamp, entries[4].frame.onsetTime);
    EXPECT_EQ(entries[6].kind, FrameLogEntry::Kind::Stop);
}

// A frame log the real presenter cannot open stops it before it makes any OpenGL context.
TEST(GlPresenter, AFrameLogThatCannotBeOpenedFailsTheStart)
{
    ASSERT_NE(guiApplication(), nullptr);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ScopedEnvironment variable(FrameLogFileVariable, QFile::encodeName(folder.path())); // a folder
    MonotonicClock clock;
    GlPresenter presenter(clock);
    EXPECT_FALSE(presenter.start());
    EXPECT_FALSE(presenter.isStarted());
    // On the offscreen platform the platform check comes first; on X11 the frame log's.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        EXPECT_TRUE(presenter.lastError().contains(QStringLiteral("ARVELLA_FRAMELOG"))) << qPrintable(presenter.lastError());
    EXPECT_FALSE(presenter.frameLog().hasFile());
}

TEST(GlPresenter, DISABLED_ChildOnXvfb)
{
    if (!isChildRun())
        GTEST_SKIP() << "runs only as the child of PresentsOnAnXvfbDisplay";
    ASSERT_NE(guiApplication(), nullptr);
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));

    MonotonicClock clock;
    GlPresenter presenter(clock);
    ASSERT_TRUE(presenter.start()) << qPrintable(presenter.lastError());
    reportFromChild(QStringLiteral("started"));
    const DisplayFacts facts = presenter.displayFacts();
    EXPECT_EQ(facts.geometry, QRect(0, 0, 800, 600));
    EXPECT_GT(facts.colorDepth, 0);

    // Before any window: the wait finds the vertical blank through a small window of its own.
    EXPECT_EQ(presenter.waitForVBlank(), VBlankStatus::Ok) << qPrintable(presenter.lastError());
    EXPECT_FALSE(presenter.vblankSourceName().isEmpty());
    reportFromChild(QStringLiteral("vblank source ") + presenter.vblankSourceName());
    for (const QString& note : presenter.vblankNotes())
        reportFromChild(note);

    const QSize size(320, 240);
    ASSERT_TRUE(presenter.attach(nullptr, size)) << qPrintable(presenter.lastError());
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(qRgb(0, 0, 255));
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(presenter.present(picture, QRect(), true), PresentStatus::Ok) << qPrintable(presenter.lastError());
    // Only the dirty part goes up again.
    QImage red = picture;
    red.fill(qRgb(255, 0, 0));
    ASSERT_EQ(presenter.present(red, QRect(QPoint(0, 0), size), true), PresentStatus::Ok);
    EXPECT_EQ(presenter.waitForVBlank(), VBlankStatus::Ok);
    EXPECT_EQ(presenter.frameLog().size(), 4);
    for (const FrameRecord& record : presenter.frameLog().records())
        EXPECT_GE(record.onsetTime, record.presentTime);
    presenter.frameLog().appendInput(clock.counts());
    EXPECT_TRUE(presenter.frameLog().hasFile());

    // How far frames are from the screen: counted where the source counts blanks (not Xvfb's
    // swap throttling, which says why it cannot), and no frame is logged for it.
    const ScanoutMeasurement scanout = presenter.measurePresentToScanout(5);
    EXPECT_FALSE(scanout.method.isEmpty());
    if (presenter.vblankSourceName() == QStringLiteral("swap throttling")) {
        EXPECT_EQ(scanout.presents, 0);
        EXPECT_TRUE(scanout.method.contains(QStringLiteral("swap throttling"))) << qPrintable(scanout.method);
    } else if (scanout.presents > 0) {
        EXPECT_GE(scanout.minimum, 0);
        EXPECT_LE(scanout.minimum, scanout.median);
        EXPECT_LE(scanout.median, scanout.maximum);
    }
    reportFromChild(QStringLiteral("scanout %1 (%2)").arg(scanout.median).arg(scanout.method));
    EXPECT_EQ(presenter.frameLog().size(), 4);

    // What the X server shows in the window.
    QWindow* surface = presenter.surfaceWindow();
    ASSERT_NE(surface, nullptr);
    const QImage shown = surface->screen()->grabWindow(surface->winId()).toImage();
    ASSERT_FALSE(shown.isNull());
    const QRgb centre = shown.pixel(shown.width() / 2, shown.height() / 2);
    if (qRed(centre) > 200 && qGreen(centre) < 50 && qBlue(centre) < 50)
        reportFromChild(QStringLiteral("picture red"));
    else
        reportFromChild(QStringLiteral("picture %1").arg(centre, 8, 16));

    presenter.detach();
    EXPECT_EQ(presenter.surfaceWindow(), nullptr);
    EXPECT_EQ(presenter.present(picture, QRect(), false), PresentStatus::Failed);
    presenter.stop();
}
