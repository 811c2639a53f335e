#pragma once

// The base of the tests that run whole scripts through the engine host, as the program runs them:
// the script is written to a private folder and run with runScript on the simulated platform
// (simulated clock, display and prompts; the process's own backends of the other services unless
// the test installs its own), every message the host receives is kept, and the data file the run
// writes beside the script is read back. A test may run on the real clock instead (for peers
// that live in real time, such as a client on a real socket).
//
// Participants act on the simulated clock: afterWindowOpens schedules an action a number of ms
// after each response window of the run opens, as a person reacting to the trial would.

#include "engine/host/RuntimeMessage.h"
#include "engine/native/devices/Input.h"
#include "engine/native/host/EngineHost.h"
#include "platform/core/MonotonicClock.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/core/RealTimeWatchdog.h"
#include "platform/core/SimClock.h"
#include "platform/prompts/Prompts.h"
#include "platform/prompts/SimPrompts.h"
#include "platform/system/SimSystemInfo.h"
#include "platform/system/SystemInfo.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace arvella::testsupport {

class HostScriptRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        widgetApplication();
        ASSERT_TRUE(m_dir.isValid());
        m_savedDataHome = qgetenv("XDG_DATA_HOME");
        m_savedRuntimeDir = qgetenv("XDG_RUNTIME_DIR");
        QDir().mkpath(m_dir.filePath(QStringLiteral("home")));
        QDir().mkpath(m_dir.filePath(QStringLiteral("runtime")));
        QDir().mkpath(m_dir.filePath(QStringLiteral("desktop")));
        QFile::setPermissions(m_dir.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("home"))));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.filePath(QStringLiteral("runtime"))));
        platform::setPromptsForTesting(&m_prompts);
        platform::setClockForTesting(&clock);
        platform::simSystemInfo().setDesktopFolder(m_dir.filePath(QStringLiteral("desktop")));
        {
            QMutexLocker lock(&receivedMutex());
            receivedMessages().clear();
        }
        ASSERT_TRUE(initializeEngine(QByteArray(), &receive, nullptr));
    }

    void TearDown() override
    {
        onMessage() = nullptr;
        platform::simSystemInfo().setDesktopFolder(QString());
        platform::setClockForTesting(nullptr);
        platform::setPromptsForTesting(nullptr);
        restore("XDG_DATA_HOME", m_savedDataHome);
        restore("XDG_RUNTIME_DIR", m_savedRuntimeDir);
    }

    // Runs on the real clock from now on (call before run).
    void useRealClock() { platform::setClockForTesting(&m_realClock); }

    // Writes the text as "exp.arx" and runs it in the mode ("human", "monkey", "fast"); the host's
    // answer. The run may not take a minute of real time.
    bool run(const QString& text, const QString& mode = QStringLiteral("human"),
             const QString& subject = QStringLiteral("17"))
    {
        using namespace std::chrono_literals;
        const QString path = write(QStringLiteral("exp.arx"), text);
        platform::RealTimeWatchdog watchdog(60s, QStringLiteral("a script run"));
        return runScript(path, text, QString(), QStringLiteral("4"), subject, mode, QString(), QString());
    }

    // Writes the text as the file name of the test's folder (another script of a batch, say); its
    // path.
    QString write(const QString& name, const QString& text) const
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
        return path;
    }

    // The data file's lines (header first), each without its line end; empty without a file.
    // Another script's data file by its name.
    QStringList dataLines(const QString& name = QStringLiteral("exp.ardat")) const
    {
        QFile file(m_dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QString text = QString::fromUtf8(file.readAll());
        text.chop(text.endsWith(QStringLiteral("\r\n")) ? 2 : 0);
        return text.isEmpty() ? QStringList() : text.split(QStringLiteral("\r\n"));
    }
    // The data file's rows as "name=value" of the named columns, one text per row.
    QStringList rows(const QStringList& columns, const QString& name = QStringLiteral("exp.ardat")) const
    {
        const QStringList lines = dataLines(name);
        if (lines.isEmpty())
            return {};
        const QStringList header = lines.first().split(u'\t');
        QStringList result;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QStringList cells = lines.at(i).split(u'\t');
            QStringList parts;
            for (const QString& column : columns)
                parts << column + u'=' + cells.value(header.indexOf(column));
            result << parts.join(u' ');
        }
        return result;
    }

    // The texts of the messages of the kind, trimmed, with their "Line n, File f" tails cut to
    // "| File f" so that tests need not know line numbers.
    static QStringList received(RuntimeMessageKind kind)
    {
        static const QRegularExpression line(QStringLiteral("\\s*Line \\d+, "));
        QMutexLocker lock(&receivedMutex());
        QStringList texts;
        for (const RuntimeMessage& message : receivedMessages()) {
            if (message.kind() == kind)
                texts << message.text().replace(line, QStringLiteral(" | ")).trimmed();
        }
        return texts;
    }
    // Forgets the messages received so far (between the runs of a test).
    static void clearReceived()
    {
        QMutexLocker lock(&receivedMutex());
        receivedMessages().clear();
    }
    static std::string receivedText()
    {
        QMutexLocker lock(&receivedMutex());
        QString text;
        for (const RuntimeMessage& message : receivedMessages())
            text += message.kindName() + QStringLiteral(": ") + message.text() + QLatin1Char('\n');
        return text.toStdString();
    }

    // Runs action ms after each response window of the run opens (its number, from 1), on the
    // simulated clock. Call before run.
    void afterWindowOpens(qint64 ms, std::function<void(int window)> action)
    {
        m_windowActions.push_back({ms, std::move(action)});
        if (m_watching)
            return;
        m_watching = true;
        watchWindows();
    }

    qint64 countsOfMs(qint64 ms) const { return ms * clock.frequency() / 1000; }

    // The test's folder: the script, its data files, and the simulated machine's desktop
    // ("desktop").
    QString folderPath() const { return m_dir.path(); }

    // Called with every message the host receives, on the thread that reports it.
    static std::function<void(const RuntimeMessage&)>& onMessage()
    {
        static std::function<void(const RuntimeMessage&)> hook;
        return hook;
    }

    platform::SimClock clock{1'000'000};

private:
    struct WindowAction
    {
        qint64 ms;
        std::function<void(int)> action;
    };

    static std::vector<RuntimeMessage>& receivedMessages()
    {
        static std::vector<RuntimeMessage> messages;
        return messages;
    }
    static QMutex& receivedMutex()
    {
        static QMutex mutex;
        return mutex;
    }
    static void receive(const RuntimeMessage& message)
    {
        {
            QMutexLocker lock(&receivedMutex());
            receivedMessages().push_back(message);
        }
        if (onMessage())
            onMessage()(message);
    }
    static void restore(const char* name, const QByteArray& value)
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

    // Looks every ms for a response window that opened since the last look.
    void watchWindows()
    {
        clock.schedule(clock.counts() + countsOfMs(1), [this] {
            Input* input = Input::current();
            const quint64 serial = input != nullptr ? input->responseWindowSerial() : 0;
            // Each run has its own response collection, whose windows count from 1 again (and
            // which may take the place of the last one in memory): the start tells them apart.
            const qint64 start = input != nullptr ? input->startCount() : 0;
            if (serial != 0 && (serial != m_lastWindow || input != m_lastInput || start != m_lastStart)) {
                m_lastWindow = serial;
                m_lastInput = input;
                m_lastStart = start;
                const int window = ++m_windowCount;
                for (const WindowAction& entry : m_windowActions) {
                    std::function<void(int)> action = entry.action;
                    clock.schedule(input->startCount() + countsOfMs(entry.ms),
                                   [action, window] { action(window); });
                }
            }
            watchWindows();
        });
    }

    QTemporaryDir m_dir;
    platform::MonotonicClock m_realClock;
    platform::SimPrompts m_prompts;
    QByteArray m_savedDataHome;
    QByteArray m_savedRuntimeDir;
    std::vector<WindowAction> m_windowActions;
    bool m_watching = false;
    quint64 m_lastWindow = 0;
    const Input* m_lastInput = nullptr;
    qint64 m_lastStart = 0;
    int m_windowCount = 0;
};

} // namespace arvella::testsupport
