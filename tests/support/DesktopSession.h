#pragma once

// A private desktop for screenshot tests of run windows with controls: Xvfb with the openbox window
// manager on it (window managers place, stack and activate windows as on a participant's machine),
// and the comparison of a screenshot with a golden picture on given rectangles.

#include "tests/support/ChildProcess.h"
#include "tests/support/XvfbServer.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QList>
#include <QMap>
#include <QRect>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace arvella::testsupport {

class DesktopSession
{
public:
    explicit DesktopSession(QSize screen = QSize(800, 600)) : m_server(screen)
    {
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (!m_server.isRunning() || openbox.isEmpty() || !m_folder.isValid())
            return;
        // openbox runs its start-up command once it manages the screen: the file it makes says so.
        const QString ready = m_folder.filePath(QStringLiteral("ready"));
        const QByteArray path = QFile::encodeName(openbox);
        QByteArray startup = "touch " + QFile::encodeName(ready);
        char startupOption[] = "--startup";
        char* argv[] = {const_cast<char*>(path.constData()), startupOption, startup.data(), nullptr};
        QList<QByteArray> variables;
        for (char** variable = environ; *variable != nullptr; ++variable) {
            if (qstrncmp(*variable, "DISPLAY=", 8) != 0)
                variables.append(QByteArray(*variable));
        }
        variables.append("DISPLAY=" + m_server.display());
        std::vector<char*> environment;
        for (QByteArray& variable : variables)
            environment.push_back(variable.data());
        environment.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, path.constData(), &actions, nullptr, argv, environment.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            return;
        m_windowManager = pid;
        // A set-up wait, not a measurement: up to 20 s on a busy machine.
        for (int i = 0; i < 2000 && !QFile::exists(ready); ++i) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                m_windowManager = 0;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        m_running = QFile::exists(ready);
    }

    ~DesktopSession()
    {
        if (m_windowManager > 0)
            stopHelperProcess(m_windowManager);
    }

    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    static bool isInstalled()
    {
        return XvfbServer::isInstalled() && !QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty();
    }

    // Both the server and the window manager run.
    bool isRunning() const { return m_running; }
    QByteArray display() const { return m_server.display(); }
    // A private folder for the session's files (screenshots).
    QString folder() const { return m_folder.path(); }

private:
    XvfbServer m_server;
    QTemporaryDir m_folder;
    pid_t m_windowManager = 0;
    bool m_running = false;
};

// Runs the named disabled child test of this program on the desktop's display, on Qt's X11 platform
// and the real platform services, with a runtime folder of its own and more variables as given.
inline ChildResult runTestOnDesktop(const DesktopSession& desktop, const QString& childTest,
                                    QMap<QByteArray, QByteArray> environment = {})
{
    QTemporaryDir runtime;
    environment.insert("DISPLAY", desktop.display());
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("ARVELLA_PLATFORM", "real");
    environment.insert("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    environment.insert("LSAN_OPTIONS", lsanOptionsForX11Child(runtime.path()));
    return runTestInChild(childTest, environment);
}

// The golden picture at path that a screenshot is compared with. With ARVELLA_UPDATE_GOLDEN=1 the
// shot is first written there as the new golden picture (look at it first). Null when there is
// none, or when it could not be written.
inline QImage goldenPicture(const QImage& shot, const QString& path)
{
    if (qEnvironmentVariableIntValue("ARVELLA_UPDATE_GOLDEN") == 1) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!shot.save(path))
            return QImage();
    }
    return QImage(path);
}

// Compares shot with golden on each of rects: a pixel differs when one of its colour channels is
// more than tolerance apart; a rectangle fails when more than maxDiffering of its pixels differ.
// Empty when all match, else what did not.
inline QString compareWithGolden(const QImage& shot, const QImage& golden, const QList<QRect>& rects,
                                 int tolerance, int maxDiffering)
{
    if (shot.isNull() || golden.isNull())
        return QStringLiteral("no picture");
    const QImage a = shot.convertToFormat(QImage::Format_RGB32);
    const QImage b = golden.convertToFormat(QImage::Format_RGB32);
    QStringList failures;
    for (const QRect& rect : rects) {
        if (!a.rect().contains(rect) || !b.rect().contains(rect)) {
            failures.append(QStringLiteral("rectangle %1,%2 %3x%4 is off the picture")
                                .arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height()));
            continue;
        }
        int differing = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QRgb p = a.pixel(x, y);
                const QRgb q = b.pixel(x, y);
                if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance ||
                    std::abs(qBlue(p) - qBlue(q)) > tolerance)
                    ++differing;
            }
        }
        if (differing > maxDiffering)
            failures.append(QStringLiteral("%1 pixels differ in %2,%3 %4x%5")
                                .arg(differing).arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height()));
    }
    return failures.join(QStringLiteral("; "));
}

} // namespace arvella::testsupport
