#pragma once

// The base of the data tests: a script built from a text in a private folder, whose data element
// writes through the simulated disk and sends through the simulated web on a virtual clock, whose
// backup save records what it is handed, and whose messages are captured. Trials are given their results with Trial's setters and handed to the
// data element as the trial run does after a trial ends.

#include "engine/data/DataManager.h"
#include "engine/files/Path.h"
#include "engine/flow/Trial.h"
#include "engine/host/RunContext.h"
#include "engine/script/Script.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/core/SimClock.h"
#include "platform/files/FileSystem.h"
#include "platform/files/SimFileSystem.h"
#include "platform/web/SimWebTransport.h"
#include "platform/web/WebTransport.h"
#include "tests/support/MessageCapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace arvella::testing {

// A backup save that keeps what it was given and answers as the test says.
struct RecordingBackupSave
{
    struct Call
    {
        QString text;
        QString fileName;
        bool encrypted = false;
        QString key;
    };

    RunContext::BackupSaveHandler handler()
    {
        return [this](const QString& text, const QString& fileName, bool encrypted, const QString& key) {
            calls.push_back({text, fileName, encrypted, key});
            return saves;
        };
    }

    std::vector<Call> calls;
    bool saves = true;
};

class DataScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        g_sent.clear();
        context.setBackupSaveHandler(backups.handler());
        platform::setFileSystemForTesting(&disk);
        platform::setWebTransportForTesting(&web);
        platform::setClockForTesting(&clock);
        m_identity = webIdentity();
    }

    void TearDown() override
    {
        script.reset();
        platform::setClockForTesting(nullptr);
        platform::setWebTransportForTesting(nullptr);
        platform::setFileSystemForTesting(nullptr);
        setWebIdentity(m_identity);
    }

    // Builds the text as the script "exp.arx" (or name) of the folder for the participant; a
    // script built before is destroyed first (which stores what its data element kept).
    // A failed build names the messages of its errors.
    ::testing::AssertionResult build(const QString& text, const QString& name = QStringLiteral("exp.arx"),
                                     const QString& subject = QStringLiteral("7"),
                                     const QString& group = QStringLiteral("3"))
    {
        script.reset();
        script = Script::create(&context);
        if (!script)
            return ::testing::AssertionFailure() << "no script";
        script->setSubjectId(subject);
        script->setGroupId(group);
        const std::size_t before = g_sent.size();
        if (script->buildScript(path(name), text))
            return ::testing::AssertionSuccess();
        ::testing::AssertionResult failure = ::testing::AssertionFailure();
        for (std::size_t i = before; i < g_sent.size(); ++i) {
            const RuntimeMessage& message = g_sent[i];
            if (message.kind() == RuntimeMessageKind::ScriptError || message.kind() == RuntimeMessageKind::ExecutionError)
                failure << message.element().toStdString() << " /" << message.attribute().toStdString() << ": "
                        << message.text().toStdString() << "\n";
        }
        return failure;
    }

    QString path(const QString& name) const { return QDir(folder.path()).filePath(name); }

    DataManager* data() const { return dynamic_cast<DataManager*>(script->dataElement()); }

    Trial* trial(const QString& name) const
    {
        return dynamic_cast<Trial*>(script->findElement(ElementFamily::Trials, name));
    }

    // The trial's results, then its row, as the trial run hands it over.
    void record(const QString& name, bool correct, qint64 latency, const QString& response, bool inWindow = true)
    {
        Trial* found = trial(name);
        ASSERT_NE(found, nullptr) << name.toStdString();
        found->setResult(correct, latency, inWindow, response);
        data()->recordTrial(*found);
    }

    static QByteArray readBytes(const QString& file)
    {
        QFile input(file);
        return input.open(QIODevice::ReadOnly) ? input.readAll() : QByteArray();
    }

    // The file's lines, each without its "\r\n"; the file must end with one.
    static QStringList lines(const QString& file)
    {
        QString text = QString::fromUtf8(readBytes(file));
        EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n"))) << file.toStdString();
        text.chop(2);
        return text.isEmpty() ? QStringList() : text.split(QStringLiteral("\r\n"));
    }

    // The files of the folder (not the script), sorted.
    QStringList files(const QString& subfolder = QString()) const
    {
        QDir dir(subfolder.isEmpty() ? folder.path() : path(subfolder));
        QStringList names = dir.entryList(QDir::Files, QDir::Name);
        names.removeAll(QStringLiteral("exp.arx"));
        return names;
    }

    // The texts of the messages of the kind sent so far.
    static QStringList sent(RuntimeMessageKind kind)
    {
        QStringList texts;
        for (const RuntimeMessage& message : g_sent) {
            if (message.kind() == kind)
                texts << message.text();
        }
        return texts;
    }

    // Whether each cell matches its pattern (a whole-cell regular expression).
    static void expectCells(const QString& line, const QStringList& patterns, const QString& separator = QStringLiteral("\t"))
    {
        const QStringList cells = line.split(separator);
        ASSERT_EQ(cells.size(), patterns.size()) << line.toStdString();
        for (qsizetype i = 0; i < cells.size(); ++i) {
            const QRegularExpression pattern(QRegularExpression::anchoredPattern(patterns.at(i)));
            EXPECT_TRUE(pattern.match(cells.at(i)).hasMatch())
                << "cell " << i << " '" << cells.at(i).toStdString() << "' is not " << patterns.at(i).toStdString();
        }
    }

    QTemporaryDir folder;
    CapturingContext context;
    RecordingBackupSave backups;
    platform::SimFileSystem disk;
    platform::SimWebTransport web;
    platform::SimClock clock{1'000'000};
    std::unique_ptr<Script> script;

private:
    WebIdentity m_identity;
};

} // namespace arvella::testing
