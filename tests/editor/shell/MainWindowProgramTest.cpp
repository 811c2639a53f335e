// The program as a person starts it on a desktop: Xvfb with the openbox window manager (without
// one, maximising is ignored and no title is drawn). The window is read from outside with the X
// tools (xdotool, xprop, xwd) and closed as a person would, with the window manager's Alt+F4.
//
// ARVELLA_UPDATE_GOLDEN=1 writes the screenshots as the new reference pictures (look at them
// first); ARVELLA_TEST_SCREENSHOTS names a folder that keeps the screenshots of the run.

#include "tests/support/DesktopSession.h"
#include "tests/support/EnvironmentSkip.h"
#include "tests/support/XwdShot.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <functional>

namespace {

using arvella::testsupport::DesktopSession;

const QSize Screen(1024, 768);

// Runs an X tool on the desktop's display; its standard output, empty when it failed.
QString x11Output(const DesktopSession& desktop, const QString& tool, const QStringList& arguments)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        return QString();
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(desktop.display()));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Polls until check holds: a set-up wait of at most about a minute (the program starts slowly under
// the sanitizers on a busy machine), not a measurement.
bool waitUntil(const std::function<bool()>& check)
{
    for (int attempt = 0; attempt < 600; ++attempt) {
        if (check())
            return true;
        QThread::msleep(100);
    }
    return false;
}

// The program on the desktop, in a folder of its own for its settings, data and log.
class ProgramOnDesktop
{
public:
    ProgramOnDesktop(const DesktopSession& desktop, const QStringList& arguments) : m_desktop(desktop)
    {
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        variables.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(desktop.display()));
        variables.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        variables.insert(QStringLiteral("ARVELLA_PLATFORM"), QStringLiteral("real"));
        variables.insert(QStringLiteral("XDG_DATA_HOME"), m_folder.path() + QStringLiteral("/data"));
        variables.insert(QStringLiteral("XDG_CONFIG_HOME"), m_folder.path() + QStringLiteral("/config"));
        variables.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_folder.path());
        variables.insert(QStringLiteral("LSAN_OPTIONS"),
                         QString::fromLatin1(arvella::testsupport::lsanOptionsForX11Child(m_folder.path())));
        m_process.setProcessEnvironment(variables);
        m_process.setWorkingDirectory(m_folder.path());
        m_process.start(QStringLiteral(ARVELLA_PROGRAM), arguments);
    }

    ~ProgramOnDesktop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    QString folder() const { return m_folder.path(); }

    // The id of the program's visible window whose title ends with the program's name; empty when
    // none came.
    QString waitForWindow()
    {
        QString id;
        waitUntil([&] {
            id = x11Output(m_desktop, QStringLiteral("xdotool"),
                           {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                            QStringLiteral("Arvella 4$")})
                     .section(QLatin1Char('\n'), 0, 0);
            return !id.isEmpty() || m_process.state() == QProcess::NotRunning;
        });
        return id;
    }

    // The window's title as the window manager reads it.
    QString title(const QString& window) const
    {
        const QString line = x11Output(m_desktop, QStringLiteral("xprop"),
                                       {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_NAME")});
        const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("= \"(.*)\"$")).match(line);
        return match.hasMatch() ? match.captured(1) : line;
    }

    bool isMaximised(const QString& window) const
    {
        const QString state = x11Output(m_desktop, QStringLiteral("xprop"),
                                        {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_STATE")});
        return state.contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_VERT")) &&
               state.contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_HORZ"));
    }

    // Closes the window as a person would, with the window manager's close key, and waits for the
    // program to end; its exit code, or -1 when it did not end.
    int closeWindow(const QString& window)
    {
        x11Output(m_desktop, QStringLiteral("xdotool"),
                  {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window, QStringLiteral("key"),
                   QStringLiteral("alt+F4")});
        if (!m_process.waitForFinished(60000))
            return -1;
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

    QString console() { return QString::fromUtf8(m_process.readAllStandardError()); }

private:
    const DesktopSession& m_desktop;
    QTemporaryDir m_folder;
    QProcess m_process;
};

// The part of the screen a reference picture is compared on: all of it but the caret's corner of
// the document and the blinking caret's line.
QList<QRect> comparedRects(const QImage& shot)
{
    const int w = shot.width();
    const int h = shot.height();
    // Title, menu bar, tool bar and the tab bar; the panels and the status bar below the document.
    return {QRect(0, 0, w, 110), QRect(0, h - 300, w, 300), QRect(40, 110, w - 40, h - 410)};
}

// Compares the screen with its reference picture (or writes it when asked to).
void expectScreenLike(const DesktopSession& desktop, const QString& name)
{
    // A window manager and an X server settle the picture some moments after the title shows.
    QTest::qWait(1500);
    const QImage shot = arvella::testsupport::grabDisplay(desktop.display());
    ASSERT_FALSE(shot.isNull()) << "xwd took no picture";
    const QString keep = qEnvironmentVariable("ARVELLA_TEST_SCREENSHOTS");
    if (!keep.isEmpty() && QDir().mkpath(keep))
        shot.save(QDir(keep).filePath(name + QStringLiteral(".png")));
    const QString goldenPath = QStringLiteral(ARVELLA_SOURCE_DIR "/tests/editor/shell/golden/%1.png").arg(name);
    const QImage golden = arvella::testsupport::goldenPicture(shot, goldenPath);
    ASSERT_FALSE(golden.isNull()) << "no reference picture at " << goldenPath.toStdString();
    EXPECT_EQ(arvella::testsupport::compareWithGolden(shot, golden, comparedRects(shot), 24, 60), QString()) << name.toStdString();
}

class MainWindowProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!DesktopSession::isInstalled())
            ARVELLA_ENVIRONMENT_SKIP("Xvfb or openbox is not installed");
        for (const char* tool : {"xdotool", "xprop", "xwd"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                ARVELLA_ENVIRONMENT_SKIP(std::string(tool) + " is not installed");
        }
        desktop = std::make_unique<DesktopSession>(Screen);
        if (!desktop->isRunning())
            ARVELLA_ENVIRONMENT_SKIP("Xvfb with openbox did not start");
    }

    std::unique_ptr<DesktopSession> desktop;
};

// Started without arguments, the program is the editor: one untitled script in a window that fills
// the work area; closing it ends the program with 0.
TEST_F(MainWindowProgramTest, AloneItOpensTheEditorMaximisedAndEndsWhenClosed)
{
    ProgramOnDesktop program(*desktop, {});
    const QString window = program.waitForWindow();
    ASSERT_FALSE(window.isEmpty()) << "no window; console:\n" << program.console().toStdString();
    EXPECT_EQ(program.title(window), QStringLiteral("(new script) - Arvella 4"));
    EXPECT_TRUE(waitUntil([&] { return program.isMaximised(window); }));
    expectScreenLike(*desktop, QStringLiteral("start"));
    EXPECT_EQ(program.closeWindow(window), 0) << program.console().toStdString();
}

// A data file named on the command line opens in the editor, in place of the untitled script.
TEST_F(MainWindowProgramTest, ADataFileOpensInTheEditor)
{
    ProgramOnDesktop program(*desktop, {QStringLiteral(ARVELLA_TEST_DATA "/results.ardat")});
    const QString window = program.waitForWindow();
    ASSERT_FALSE(window.isEmpty()) << "no window; console:\n" << program.console().toStdString();
    // The window shows before its documents open: the title follows.
    EXPECT_TRUE(waitUntil([&] { return program.title(window) == QStringLiteral("results.ardat - Arvella 4"); }))
        << program.title(window).toStdString();
    EXPECT_TRUE(waitUntil([&] { return program.isMaximised(window); }));
    expectScreenLike(*desktop, QStringLiteral("data"));
    EXPECT_EQ(program.closeWindow(window), 0) << program.console().toStdString();
}

// A human run of a script that does not build opens the editor on the script, its panels listing
// the run's messages.
TEST_F(MainWindowProgramTest, AFailedHumanRunShowsTheEditorOnTheScript)
{
    QTemporaryDir folder;
    const QString script = folder.filePath(QStringLiteral("bad.arx"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ARVELLA_TEST_DATA "/build_errors.arx"), script));
    ProgramOnDesktop program(*desktop, {script, QStringLiteral("-s"), QStringLiteral("1"), QStringLiteral("-g"),
                                        QStringLiteral("1"), QStringLiteral("-m"), QStringLiteral("human")});
    const QString window = program.waitForWindow();
    ASSERT_FALSE(window.isEmpty()) << "no window; console:\n" << program.console().toStdString();
    // The window shows before its documents open: the title follows.
    EXPECT_TRUE(waitUntil([&] { return program.title(window) == QStringLiteral("bad.arx - Arvella 4"); }))
        << program.title(window).toStdString();
    EXPECT_TRUE(waitUntil([&] { return program.isMaximised(window); }));
    expectScreenLike(*desktop, QStringLiteral("failedrun"));
    EXPECT_EQ(program.closeWindow(window), 0) << program.console().toStdString();
}

} // namespace
