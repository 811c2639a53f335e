#include "tests/tobiiplugin/TobiiPluginTestSupport.h"

#include "tobiiplugin/CalibrationWindow.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/EnvironmentSkip.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>

using arvella::testsupport::TobiiPluginTest;
using tobiiplugin::CalibrationWindow;
using tobiiplugin::TobiiEyeTracker;

namespace {

constexpr const char* ShotVariable = "ARVELLA_TEST_CALIBRATION_SHOT";
const QString CalibrationFailed =
    QStringLiteral("5 Tobii Eyetracker Error 1: 'Calibration was cancelled or failed.' [function calibrate]");

QByteArray trackerWith(const char* more)
{
    return QByteArray(R"({"trackers": [{"address": "127.0.0.2", "productId": "A", "pointDelayMs": 200,
                                        "computeDelayMs": 500)") +
           more + "}]}";
}

class CalibrationTest : public TobiiPluginTest
{
protected:
    void connectTo(const QByteArray& json)
    {
        create(json);
        ASSERT_TRUE(plugin->setAttributeValue("ipaddress", "127.0.0.2"));
        ASSERT_TRUE(plugin->connect());
        host.takeMessages();
    }

    QStringList calibrationCalls() const
    {
        QStringList calls;
        for (const QString& line : sdk->journal()) {
            if (line.contains(QLatin1String("alibrat")))
                calls.append(line);
        }
        return calls;
    }

    // While the calibration runs: once the window shows (and is ready), calls what with it, on
    // the window's thread (from inside the calibration's own loop). By default the window must be
    // the active one, as a key needs.
    void whenShown(std::function<void(CalibrationWindow&)> what,
                   std::function<bool(CalibrationWindow&)> ready = {})
    {
        if (!ready)
            ready = [](CalibrationWindow& window) { return QApplication::activeWindow() == &window; };
        auto* poll = new QTimer(QCoreApplication::instance());
        poll->setInterval(0);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, what, ready] {
            TobiiEyeTracker* tracker = TobiiEyeTracker::instance();
            CalibrationWindow* window = tracker != nullptr ? tracker->calibrationWindow() : nullptr;
            if (window == nullptr || !window->isVisible() || !ready(*window))
                return;
            poll->stop();
            poll->deleteLater();
            what(*window);
        });
        poll->start();
    }

    static void pressCtrlQ(CalibrationWindow& window)
    {
        QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    }

    // A picture of the first target, as the screen shows it, saved at path. On a busy machine the
    // X server may show the window's new picture some time after it was painted: the picture is
    // taken again until the target is in it (a set-up wait of at most 10 s, not a measurement).
    static void takeShot(CalibrationWindow& window, const QString& path)
    {
        window.repaint();
        // Inside the disc, beside the dot in its middle.
        const QPoint target(window.width() / 10 - 10, window.height() / 10);
        QImage image;
        for (int attempt = 0; attempt < 200; ++attempt) {
            QTest::qWait(50);
            if (QGuiApplication::platformName() == QLatin1String("xcb"))
                image = window.screen()->grabWindow(0).toImage();
            else
                image = window.grab().toImage();
            if (image.valid(target) && QColor(image.pixel(target)) == QColor(Qt::green))
                break;
        }
        ASSERT_TRUE(image.save(path));
    }
};

// Checks the picture of the first target on a screen of this size: the window covers it, gray,
// with a green, black-edged disc of 44 pixels around (10 %, 10 %) and a black dot in its middle.
void expectFirstTarget(const QImage& shot, QSize screen)
{
    ASSERT_EQ(shot.size(), screen);
    const int cx = screen.width() / 10;
    const int cy = screen.height() / 10;
    const QImage image = shot.convertToFormat(QImage::Format_RGB32);
    const auto colour = [&](int x, int y) { return QColor(image.pixel(x, y)); };
    EXPECT_EQ(colour(cx - 10, cy), QColor(Qt::green));
    EXPECT_EQ(colour(cx + 10, cy + 5), QColor(Qt::green));
    EXPECT_EQ(colour(cx, cy), QColor(Qt::black)) << "the dot";
    EXPECT_EQ(colour(cx - 1, cy - 1), QColor(Qt::black)) << "the dot";
    for (const QPoint& outside :
         {QPoint(cx + 30, cy), QPoint(cx, cy - 30), QPoint(screen.width() / 2, screen.height() / 2),
          QPoint(screen.width() - 2, screen.height() - 2)})
        EXPECT_EQ(colour(outside.x(), outside.y()), QColor(Qt::gray)) << outside.x() << "," << outside.y();
    // The edge: the darkest pixel across the disc's right and top rims is near black.
    for (const auto& [dx, dy] : {std::pair{1, 0}, {0, -1}}) {
        int darkest = 255;
        for (int r = 18; r <= 25; ++r)
            darkest = std::min(darkest, colour(cx + dx * r, cy + dy * r).value());
        EXPECT_LT(darkest, 120) << dx << "," << dy;
    }
}

TEST_F(CalibrationTest, FiveTargetsInOrderThenTheComputedCalibration)
{
    connectTo(trackerWith(""));
    const qint64 started = nowMs();
    ASSERT_TRUE(plugin->calibrate());
    EXPECT_TRUE(host.takeMessages().isEmpty());
    EXPECT_EQ(
        calibrationCalls(),
        (QStringList{QStringLiteral("A: startCalibration"), QStringLiteral("A: addCalibrationPoint 0.1,0.1"),
                     QStringLiteral("A: addCalibrationPoint 0.5,0.5"),
                     QStringLiteral("A: addCalibrationPoint 0.9,0.1"),
                     QStringLiteral("A: addCalibrationPoint 0.9,0.9"),
                     QStringLiteral("A: addCalibrationPoint 0.1,0.9"),
                     QStringLiteral("A: computeCalibration"), QStringLiteral("A: calibration")}));
    // 3 s before the first target, each measured 2 s after it shows and done 0.2 s later, then
    // 0.5 s of computing: all on the clock.
    EXPECT_EQ(nowMs() - started, 3000 + 5 * 2200 + 500);
    CalibrationWindow* window = TobiiEyeTracker::instance()->calibrationWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->hasCalibration());
    EXPECT_EQ(window->geometry(), QGuiApplication::primaryScreen()->geometry());
    EXPECT_EQ(window->text(), QStringLiteral("Computing calibration. Please wait..."));
    EXPECT_TRUE(window->points().isEmpty());
}

TEST_F(CalibrationTest, AFailedComputationFailsAndTheNextCalibrationStartsOver)
{
    connectTo(trackerWith(R"(, "computeResult": 3)"));
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        EXPECT_FALSE(plugin->calibrate());
        EXPECT_EQ(host.takeMessages(), QStringList{CalibrationFailed});
        EXPECT_EQ(calibrationCalls().filter(QStringLiteral("addCalibrationPoint")).size(), 5 * run);
        EXPECT_FALSE(TobiiEyeTracker::instance()->calibrationWindow()->hasCalibration());
    }
}

TEST_F(CalibrationTest, CtrlQOrALostConnectionCancelsTheCalibration)
{
    const struct
    {
        const char* name;
        const char* scenario;
        bool pressCtrlQ;
        int pointsMeasured;
        QStringList messages;
    } cases[] = {
        {"Ctrl+Q in the first wait", "", true, 0, {CalibrationFailed}},
        {"a lost connection while the first target shows",
         R"(, "connectionErrors": [{"code": 1234, "afterMs": 4000,
                                                                                    "from": "calibration"}])",
         false,
         0,
         {QStringLiteral("5 handleConnectionError: Eye tracker failed with error code 4d2: "),
          CalibrationFailed}},
        {"a lost connection after two targets",
         R"(, "connectionErrors": [{"code": 9, "afterMs": 9300,
                                                                         "from": "calibration"}])",
         false,
         2,
         {QStringLiteral("5 handleConnectionError: Eye tracker failed with error code 9: "),
          CalibrationFailed}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        destroy();
        connectTo(trackerWith(row.scenario));
        if (row.pressCtrlQ)
            whenShown(&CalibrationTest::pressCtrlQ);
        EXPECT_FALSE(plugin->calibrate());
        EXPECT_EQ(host.takeMessages(), row.messages);
        EXPECT_EQ(calibrationCalls().filter(QStringLiteral("addCalibrationPoint")).size(),
                  row.pointsMeasured);
        EXPECT_FALSE(calibrationCalls().join(u' ').contains(QStringLiteral("computeCalibration")));
        EXPECT_FALSE(TobiiEyeTracker::instance()->calibrationWindow()->isVisible());
    }
}

TEST_F(CalibrationTest, AnSdkFailureDuringTheCalibrationIsReportedAsTheCalibrationsError)
{
    connectTo(trackerWith(R"(, "faults": {"addCalibrationPoint": {"code": 44, "message": "no eyes"}})"));
    EXPECT_FALSE(plugin->calibrate());
    EXPECT_EQ(host.takeMessages(),
              QStringList{QStringLiteral("5 Tobii Eyetracker Error 44: 'no eyes' [function calibrate]")});
}

TEST_F(CalibrationTest, TheFirstTargetIsAGreenDiscWithABlackEdge)
{
    // The first target stays for an hour of the clock: however late the window system shows it,
    // the picture is of the first target.
    connectTo(trackerWith(R"(, "pointDelayMs": 3600000)"));
    const QString path = qEnvironmentVariableIsEmpty(ShotVariable)
                             ? folder.filePath(QStringLiteral("calibration.png"))
                             : qEnvironmentVariable(ShotVariable);
    bool shot = false;
    whenShown(
        [&](CalibrationWindow& window) {
            takeShot(window, path);
            shot = true;
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
            pressCtrlQ(window);
        },
        [](CalibrationWindow& window) {
            return window.fillColour() == QColor(Qt::green) && window.currentPoint() == QPointF(0.1, 0.1);
        });
    EXPECT_FALSE(plugin->calibrate());
    ASSERT_TRUE(shot);
    EXPECT_EQ(host.takeMessages(), QStringList{CalibrationFailed});
    expectFirstTarget(QImage(path), QGuiApplication::primaryScreen()->size());
    if (arvella::testsupport::isChildRun())
        arvella::testsupport::reportFromChild(QStringLiteral("shot taken"));
}

// What a person sees: the same calibration on an X server with a window manager.
TEST(CalibrationOnScreen, TheWindowCoversTheScreenWithTheFirstTargetAtTenPercent)
{
    if (!arvella::testsupport::DesktopSession::isInstalled())
        ARVELLA_ENVIRONMENT_SKIP("Xvfb or openbox is not installed");
    const QSize screen(1000, 800);
    arvella::testsupport::DesktopSession desktop(screen);
    if (!desktop.isRunning())
        ARVELLA_ENVIRONMENT_SKIP("Xvfb with openbox did not start");
    QString path = qEnvironmentVariable("ARVELLA_TEST_SCREENSHOTS");
    path = path.isEmpty() ? desktop.folder() : (QDir().mkpath(path), path);
    path = QDir(path).filePath(QStringLiteral("CalibrationWindow.png"));
    const auto child = arvella::testsupport::runTestOnDesktop(
        desktop, QStringLiteral("CalibrationTest.TheFirstTargetIsAGreenDiscWithABlackEdge"),
        {{ShotVariable, QFile::encodeName(path)}});
    ASSERT_TRUE(child.started);
    EXPECT_EQ(child.exitCode, 0);
    EXPECT_TRUE(child.report.contains(QStringLiteral("shot taken"))) << qPrintable(child.report);
    expectFirstTarget(QImage(path), screen);
}

} // namespace
