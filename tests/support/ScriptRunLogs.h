#pragma once

// The base of the tests that run whole scripts through the engine host on the simulated platform
// and read what the run wrote: the frame log (ARVELLA_FRAMELOG) and the sound log
// (ARVELLA_SOUNDLOG) in a private folder, on the test's simulated clock, with every message the
// host received.

#include "engine/host/RuntimeMessage.h"
#include "engine/native/host/EngineHost.h"
#include "platform/audio/SoundLog.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/core/RealTimeWatchdog.h"
#include "platform/core/SimClock.h"
#include "platform/present/FrameLogFile.h"
#include "platform/present/FrameLogReader.h"
#include "platform/prompts/Prompts.h"
#include "platform/prompts/SimPrompts.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <vector>

namespace arvella::testsupport {

inline std::vector<RuntimeMessage> g_hostReceived;

inline void receiveAtHost(const RuntimeMessage& message)
{
    g_hostReceived.push_back(message);
}

// One line of the sound log file: its kind ("play", "stop", "end") and fields.
struct SoundLogLine
{
    QString kind;
    QString label;
    qint32 volume = 0;
    qint32 pan = 0;
    bool loop = false;
    qint64 instant = 0;
};

class ScriptRunLogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        widgetApplication();
        ASSERT_TRUE(m_dir.isValid());
        for (const char* folder : {"home", "runtime", "desktop"})
            QDir().mkpath(m_dir.filePath(QLatin1String(folder)));
        QFile::setPermissions(m_dir.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        keep("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("home")));
        keep("XDG_RUNTIME_DIR", m_dir.filePath(QStringLiteral("runtime")));
        keep(platform::FrameLogFileVariable, framePath());
        keep(platform::SoundLogFileVariable, soundPath());
        platform::setPromptsForTesting(&prompts);
        platform::setClockForTesting(&clock);
        g_hostReceived.clear();
        ASSERT_TRUE(initializeEngine(QByteArray(), &receiveAtHost, nullptr));
    }

    void TearDown() override
    {
        platform::setClockForTesting(nullptr);
        platform::setPromptsForTesting(nullptr);
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second.isNull())
                qunsetenv(it->first);
            else
                qputenv(it->first, it->second);
        }
    }

    // Runs the script text (saved as exp.arx in the test's folder) with fresh logs.
    bool run(const QString& text, const QString& mode = QStringLiteral("human"))
    {
        using namespace std::chrono_literals;
        QFile::remove(framePath());
        QFile::remove(soundPath());
        g_hostReceived.clear();
        const QString path = m_dir.filePath(QStringLiteral("exp.arx"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
        file.close();
        platform::RealTimeWatchdog watchdog(60s, QStringLiteral("a script run"));
        return runScript(path, text, QString(), QStringLiteral("1"), QStringLiteral("1"), mode, QString(), QString());
    }

    // Writes a file into the script's folder.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }
    QString folder() const { return m_dir.path(); }

    // The frames the run showed, in order.
    QList<platform::FrameRecord> frames() const
    {
        platform::FrameLogReader reader(framePath());
        QList<platform::FrameLogEntry> entries;
        EXPECT_TRUE(reader.readNew(entries)) << reader.error().toStdString();
        QList<platform::FrameRecord> records;
        for (const platform::FrameLogEntry& entry : entries) {
            if (entry.kind == platform::FrameLogEntry::Kind::Frame)
                records << entry.frame;
        }
        return records;
    }
    // The sounds the run played, in order (of every output of the run).
    QList<SoundLogLine> sounds() const
    {
        QFile file(soundPath());
        QList<SoundLogLine> lines;
        if (!file.open(QIODevice::ReadOnly))
            return lines;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> fields = line.split('\t');
            SoundLogLine parsed;
            parsed.kind = QString::fromUtf8(fields.value(0));
            if (parsed.kind == QLatin1String("play") && fields.size() == 9) {
                parsed.label = QString::fromUtf8(fields[3]);
                parsed.volume = fields[4].toInt();
                parsed.pan = fields[5].toInt();
                parsed.loop = fields[6] == "1";
                parsed.instant = fields[8].toLongLong();
            } else if (parsed.kind == QLatin1String("stop") && fields.size() == 6) {
                parsed.label = QString::fromUtf8(fields[3]);
                parsed.instant = fields[5].toLongLong();
            } else if (parsed.kind == QLatin1String("end") && fields.size() == 5) {
                parsed.label = QString::fromUtf8(fields[3]);
                parsed.instant = fields[4].toLongLong();
            } else {
                continue;
            }
            lines << parsed;
        }
        return lines;
    }

    // The texts the host received of one kind.
    static QStringList received(RuntimeMessageKind kind)
    {
        QStringList texts;
        for (const RuntimeMessage& message : g_hostReceived) {
            if (message.kind() == kind)
                texts << message.text();
        }
        return texts;
    }
    // Everything the host received, for failure output.
    static std::string receivedText()
    {
        QString text;
        for (const RuntimeMessage& message : g_hostReceived)
            text += message.kindName() + QStringLiteral(": ") + message.text() + QLatin1Char('\n');
        return text.toStdString();
    }

    QString framePath() const { return m_dir.filePath(QStringLiteral("frames.log")); }
    QString soundPath() const { return m_dir.filePath(QStringLiteral("sounds.log")); }

    platform::SimClock clock{1'000'000};
    platform::SimPrompts prompts;

protected:
    // Sets the environment variable for the test; TearDown puts back what it was.
    void keep(const char* name, const QString& value)
    {
        m_saved.emplace_back(name, qgetenv(name));
        qputenv(name, QFile::encodeName(value));
    }

private:
    QTemporaryDir m_dir;
    std::vector<std::pair<const char*, QByteArray>> m_saved;
};

} // namespace arvella::testsupport
