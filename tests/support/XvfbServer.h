#pragma once

#include <QByteArray>
#include <QFile>
#include <QSize>
#include <QStandardPaths>
#include <QString>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace arvella::testsupport {

// Ends a helper process the test started (by its own id) and waits for it.
inline void stopHelperProcess(pid_t pid)
{
    kill(pid, SIGTERM);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// A private X server for tests that need a real X11 display: Xvfb on the first free display
// from :90 on, without TCP, stopped (by its own process id) when the object goes. Where Xvfb is not
// installed, tests make an environment skip (EnvironmentSkip.h).
class XvfbServer
{
public:
    explicit XvfbServer(QSize screen = QSize(1024, 768), int depth = 24)
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (program.isEmpty())
            return;
        for (int display = 90; display < 190 && m_pid <= 0; ++display) {
            // A lock file means another server has the display, or had it and crashed.
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(display)))
                continue;
            start(program, display, screen, depth);
        }
    }

    ~XvfbServer()
    {
        if (m_pid > 0)
            stopHelperProcess(m_pid);
    }

    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    static bool isInstalled() { return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty(); }

    bool isRunning() const { return m_pid > 0; }
    // ":N"
    QByteArray display() const { return m_display; }

private:
    void start(const QString& program, int display, QSize screen, int depth)
    {
        // The server writes its display number on the pipe once it accepts clients.
        int ready[2];
        if (pipe(ready) != 0)
            return;
        fcntl(ready[0], F_SETFD, FD_CLOEXEC);
        const QByteArray path = QFile::encodeName(program);
        QByteArray name = ":" + QByteArray::number(display);
        QByteArray fd = QByteArray::number(ready[1]);
        QByteArray geometry = QByteArray::number(screen.width()) + 'x' + QByteArray::number(screen.height()) +
                              'x' + QByteArray::number(depth);
        char displayFd[] = "-displayfd";
        char screenOption[] = "-screen";
        char screenZero[] = "0";
        char noListen[] = "-nolisten";
        char tcp[] = "tcp";
        char* argv[] = {const_cast<char*>(path.constData()),
                        name.data(),
                        displayFd,
                        fd.data(),
                        screenOption,
                        screenZero,
                        geometry.data(),
                        noListen,
                        tcp,
                        nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Its output would only clutter the test log.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, path.constData(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(ready[1]);
        if (spawned != 0) {
            close(ready[0]);
            return;
        }
        QByteArray answer;
        char c = 0;
        ssize_t got = 0;
        while ((got = read(ready[0], &c, 1)) != 0) {
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            if (c == '\n')
                break;
            answer.append(c);
        }
        close(ready[0]);
        if (answer.toInt() != display || answer.isEmpty()) {
            // It could not take the display (someone else got there first) and ended, or failed.
            stopHelperProcess(pid);
            return;
        }
        m_pid = pid;
        m_display = name;
    }

    pid_t m_pid = 0;
    QByteArray m_display;
};

} // namespace arvella::testsupport
