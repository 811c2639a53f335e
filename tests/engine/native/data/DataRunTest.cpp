// Whole runs through the run manager: the data element is opened before the trials, takes each
// trial's row as the trial hands it over, and is stored when the run ends, on every way out; the
// property dump follows when it is asked for.

#include "engine/data/DataManager.h"
#include "engine/data/DataServices.h"
#include "engine/flow/Trial.h"
#include "engine/host/RunContext.h"
#include "engine/native/host/Manager.h"
#include "engine/script/Script.h"
#include "platform/prompts/Prompts.h"
#include "platform/prompts/SimPrompts.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace arvella {
namespace {

// The callback below is a free function without a fixture to write to, so messages gather here.
// SetUp empties the list, or one test would count the messages of another.
std::vector<RuntimeMessage> g_messages;

void keepMessage(const RuntimeMessage& message)
{
    g_messages.push_back(message);
}

// Drops whatever would be logged; the tests look only at what reaches the notify callback.
class NullLog final : public MessageLog
{
public:
    void logMessage(const RuntimeMessage&) override {}
};

// A trial whose run gives it a response and hands it to the data element, as a trial does when
// it ends; it can be told to fail after that.
class RecordingTrial final : public Trial
{
public:
    RecordingTrial(const QString& name, qint64 latency) : Trial(name, QString()), m_latency(latency) {}

    // The response is made of the numbers the run passes in, so a row shows its own place: trial 2
    // of block 1 writes "1.2". The result has to be set before the trial is recorded, because the
    // row is taken from it.
    bool run(qint32 blockNumber, qint32 trialNumber) override
    {
        setResult(true, m_latency, true, QStringLiteral("%1.%2").arg(blockNumber).arg(trialNumber));
        if (DataServices* data = DataServices::of(Script::current()->dataElement()))
            data->recordTrial(*this);
        // Comes after the recording, so a trial told to fail still leaves its row.
        return !fail;
    }

    bool fail = false;

private:
    qint64 m_latency;
};

class DataRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::widgetApplication();
        ASSERT_TRUE(m_dir.isValid());
        m_savedRuntimeDir = qgetenv("XDG_RUNTIME_DIR");
        // Keeps whatever the run puts in the runtime directory inside the test's own folder.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
        platform::setPromptsForTesting(&m_prompts);
        m_context.setNotifyCallback(&keepMessage);
        m_context.setMessageLog(&m_log);
        g_messages.clear();
        m_manager = std::make_unique<Manager>(m_context);
        std::unique_ptr<Script> script = Script::create(&m_context);
        ASSERT_NE(script, nullptr);
        // Taken before the script is moved into the manager, which owns it from then on; the
        // pointer is good only until TearDown resets the manager.
        m_script = script.get();
        m_manager->adoptScript(std::move(script));
    }

    void TearDown() override
    {
        // Goes first, while the context it was built on and the simulated prompts are still in
        // place.
        m_manager.reset();
        // Cleared here rather than in the test that sets it, so a failed ASSERT there cannot leave
        // it on for later tests.
        qunsetenv("ARDIAGNOSTICS");
        platform::setPromptsForTesting(nullptr);
        if (m_savedRuntimeDir.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", m_savedRuntimeDir);
    }

    RecordingTrial* trial(const char* name, qint64 latency)
    {
        return m_script->createElement<RecordingTrial>(QString::fromLatin1(name), latency);
    }

    // The "2" and "41" come back as the group and subject of each row, and the script's path
    // decides where the output goes: run.arx gives run.ardat beside it. A failed load and a failed
    // run both return false.
    bool loadAndRun(const QString& text)
    {
        const QString path = m_dir.filePath(QStringLiteral("run.arx"));
        if (!m_manager->load(path, text, QStringLiteral("2"), QStringLiteral("41")))
            return false;
        return m_manager->run();
    }

    QStringList dataLines() const
    {
        QFile file(m_dir.filePath(QStringLiteral("run.ardat")));
        if (!file.open(QIODevice::ReadOnly))
            return {QStringLiteral("<no file>")};
        QString text = QString::fromUtf8(file.readAll());
        EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
        // Without the last line end the split gives no empty entry at the end, so a header and two
        // rows count as 3 lines.
        text.chop(2);
        return text.split(QStringLiteral("\r\n"));
    }

    QStringList sent(RuntimeMessageKind kind) const
    {
        QStringList texts;
        for (const RuntimeMessage& message : g_messages) {
            if (message.kind() == kind)
                texts << message.text();
        }
        return texts;
    }

    QTemporaryDir m_dir;
    // Null when the variable was not set, which TearDown tells apart from one set to nothing.
    QByteArray m_savedRuntimeDir;
    platform::SimPrompts m_prompts;
    NullLog m_log;
    RunContext m_context;
    std::unique_ptr<Manager> m_manager;
    Script* m_script = nullptr;
};

const QString Columns = QStringLiteral("<data>\n/columns = [group, subject, trialcode, trialnum, response, latency, memory]\n</data>\n");

TEST_F(DataRunTest, ARunWritesARowPerTrialAndStoresTheFileAtItsEnd)
{
    // Created in the opposite order to the one expected in the file, so creation order cannot pass
    // for name order.
    trial("b", 200);
    trial("a", 100);
    ASSERT_TRUE(loadAndRun(Columns));

    const QStringList written = dataLines();
    ASSERT_EQ(written.size(), 3);
    EXPECT_EQ(written.at(0), QStringLiteral("group\tsubject\ttrialcode\ttrialnum\tresponse\tlatency\tmemory"));
    // The trials run in name order, numbered by the run.
    const QRegularExpression first(QStringLiteral("^2\t41\ta\t\\d+\t1\\.1\t100\t\\d{1,3}$"));
    const QRegularExpression second(QStringLiteral("^2\t41\tb\t\\d+\t1\\.2\t200\t\\d{1,3}$"));
    EXPECT_TRUE(first.match(written.at(1)).hasMatch()) << written.at(1).toStdString();
    EXPECT_TRUE(second.match(written.at(2)).hasMatch()) << written.at(2).toStdString();
    // The message carries the path of the stored file, not its rows.
    EXPECT_EQ(sent(RuntimeMessageKind::Data), QStringList({m_dir.filePath(QStringLiteral("run.ardat"))}));
    EXPECT_FALSE(m_script->recordingInProgress());
}

TEST_F(DataRunTest, ARunThatFailsStillStoresItsRows)
{
    trial("a", 100);
    // This trial records its row and then fails, so c never runs: the file has the header, a and
    // b, which makes 3 lines.
    trial("b", 200)->fail = true;
    trial("c", 300);
    EXPECT_FALSE(loadAndRun(Columns));

    const QStringList written = dataLines();
    ASSERT_EQ(written.size(), 3) << written.join(u'\n').toStdString();
    EXPECT_TRUE(written.at(1).contains(QStringLiteral("\ta\t")));
    EXPECT_TRUE(written.at(2).contains(QStringLiteral("\tb\t")));
    // Storing on the way out of a failed run must happen once, not again when the run is wound up.
    EXPECT_EQ(sent(RuntimeMessageKind::Data).size(), 1);
}

TEST_F(DataRunTest, ARunWithoutDataElementWritesTheDefaultColumnsBesideTheScript)
{
    trial("a", 100);
    // The script needs some content but has no data element, so the columns are the built-in ones.
    ASSERT_TRUE(loadAndRun(QStringLiteral("<text greeting>\n/items = (\"Hi\")\n</text>\n")));
    const QStringList written = dataLines();
    ASSERT_EQ(written.size(), 2);
    EXPECT_TRUE(written.at(0).startsWith(QStringLiteral("date\ttime\tgroup\tsubject\tbuild\t")));
    // Compares the counts instead of naming a number, so the check holds when default columns are
    // added.
    EXPECT_EQ(written.at(0).split(u'\t').size(), written.at(1).split(u'\t').size());
}

TEST_F(DataRunTest, ThePropertyDumpFollowsTheRunWhenAskedFor)
{
    trial("a", 100);
    // Has to be set before the run, which decides whether the dump is written.
    qputenv("ARDIAGNOSTICS", "1");
    ASSERT_TRUE(loadAndRun(Columns));
    QFile dump(m_dir.filePath(QStringLiteral("run_properties.txt")));
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(dump.readAll());
    // Lines of the dump end in a bare line feed, unlike the data file's carriage return and line
    // feed.
    EXPECT_TRUE(text.startsWith(QStringLiteral("parenttype\tparentname\tname\tvalue\tindex\tid\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\trecorddata\t1\t")));
}

} // namespace
} // namespace arvella
