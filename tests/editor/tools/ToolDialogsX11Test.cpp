// The tool dialogs on an X server with a window manager (Xvfb and openbox): screenshots of the
// analysis, system-information and scan-code dialogs compared with golden pictures, and keys typed
// by xdotool reaching the scan-code dialog. The dialogs run in a child process of this program on
// Qt's X11 platform and the simulated machine, display and recogniser, with DejaVu Sans as font.
//
// ARVELLA_UPDATE_GOLDEN=1 writes the screenshots as the new golden pictures (look at them first).

#include "editor/tools/AnalyzeRecordedResponsesDialog.h"
#include "editor/tools/ScanCodesDialog.h"
#include "editor/tools/SysInfoDialog.h"
#include "engine/native/host/Computer.h"
#include "platform/audio/RiffWave.h"
#include "platform/audio/WaveFormat.h"
#include "platform/speech/SimRecognizer.h"
#include "platform/system/SimSystemInfo.h"
#include "platform/system/SystemInfo.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/EnvironmentSkip.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace arvella;

namespace {

const QString GoldenFolder = QStringLiteral(ARVELLA_SOURCE_DIR "/tests/editor/tools/golden");

// Processes events until the condition holds; a set-up wait of at most 20 s, not a measurement.
bool waitFor(const std::function<bool()>& condition)
{
    const QDeadlineTimer deadline(20000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
    return true;
}

void showActive(QDialog& dialog)
{
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QTest::qWait(100);
}

// What the server shows in the dialog's window, compared with the golden picture of that name.
void compareWithGolden(QDialog& dialog, const QString& name)
{
    const QImage shot = dialog.screen()->grabWindow(dialog.winId()).toImage();
    ASSERT_FALSE(shot.isNull());
    const QString goldenPath = QDir(GoldenFolder).filePath(name + QStringLiteral(".png"));
    const QImage golden = testsupport::goldenPicture(shot, goldenPath);
    ASSERT_FALSE(golden.isNull()) << "no golden picture at " << qPrintable(goldenPath);
    ASSERT_EQ(shot.size(), golden.size());
    EXPECT_EQ(testsupport::compareWithGolden(shot, golden, {shot.rect()}, 24, 60), QString()) << qPrintable(name);
}

bool writeRecording(const QString& path)
{
    QByteArray samples(20050 / 2, '\0');
    QByteArray bytes;
    QFile file(path);
    return platform::writeWave(platform::WaveFormat::pcm(1, 20050, 16), samples, bytes) == 0
        && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Calls back at every key press the watched object gets, before the object handles it.
class KeyPressWatch : public QObject
{
public:
    explicit KeyPressWatch(std::function<void()> onPress) : m_onPress(std::move(onPress)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            m_onPress();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onPress;
};

class DISABLED_ToolDialogsX11Child : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!testsupport::isChildRun())
            GTEST_SKIP() << "run by ToolDialogsOnX11 only";
        ASSERT_NE(testsupport::widgetApplication(), nullptr);
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    }
};

TEST_F(DISABLED_ToolDialogsX11Child, AnalysisDialog)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::pair<const char*, const char*> recordings[] = {
        {"stroop_2_123116_080000_1_1.wav", "yes"}, {"stroop_2_010217_080000_1_1.wav", "no"},
        {"stroop_10_010217_080000_1_1.wav", ""}, {"notes.wav", "maybe"}};
    for (const auto& [name, said] : recordings) {
        ASSERT_TRUE(writeRecording(folder.filePath(QString::fromLatin1(name))));
        std::vector<platform::ScriptedPhrase> phrases;
        if (*said != '\0')
            phrases.push_back({QString::fromLatin1(said), platform::SpeechEvent::Recognition, 0, 0});
        platform::simSpeechScript().setRecordingPhrases(QString::fromLatin1(name), phrases);
    }
    AnalyzeRecordedResponsesDialog dialog(nullptr);
    dialog.setFolder(folder.path());
    dialog.findChild<QPlainTextEdit*>(QStringLiteral("possibleResponsesTextEdit"))->setPlainText(QStringLiteral("yes\nno\nmaybe"));
    showActive(dialog);
    dialog.findChild<QPushButton*>(QStringLiteral("analyzeButton"))->click();
    // The temporary folder's name changes from run to run: a fixed one for the picture.
    dialog.setFolder(QStringLiteral("/home/study/voicerecord"));
    // No blinking caret in the picture.
    dialog.findChild<QPushButton*>(QStringLiteral("analyzeButton"))->setFocus();
    ASSERT_EQ(dialog.responses().size(), 4);
    QTest::qWait(100);
    compareWithGolden(dialog, QStringLiteral("AnalyzeRecordedResponsesDialog"));
    platform::simSpeechScript().clear();
}

TEST_F(DISABLED_ToolDialogsX11Child, SystemInformationDialog)
{
    platform::SimSystemInfo& system = platform::simSystemInfo();
    system.setMemoryStatus({2000 * 1024, 1000 * 1024});
    Computer::instance().collect();
    SysInfoDialog dialog(nullptr);
    ASSERT_FALSE(dialog.infoHtml().isEmpty());
    showActive(dialog);
    compareWithGolden(dialog, QStringLiteral("SysInfoDialog"));
}

TEST_F(DISABLED_ToolDialogsX11Child, ScanCodesDialogWithXdotoolKeys)
{
    ScanCodesDialog dialog(nullptr);
    showActive(dialog);
    // "xdotool key Up Escape": what each key press found shown before it, and what is shown last.
    QStringList shownBeforeEachKey;
    KeyPressWatch watch([&] { shownBeforeEachKey << dialog.shownText(); });
    dialog.installEventFilter(&watch);
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Up"), QStringLiteral("Escape")}), 0);
    EXPECT_TRUE(waitFor([&] { return shownBeforeEachKey.size() == 2 && dialog.shownText() == QLatin1String("1"); }))
        << "shown: " << dialog.shownText().toStdString();
    EXPECT_EQ(shownBeforeEachKey, QStringList({QString(), QStringLiteral("200")}));
    EXPECT_TRUE(dialog.isVisible());
    // The keypad's 4 with Num Lock off.
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("KP_Left")}), 0);
    EXPECT_TRUE(waitFor([&] { return dialog.shownText() == QLatin1String("75"); })) << dialog.shownText().toStdString();
    compareWithGolden(dialog, QStringLiteral("ScanCodesDialog"));
}

TEST(ToolDialogsOnX11, ScreenshotsMatchTheGoldenPicturesAndXdotoolKeysShowTheirCodes)
{
    if (!testsupport::DesktopSession::isInstalled())
        ARVELLA_ENVIRONMENT_SKIP("Xvfb or openbox is not installed");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        ARVELLA_ENVIRONMENT_SKIP("xdotool is not installed");
    testsupport::DesktopSession desktop;
    ASSERT_TRUE(desktop.isRunning());
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    QMap<QByteArray, QByteArray> environment{
        {"DISPLAY", desktop.display()},
        {"QT_QPA_PLATFORM", "xcb"},
        {"ARVELLA_PLATFORM", "sim"},
        {"XDG_RUNTIME_DIR", QFile::encodeName(runtime.path())},
        {"LSAN_OPTIONS", testsupport::lsanOptionsForX11Child(runtime.path())},
    };
    if (qEnvironmentVariableIntValue("ARVELLA_UPDATE_GOLDEN") == 1)
        environment.insert("ARVELLA_UPDATE_GOLDEN", "1");
    const testsupport::ChildResult child =
        testsupport::runTestInChild(QStringLiteral("DISABLED_ToolDialogsX11Child.*"), environment);
    ASSERT_TRUE(child.started);
    EXPECT_EQ(child.signal, 0);
    EXPECT_EQ(child.exitCode, 0);
}

} // namespace
