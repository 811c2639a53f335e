// Whole scripts run through the engine host on the simulated platform: the trials run, each hands
// its row to the data element, and the data file beside the script holds the header and one row
// per trial with the values of the run; later runs append; an encrypted run is read back by the
// document reader; and data that cannot be delivered end in the backup save.

#include "engine/files/EncryptedDocument.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/native/devices/DeviceInput.h"
#include "engine/native/host/EngineHost.h"
#include "engine/script/Script.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/core/Platform.h"
#include "platform/core/SimClock.h"
#include "platform/prompts/Prompts.h"
#include "platform/prompts/SimPrompts.h"
#include "platform/system/SimSystemInfo.h"
#include "platform/system/SystemInfo.h"
#include "platform/web/SimWebTransport.h"
#include "platform/web/WebTransport.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <vector>

namespace arvella {
namespace {

// Filled by a plain function, since the engine takes its message sink as a function pointer and
// that can carry no fixture. SetUp empties it. A test that runs two scripts sees the messages of
// both, unless it clears the list in between.
std::vector<RuntimeMessage> g_received;

void receive(const RuntimeMessage& message)
{
    g_received.push_back(message);
}

// Two trials that show the item of a text in sequence and take the space bar.
const QString Trials = QStringLiteral(R"(
<text word>
/items = ("Alpha", "Beta")
/select = sequence
</text>
<trial first>
/stimulustimes = [0 = word]
/validresponse = (" ")
/correctresponse = (" ")
/timeout = 2000
</trial>
<trial second>
/stimulustimes = [0 = word]
/validresponse = (" ")
/correctresponse = (" ")
/pretrialpause = 50
/timeout = 2000
</trial>
)");

// Thirteen columns, in the order of Header below and of the patterns the tests hand to expectRow;
// a change here needs the same change in both. The three stimulus columns are named without an
// index and come back in the header with a 1 appended, as in stimulusitem1.
const QString Columns = QStringLiteral(
    "/columns = [subject, group, blocknum, trialnum, trialcode, pretrialpause, correct, latency, stimulusitem, "
    "stimulusnumber, stimulusonset, memory, build]\n");

const QString Header = QStringLiteral(
    "subject\tgroup\tblocknum\ttrialnum\ttrialcode\tpretrialpause\tcorrect\tlatency\tstimulusitem1\t"
    "stimulusnumber1\tstimulusonset1\tmemory\tbuild");

class DataScriptRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::widgetApplication();
        ASSERT_TRUE(m_dir.isValid());
        // An unset variable gives a null array and an empty one a non-null array. TearDown needs
        // that difference to unset the first and put back the second.
        m_savedDataHome = qgetenv("XDG_DATA_HOME");
        m_savedRuntimeDir = qgetenv("XDG_RUNTIME_DIR");
        QDir().mkpath(m_dir.filePath(QStringLiteral("home")));
        QDir().mkpath(m_dir.filePath(QStringLiteral("runtime")));
        QDir().mkpath(m_dir.filePath(QStringLiteral("desktop")));
        // Mode 0700: a runtime directory is expected to belong to its owner alone, and Qt
        // complains about wider permissions.
        QFile::setPermissions(m_dir.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Set before initializeEngine, so that whatever looks these folders up afterwards lands in
        // the temporary folder and not in the home of whoever runs the tests.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("home"))));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.filePath(QStringLiteral("runtime"))));
        platform::setPromptsForTesting(&m_prompts);
        platform::setClockForTesting(&m_clock);
        platform::setWebTransportForTesting(&m_web);
        // The simulated machine's desktop (the computer object keeps the process's system facts).
        platform::simSystemInfo().setDesktopFolder(m_dir.filePath(QStringLiteral("desktop")));
        // The first press is scheduled here, on the simulated clock; it fires only when a run
        // moves that clock on.
        answerWithSpaceBar();
        // Cleared before the engine starts, not after, so that a message sent during the start
        // still shows in receivedText.
        g_received.clear();
        ASSERT_TRUE(initializeEngine(QByteArray(), &receive, nullptr));
    }

    // The hooks hold addresses of members, so they are reset here while those members still exist.
    // The environment belongs to the process and would otherwise leak into the next test.
    void TearDown() override
    {
        platform::simSystemInfo().setDesktopFolder(QString());
        platform::setWebTransportForTesting(nullptr);
        platform::setClockForTesting(nullptr);
        platform::setPromptsForTesting(nullptr);
        if (m_savedDataHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", m_savedDataHome);
        if (m_savedRuntimeDir.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", m_savedRuntimeDir);
    }

    // The participant: every 100 ms of the run the space bar.
    void answerWithSpaceBar()
    {
        // Each callback schedules just its successor, counted from the moment it runs, so there is
        // one pending press at a time and the presses go on for as long as the clock moves.
        m_clock.schedule(m_clock.counts() + m_clock.frequency() / 10, [this] {
            // There may be no device input when the press falls due, for example before the run
            // has set one up. That press is lost, but the next one is scheduled all the same.
            if (DeviceInput* input = DeviceInput::current())
                input->simulateKey(57);
            answerWithSpaceBar();
        });
    }

    // Writes the script to exp.arx and runs it from there, with the group fixed at 4, the second
    // cell the rows expect. A second call rewrites the script but leaves the data file beside it,
    // which is how the appending of later runs is tested.
    bool run(const QString& text, const QString& mode, const QString& subject = QStringLiteral("17"))
    {
        const QString path = m_dir.filePath(QStringLiteral("exp.arx"));
        QFile file(path);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and this
        // function returns a bool.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
        file.close();
        return runScript(path, text, QString(), QStringLiteral("4"), subject, mode, QString(), QString());
    }

    // Splits a data file into its lines and checks that the last one is ended too. The final line
    // end is cut first, or the split would add an empty line: "a\r\nb\r\n" gives two lines, not
    // three. An empty file fails the check and comes back as one empty line.
    static QStringList linesOf(const QByteArray& bytes)
    {
        QString text = QString::fromUtf8(bytes);
        EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
        text.chop(2);
        return text.split(QStringLiteral("\r\n"));
    }

    // A file that is missing or cannot be opened reads as empty, so an empty result also serves as
    // proof that nothing was written.
    QByteArray read(const QString& name) const
    {
        QFile file(m_dir.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static QStringList received(RuntimeMessageKind kind)
    {
        QStringList texts;
        for (const RuntimeMessage& message : g_received) {
            if (message.kind() == kind)
                texts << message.text();
        }
        return texts;
    }

    // What the host received, for failure output.
    static std::string receivedText()
    {
        QString text;
        for (const RuntimeMessage& message : g_received)
            text += message.kindName() + QStringLiteral(": ") + message.text() + QLatin1Char('\n');
        return text.toStdString();
    }

    // Compares a row cell by cell with regular expressions, so plain values must be free of
    // special characters. The ASSERT on the cell count leaves only this helper, not the calling
    // test; it keeps the loop from reading past the shorter list.
    static void expectRow(const QString& line, const QStringList& patterns)
    {
        const QStringList cells = line.split(u'\t');
        ASSERT_EQ(cells.size(), patterns.size()) << line.toStdString();
        for (qsizetype i = 0; i < cells.size(); ++i) {
            // Anchored, so the whole cell has to match: unanchored, the pattern "1" would accept a
            // cell "17".
            const QRegularExpression pattern(QRegularExpression::anchoredPattern(patterns.at(i)));
            EXPECT_TRUE(pattern.match(cells.at(i)).hasMatch())
                << "cell " << i << " '" << cells.at(i).toStdString() << "' is not " << patterns.at(i).toStdString();
        }
    }

    QTemporaryDir m_dir;
    platform::SimClock m_clock{1'000'000};
    platform::SimPrompts m_prompts;
    platform::SimWebTransport m_web;
    QByteArray m_savedDataHome;
    QByteArray m_savedRuntimeDir;
};

// The second run uses another mode and another subject, and still adds to the same file. Its rows
// start again at trial 1 with "Alpha", so neither the trial count nor the sequence of items
// carries over from the run before.
TEST_F(DataScriptRunTest, EachRunAppendsItsRowsUnderOneHeader)
{
    const QString script = Trials + QStringLiteral("<data>\n") + Columns + QStringLiteral("</data>\n");
    ASSERT_TRUE(run(script, QStringLiteral("human"))) << receivedText();
    ASSERT_TRUE(run(script, QStringLiteral("fast"), QStringLiteral("18"))) << receivedText();

    const QStringList lines = linesOf(read(QStringLiteral("exp.ardat")));
    // One header and two runs of two trials: 1 + 2 * 2 = 5. Fatal, as the lines are indexed below.
    ASSERT_EQ(lines.size(), 5) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.at(0), Header);
    // The participant answers with the space bar, the correct response.
    const QString answered = QStringLiteral("1");
    const QString build = QStringLiteral("\\d+\\.\\d+\\.\\d+\\.\\d+");
    const QString memory = QStringLiteral("\\d{1,3}");
    // Latency, onset, memory and build differ from run to run, so only their form is checked; \d+
    // still refuses an empty cell, a sign or a fraction. The pause is 0 where the trial sets none
    // and 50 in the second trial.
    expectRow(lines.at(1), {"17", "4", "1", "1", "first", "0", answered, "\\d+", "Alpha", "1", "\\d+", memory, build});
    expectRow(lines.at(2), {"17", "4", "1", "2", "second", "50", answered, "\\d+", "Beta", "2", "\\d+", memory, build});
    expectRow(lines.at(3), {"18", "4", "1", "1", "first", "0", answered, "\\d+", "Alpha", "1", "\\d+", memory, build});
    expectRow(lines.at(4), {"18", "4", "1", "2", "second", "50", answered, "\\d+", "Beta", "2", "\\d+", memory, build});
    // Two messages for four rows: the host hears of data once per run, not once per row.
    EXPECT_EQ(received(RuntimeMessageKind::Data).size(), 2);
}

// A column that names nothing does not stop the run: every row leaves its cell empty and says so.
// Only an indexed column ("name.2") must name a property when the script is built.
TEST_F(DataScriptRunTest, AColumnThatNamesNothingIsReportedInEachRowItLeavesEmpty)
{
    ASSERT_TRUE(run(Trials + QStringLiteral("<data>\n/columns = [trialcode, foo, correct]\n</data>\n"),
                    QStringLiteral("human")))
        << receivedText();
    // Compared as a whole: the header keeps the name foo, and each row has two tabs in succession
    // where its value would be, so the cells after it stay under their own headings.
    EXPECT_EQ(read(QStringLiteral("exp.ardat")).toStdString(), "trialcode\tfoo\tcorrect\r\nfirst\t\t1\r\nsecond\t\t1\r\n");
    QStringList warnings;
    // Collected by hand because received returns the text alone, and here the element and
    // attribute that the warning points to matter as well.
    for (const RuntimeMessage& message : g_received) {
        if (message.kind() == RuntimeMessageKind::ScriptWarning)
            warnings << message.element() + u' ' + message.attribute() + QStringLiteral(": ") + message.text();
    }
    EXPECT_EQ(warnings.join(u'\n').toStdString(), "data columns: Invalid expression 'foo'\n"
                                                   "data columns: Invalid expression 'foo'");

    // Messages and data file of the first run go, or its warnings and rows would be taken for
    // those of the refused script below.
    g_received.clear();
    QFile::remove(m_dir.filePath(QStringLiteral("exp.ardat")));
    EXPECT_FALSE(run(Trials + QStringLiteral("<data>\n/columns = [trialcode, values.nothing.2]\n</data>\n"),
                     QStringLiteral("human")));
    // The whole list is compared, so the bad column must give exactly one error.
    EXPECT_EQ(received(RuntimeMessageKind::ScriptError),
              QStringList{QStringLiteral("'values.nothing.2' is not a valid setting.")})
        << receivedText();
    EXPECT_TRUE(read(QStringLiteral("exp.ardat")).isEmpty()) << "the run never started";
}

TEST_F(DataScriptRunTest, AnEncryptedRunIsReadByTheDocumentReader)
{
    ASSERT_TRUE(run(Trials + QStringLiteral("<data>\n/encrypt = true\n") + Columns + QStringLiteral("</data>\n"),
                    QStringLiteral("fast")))
        << receivedText();
    // The file name carries the subject and the time of the run, so it is found by pattern;
    // exactly one match shows that the run kept to a single file.
    const QStringList files = QDir(m_dir.path()).entryList({QStringLiteral("exp_17_*.ardatc")}, QDir::Files);
    ASSERT_EQ(files.size(), 1) << QDir(m_dir.path()).entryList().join(u' ').toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^exp_17_\\d{4}-\\d\\d-\\d\\d-\\d\\d-\\d\\d-\\d\\d-\\d{3}\\.ardatc$"))
                    .match(files.at(0))
                    .hasMatch());

    QByteArray document;
    ASSERT_EQ(EncryptedDocument::decrypt(read(files.at(0)), QString(), PasswordEncoding::Latin1, document),
              EncryptedDocument::Status::Ok);
    const QStringList lines = linesOf(document);
    // The header and two rows, the same lines a plain data file holds after one run.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.at(0), Header);
    // The last row is checked up to its trial code: subject, group, block, trial number and name.
    EXPECT_TRUE(lines.at(2).startsWith(QStringLiteral("17\t4\t1\t2\tsecond\t")));
}

TEST_F(DataScriptRunTest, ARefusedUploadIsSavedWhereTheParticipantChooses)
{
    // The simulated web service knows no such address and refuses the upload: 404.
    const QString script = Trials + QStringLiteral("<data>\n/file = \"https://data.example.org/in.ashx\"\n") + Columns +
                           QStringLiteral("</data>\n");
    const QString chosen = m_dir.filePath(QStringLiteral("chosen.ardat"));
    // Queued before the run, since the question is asked while run is still working and has to
    // find its answer waiting.
    m_prompts.queueSaveFileAnswer(platform::SaveFileAnswer{platform::SaveFileAnswer::Outcome::Chosen, chosen, 0});
    // The refused upload is an error of the run, though the backup save keeps its rows.
    EXPECT_FALSE(run(script, QStringLiteral("human"))) << receivedText();

    const QList<platform::AskedSaveFile> asked = m_prompts.askedSaveFiles();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.at(0).question.title, QStringLiteral("Save Data File"));
    // Start and end are checked separately, which leaves open what stands between them;
    // "exp.ardat" itself would pass both.
    EXPECT_TRUE(asked.at(0).question.fileName.startsWith(QStringLiteral("exp.")));
    EXPECT_TRUE(asked.at(0).question.fileName.endsWith(QStringLiteral(".ardat")));
    const QStringList lines = linesOf(read(QStringLiteral("chosen.ardat")));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.at(0), Header);
    // contains compares whole messages, so the space after the full stop belongs to the expected
    // text.
    EXPECT_TRUE(received(RuntimeMessageKind::Message).contains(QStringLiteral("Backup save to %1 succeeded. ").arg(chosen)));

    // A simulated run saves on the desktop without asking (the simulated machine's).
    if (platform::selectedBackend() != platform::Backend::Sim)
        GTEST_SKIP() << "the desktop is the simulated machine's";
    // Reached only on the simulated backend. Elsewhere the test ends as skipped, after the checks
    // above have been made.
    EXPECT_FALSE(run(script, QStringLiteral("fast"))) << receivedText();
    // Still the one question from the first run, so this run asked nothing.
    EXPECT_EQ(m_prompts.askedSaveFiles().size(), 1);
    const QStringList saved = QDir(m_dir.filePath(QStringLiteral("desktop"))).entryList(QDir::Files);
    // The name is left open and taken from the listing. Exactly one file has to be there, because
    // its lines are counted next.
    ASSERT_EQ(saved.size(), 1);
    QFile desktopFile(QDir(m_dir.filePath(QStringLiteral("desktop"))).filePath(saved.at(0)));
    ASSERT_TRUE(desktopFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(linesOf(desktopFile.readAll()).size(), 3);
}

} // namespace
} // namespace arvella
