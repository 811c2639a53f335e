// The data element as a script uses it: the columns and their header line, the cells of a trial's
// row, the settings that name and shape the data file, and what reaches the disk across runs.

#include "engine/data/DataFileBase.h"
#include "engine/data/DataManager.h"
#include "engine/expressions/ExpressionValue.h"
#include "engine/files/EncryptedDocument.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Property.h"
#include "platform/web/GzipInflater.h"
#include "tests/support/DataScriptTest.h"
#include "tests/support/DisplayTestSupport.h"

#include <QDateTime>

namespace arvella::testing {
namespace {

// Two text stimuli and two trials: t1 shows a then b, t2 shows a; so the default columns hold
// two groups of stimulus columns.
const QString TwoTrials = QStringLiteral(R"(
<text a>
/items = ("A1", "A2")
/position = (25%, 40%)
</text>
<text b>
/items = ("B1")
</text>
<trial t1>
/stimulusframes = [1 = a; 2 = b]
/validresponse = ("a")
</trial>
<trial t2>
/stimulusframes = [1 = a]
/validresponse = ("a")
/trialcode = "second"
/trialdata = [a, "note"]
</trial>
)");

// The first 19 columns don't depend on the stimuli. After them come five columns per stimulus,
// numbered 1 and 2 because t1, the trial with the most stimuli, shows two. That makes 29 cells in
// every row, also for t2 with its single stimulus.
const QString DefaultHeader = QStringLiteral(
    "date\ttime\tgroup\tsubject\tbuild\tblocknum\ttrialnum\tblockcode\ttrialcode\tpretrialpause\t"
    "posttrialpause\twindowcenter\ttrialduration\ttrialtimeout\tblocktimeout\tresponse\tcorrect\tlatency\t"
    "inwindow\tstimulusnumber1\tstimulusitem1\tstimulusvpos1\tstimulushpos1\tstimulusonset1\t"
    "stimulusnumber2\tstimulusitem2\tstimulusvpos2\tstimulushpos2\tstimulusonset2");

// Cells that change with the run or the build are matched by a pattern instead of a fixed text.
const QString DatePattern = QStringLiteral("\\d{6}");
const QString TimePattern = QStringLiteral("\\d\\d:\\d\\d:\\d\\d");
const QString BuildPattern = QStringLiteral("\\d+\\.\\d+\\.\\d+\\.\\d+");
const QString MemoryPattern = QStringLiteral("\\d{1,3}");

// The per-run name "base_subject_start.extension" of the current script's files.
QString perRunName(const QString& base, const QString& subject, const QString& extension)
{
    // Reads the start time of the current script, so it must be called after build() and before
    // the next build replaces that script.
    const QString start = Script::current()->startDateTime().toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss-zzz"));
    // The four texts are filled in by one arg() call, so a percent sign in a subject is not taken
    // for a place marker.
    return QStringLiteral("%1_%2_%3.%4").arg(base, subject, start, extension);
}

using DataManagerTest = DataScriptTest;

// A display whose screen writes are only noted.
class ScreenFileDisplay final : public StubDisplay
{
public:
    using StubDisplay::StubDisplay;
    // Answers true so that the capture counts as done, although no image is written.
    bool writeScreenFile(const QString& path) override
    {
        written << path;
        return true;
    }
    QStringList written;
};

TEST_F(DataManagerTest, DefaultColumnsWriteTheHeaderAndTheTrialsValues)
{
    ASSERT_TRUE(build(TwoTrials));
    ASSERT_TRUE(data()->open());
    // The arguments come back in the row: true as correct, 523 as latency and 57 as response. The
    // last argument is inwindow: left out it gives 1, and the false given for t2 gives 0.
    record(QStringLiteral("t1"), true, 523, QStringLiteral("57"));
    record(QStringLiteral("t2"), false, 1200, QStringLiteral("30"), false);
    ASSERT_TRUE(data()->close());

    const QStringList written = lines(path(QStringLiteral("exp.ardat")));
    ASSERT_EQ(written.size(), 3);
    EXPECT_EQ(written.at(0), DefaultHeader);
    // The stimuli of t1 are a (its first item while none was selected, at its position) and b;
    // neither was shown in a run, so they have no onset.
    expectCells(written.at(1), {DatePattern, TimePattern, "3", "7", BuildPattern, "0", "0", "", "t1", "0", "0",
                                "0", "0", "0", "0", "57", "1", "523", "1", "0", "A1", "40pct", "25pct", "-1", "0",
                                "B1", "\\S+", "\\S+", "-1"});
    // t2 shows a alone: the second group is "0".
    expectCells(written.at(2), {DatePattern, TimePattern, "3", "7", BuildPattern, "0", "0", "", "second", "0", "0",
                                "0", "0", "0", "0", "30", "0", "1200", "0", "0", "A1", "40pct", "25pct", "-1", "0",
                                "0", "0", "0", "0"});
    // Writing the rows and closing must not leave the script marked as recording.
    EXPECT_FALSE(script->recordingInProgress());
}

TEST_F(DataManagerTest, ColumnsReadScriptValuesAndTakeListEntriesInOrder)
{
    // The list mixes plain column names, a quoted and an unquoted property, and repeated names.
    // The stimulus columns share one counter, so they become stimulusitem1, stimulus2 and
    // stimulusitem3, and the trialdata columns count on their own. A repeated latency gets no
    // number and gives the same value twice. The word string has nothing to read and is written as
    // itself.
    ASSERT_TRUE(build(TwoTrials + QStringLiteral(R"(
<values>
/score = 12
</values>
<block b1>
/trials = [1 = t2]
</block>
<data>
/columns = [subject, "values.score", trial.t1.latency, string, latency, latency, blockcode, memory, build,
            stimulusitem, stimulus, stimulusitem, trialdata, trialdata, trialdata, date, time]
</data>
)")));
    // No open() comes first: recording the first row opens the file.
    record(QStringLiteral("t1"), true, 640, QStringLiteral("x"));
    ExpressionValue score;
    // Changed between the two rows to show that a property column is read when its row is
    // recorded: the first row holds 12, the second 13. In the same way trial.t1.latency still
    // gives 640 in the row of t2.
    score.setInt(13);
    ASSERT_NE(script->findProperty(QStringLiteral("values.score"), nullptr), nullptr);
    script->findProperty(QStringLiteral("values.score"), nullptr)->setValue(score);
    record(QStringLiteral("t2"), true, 77, QStringLiteral("y"));
    ASSERT_TRUE(data()->close());

    const QStringList written = lines(path(QStringLiteral("exp.ardat")));
    ASSERT_EQ(written.size(), 3);
    EXPECT_EQ(written.at(0), QStringLiteral("subject\tvalues.score\ttrial.t1.latency\tstring\tlatency\tlatency\t"
                                            "blockcode\tmemory\tbuild\tstimulusitem1\tstimulus2\tstimulusitem3\t"
                                            "trialdata1\ttrialdata2\ttrialdata3\tdate\ttime"));
    // t1: a, b and then nothing; no trial data.
    expectCells(written.at(1), {"7", "12", "640", "string", "640", "640", "", MemoryPattern, BuildPattern, "A1", "B1",
                                "0", "0", "0", "0", DatePattern, TimePattern});
    // t2 in block b1: its trial data name the stimulus a (its item number) and a text.
    expectCells(written.at(2), {"7", "13", "640", "string", "77", "77", "b1", MemoryPattern, BuildPattern, "A1", "0",
                                "0", "0", "note", "0", DatePattern, TimePattern});
}

TEST_F(DataManagerTest, UnknownColumnsAreReportedAtTheBuildAndWhileRecording)
{
    // Only an indexed column ("name.2") must name a property when the script is built.
    EXPECT_FALSE(build(TwoTrials + QStringLiteral("<data>\n/columns = [latency, bogus, values.nothing.2, "
                                                  "values.nothing.x]\n</data>\n")));
    // The attribute name is put before each text, so the comparison also shows which setting the
    // message is about.
    QStringList problems;
    for (const RuntimeMessage& message : data()->collectedMessages())
        problems << message.attribute() + QStringLiteral(": ") + message.text();
    // Of the three doubtful names only the one ending in a number is refused. "values.nothing.x"
    // ends in a letter and passes the build just as bogus does.
    EXPECT_EQ(problems, QStringList({QStringLiteral("columns: 'values.nothing.2' is not a valid setting.")}));

    // A block's property passes the build, and so does a name of nothing; a trial without a
    // block has no block property to give, so those cells are empty and a warning says why, in
    // every row.
    ASSERT_TRUE(build(TwoTrials + QStringLiteral("<data>\n/columns = [latency, totalcount, bogus, correct]\n</data>\n")));
    // Drops what the build sent, so that the list below holds only the warnings of the two
    // recorded rows.
    g_sent.clear();
    record(QStringLiteral("t1"), true, 5, QStringLiteral("r"));
    record(QStringLiteral("t1"), false, 6, QStringLiteral("r"));
    ASSERT_TRUE(data()->close());
    // Two unusable columns in two rows make four warnings, in column order within each row.
    EXPECT_EQ(sent(RuntimeMessageKind::ScriptWarning),
              QStringList({QStringLiteral("Invalid expression 'totalcount'"), QStringLiteral("Invalid expression 'bogus'"),
                           QStringLiteral("Invalid expression 'totalcount'"), QStringLiteral("Invalid expression 'bogus'")}));
    // Empty cells keep their tabs, so the value of correct still stands under its own heading.
    EXPECT_EQ(lines(path(QStringLiteral("exp.ardat"))),
              QStringList({QStringLiteral("latency\ttotalcount\tbogus\tcorrect"), QStringLiteral("5\t\t\t1"),
                           QStringLiteral("6\t\t\t0")}));
}

TEST_F(DataManagerTest, CellsStayOnOneLineWithTheirSeparator)
{
    struct Case
    {
        const char* format;
        QString separator;
        QString response;
        QString cell;
    };
    // A separator inside a response would shift the cells after it, and a line break would split
    // the row, so each becomes a blank. In the tab case the tab, "\r\n", "\n" and "\r" are
    // replaced once each, giving "a b c d e"; the pair "\r\n" counts as one break. In the free
    // format the separator is itself a blank, so the response passes unchanged.
    const Case cases[] = {
        {"comma", ",", "a,b", "a b"},
        {"tab", "\t", "a\tb\r\nc\nd\re", "a b c d e"},
        {"free", " ", "two words", "two words"},
        {"fixed", "\t", "x\ty", "x y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // The cases share one file name. A file left by the case before has another heading line,
        // and the run would move it aside instead of starting clean.
        QFile::remove(path(QStringLiteral("exp.ardat")));
        ASSERT_TRUE(build(TwoTrials + QStringLiteral("<data>\n/format = %1\n/columns = [response, latency]\n</data>\n")
                                          .arg(QLatin1String(c.format))));
        record(QStringLiteral("t1"), true, 9, c.response);
        ASSERT_TRUE(data()->close());
        EXPECT_EQ(lines(path(QStringLiteral("exp.ardat"))),
                  QStringList({QStringLiteral("response") + c.separator + QStringLiteral("latency"),
                               c.cell + c.separator + QStringLiteral("9")}));
    }
}

TEST_F(DataManagerTest, LabelsFalseWritesNoHeader)
{
    ASSERT_TRUE(build(TwoTrials + QStringLiteral("<data>\n/labels = false\n/columns = [trialcode]\n</data>\n")));
    record(QStringLiteral("t2"), true, 1, QString());
    ASSERT_TRUE(data()->close());
    // The cell holds the trial's /trialcode setting, "second", and not the element name t2. It is
    // the first line, as no heading stands above it.
    EXPECT_EQ(lines(path(QStringLiteral("exp.ardat"))), QStringList({QStringLiteral("second")}));
}

TEST_F(DataManagerTest, LaterRunsAppendUnderTheOneHeader)
{
    const QString script1 = TwoTrials + QStringLiteral("<data>\n/columns = [subject, trialcode]\n</data>\n");
    // The later run uses the same script name, so both runs write to exp.ardat; only the subject
    // differs.
    ASSERT_TRUE(build(script1, QStringLiteral("exp.arx"), QStringLiteral("1")));
    record(QStringLiteral("t1"), true, 1, QString());
    ASSERT_TRUE(data()->close());
    // The message ends with a blank after the path, and the comparison includes it.
    EXPECT_EQ(sent(RuntimeMessageKind::Text).filter(QStringLiteral("Data file:")).join(u'|').toStdString(),
              QStringLiteral("Data file: %1 ").arg(path(QStringLiteral("exp.ardat"))).toStdString());
    // The path is also sent once as a message of its own kind, without any wording around it.
    EXPECT_EQ(sent(RuntimeMessageKind::Data), QStringList({path(QStringLiteral("exp.ardat"))}));

    ASSERT_TRUE(build(script1, QStringLiteral("exp.arx"), QStringLiteral("2")));
    record(QStringLiteral("t1"), true, 1, QString());
    record(QStringLiteral("t2"), true, 1, QString());
    ASSERT_TRUE(data()->close());

    // The second run finds its own heading already in the file, so it adds only its two rows below
    // the row of subject 1.
    EXPECT_EQ(lines(path(QStringLiteral("exp.ardat"))),
              QStringList({QStringLiteral("subject\ttrialcode"), QStringLiteral("1\tt1"), QStringLiteral("2\tt1"),
                           QStringLiteral("2\tsecond")}));
    EXPECT_TRUE(sent(RuntimeMessageKind::ScriptWarning).isEmpty()) << "the sizes check out at every close";
}

TEST_F(DataManagerTest, ARunWithOtherColumnsMovesTheOldFileAsideAndStartsItsOwn)
{
    const QString file = path(QStringLiteral("exp.ardat"));
    ASSERT_TRUE(build(TwoTrials + QStringLiteral("<data>\n/columns = [subject, trialcode]\n</data>\n"),
                      QStringLiteral("exp.arx"), QStringLiteral("1")));
    record(QStringLiteral("t1"), true, 1, QString());
    ASSERT_TRUE(data()->close());
    // Taken before the second run, since the renamed file must match these bytes exactly.
    const QByteArray first = readBytes(file);

    // The script's columns changed between the runs.
    ASSERT_TRUE(build(TwoTrials + QStringLiteral("<data>\n/columns = [trialcode, latency, subject]\n</data>\n"),
                      QStringLiteral("exp.arx"), QStringLiteral("2")));
    // Leaves only the messages of the recording, so that the rename warning can be compared as the
    // whole list.
    g_sent.clear();
    record(QStringLiteral("t2"), true, 25, QString());
    ASSERT_TRUE(data()->close());

    // The name of the moved file carries the start time of the run that moved it, not of the run
    // that wrote it.
    const QString start = script->startDateTime().toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss-zzz"));
    const QString altered = path(QStringLiteral("exp_%1.altered.ardat").arg(start));
    EXPECT_EQ(readBytes(altered), first) << "the first run's file is kept whole under its new name";
    EXPECT_EQ(lines(altered), QStringList({QStringLiteral("subject\ttrialcode"), QStringLiteral("1\tt1")}));
    EXPECT_EQ(lines(file), QStringList({QStringLiteral("trialcode\tlatency\tsubject"), QStringLiteral("second\t25\t2")}));
    EXPECT_EQ(sent(RuntimeMessageKind::ScriptWarning),
              QStringList({QStringLiteral("Renamed invalid data file '%1' to '%2'.").arg(file, altered)}));
    EXPECT_TRUE(sent(RuntimeMessageKind::ExecutionError).isEmpty());

    // A third run with the second run's columns goes on in its file.
    ASSERT_TRUE(build(TwoTrials + QStringLiteral("<data>\n/columns = [trialcode, latency, subject]\n</data>\n"),
                      QStringLiteral("exp.arx"), QStringLiteral("3")));
    record(QStringLiteral("t1"), true, 30, QString());
    ASSERT_TRUE(data()->close());
    EXPECT_EQ(lines(file), QStringList({QStringLiteral("trialcode\tlatency\tsubject"), QStringLiteral("second\t25\t2"),
                                        QStringLiteral("t1\t30\t3")}));
    // Still one file from the second run: matching columns gave the third run no reason to move
    // anything.
    EXPECT_EQ(files().filter(QStringLiteral(".altered.")).size(), 1);
}

TEST_F(DataManagerTest, AnInvalidExistingFileIsMovedAsideAndANewOneStarted)
{
    struct Case
    {
        const char* name;
        QByteArray existing;
    };
    // The first file has the right heading but its last line has no line break, so a new row would
    // be glued onto "t". The others are too short to hold a heading line: a bare line break and a
    // single character.
    const Case cases[] = {
        {"a broken last line", "trialcode\r\nt1\r\nt"},
        {"two bytes", "\r\n"},
        {"one byte", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QStringLiteral("exp.ardat"));
        // Clears the folder between the cases, including the file that the previous case moved
        // aside.
        for (const QString& name : files())
            QFile::remove(path(name));
        {
            // The inner block closes the file at its end, so the bytes are on the disk before the
            // data element looks at it.
            QFile existing(file);
            ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
            existing.write(c.existing);
        }
        ASSERT_TRUE(build(TwoTrials + QStringLiteral("<data>\n/columns = [trialcode]\n</data>\n")));
        g_sent.clear();
        ASSERT_TRUE(data()->open());
        record(QStringLiteral("t2"), true, 1, QString());
        ASSERT_TRUE(data()->close());

        const QString start = script->startDateTime().toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss-zzz"));
        const QString altered = path(QStringLiteral("exp_%1.altered.ardat").arg(start));
        EXPECT_EQ(readBytes(altered), c.existing) << "the old file is kept whole under its new name";
        EXPECT_EQ(lines(file), QStringList({QStringLiteral("trialcode"), QStringLiteral("second")}));
        EXPECT_EQ(sent(RuntimeMessageKind::ScriptWarning),
                  QStringList({QStringLiteral("Renamed invalid data file '%1' to '%2'.").arg(file, altered)}))
            << "no size warning: the new file's sizes start at 0";
        QStringList dataPaths = sent(RuntimeMessageKind::Data);
        // Both paths are announced: the moved file still holds data, and the new one receives this
        // run's rows.
        EXPECT_TRUE(dataPaths.contains(altered));
        EXPECT_TRUE(dataPaths.contains(file));
    }
}

TEST_F(DataManagerTest, AFileThatCannotBeMovedAsideIsLeftAloneAndTheRowsGoToTheBackupSave)
{
    const QString file = path(QStringLiteral("exp.ardat"));
    {
        QFile existing(file);
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("half a li");
    }
    // Has to be in place before open(), because that is where the existing file is checked and the
    // rename tried.
    disk.failRenames(EACCES);
    ASSERT_TRUE(build(TwoTrials + QStringLiteral("<data>\n/columns = [trialcode, latency]\n</data>\n")));
    // Opening still answers true. The run can go on, and the rows are kept for the close instead
    // of being written to the refused file.
    ASSERT_TRUE(data()->open());
    record(QStringLiteral("t1"), true, 10, QString());
    record(QStringLiteral("t2"), true, 20, QString());
    const QStringList errors = sent(RuntimeMessageKind::ExecutionError);
    const QString start = script->startDateTime().toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss-zzz"));
    // The old file is named by its full path, but the new name stands without its folder.
    EXPECT_TRUE(errors.contains(QStringLiteral("Failed to rename invalid data file '%1' to 'exp_%2.altered.ardat'! "
                                               "Cowardly refusing to overwrite or append to the file!")
                                    .arg(file, start)))
        << errors.join(u'\n').toStdString();

    // Sets what the simulated backup save answers; close() passes this answer on.
    backups.saves = true;
    EXPECT_TRUE(data()->close()) << "the backup save stored the data";
    EXPECT_EQ(readBytes(file), "half a li");
    ASSERT_EQ(backups.calls.size(), 1u);
    // The backup gets a complete file of its own, with the heading line first, although nothing
    // was written to the existing file.
    EXPECT_EQ(backups.calls.at(0).text, QStringLiteral("trialcode\tlatency\r\nt1\t10\r\nsecond\t20\r\n"));
    EXPECT_EQ(backups.calls.at(0).fileName, QStringLiteral("exp.ardat"));
    EXPECT_FALSE(backups.calls.at(0).encrypted);
}

TEST_F(DataManagerTest, AFailedWriteKeepsEveryRowForTheBackupSave)
{
    // Both answers of the backup save are tried, because close() must report each of them as it
    // is.
    for (const bool saved : {true, false}) {
        SCOPED_TRACE(saved ? "saved" : "not saved");
        QFile::remove(path(QStringLiteral("exp.ardat")));
        backups.calls.clear();
        backups.saves = saved;
        ASSERT_TRUE(build(TwoTrials + QStringLiteral("<data>\n/columns = [trialcode, latency]\n</data>\n")));
        ASSERT_TRUE(data()->open());
        g_sent.clear();
        const QByteArray first = "trialcode\tlatency\r\nt1\t1\r\n";
        // The heading takes 19 bytes and the first row 6, so the limit is 25 plus 4. The second
        // row needs 10 bytes ("second", a tab, "2" and the line break) and cannot fit whole.
        disk.limitWrites(first.size() + 4);
        record(QStringLiteral("t1"), true, 1, QString());
        record(QStringLiteral("t2"), true, 2, QString());
        record(QStringLiteral("t1"), true, 3, QString());
        // Lifts the limit before the close. The backup save must then follow from the earlier
        // failure and not from a new one.
        disk.reset();

        const QStringList errors = sent(RuntimeMessageKind::ExecutionError);
        // The failure is reported once, although another row is recorded after it.
        EXPECT_EQ(errors.filter(QStringLiteral("Arvella was unable to save the data to")).size(), 1)
            << errors.join(u'\n').toStdString();
        EXPECT_EQ(data()->close(), saved) << "the close answers what the backup save did";
        ASSERT_EQ(backups.calls.size(), 1u);
        // The text holds all three rows, also the first, which had already reached the file. The
        // backup is complete in itself and needs nothing from the broken file.
        EXPECT_EQ(backups.calls.at(0).text,
                  QStringLiteral("trialcode\tlatency\r\nt1\t1\r\nsecond\t2\r\nt1\t3\r\n"));
        // The file holds what fitted on the disk: the rows before the failure whole.
        EXPECT_TRUE(readBytes(path(QStringLiteral("exp.ardat"))).startsWith(first));
        // Drops the script before the next pass removes the file and builds a new one.
        script.reset();
    }
}

TEST_F(DataManagerTest, SeparateFilesAreNamedPerRunWithTheSubjectMadeSafe)
{
    const QString text = TwoTrials + QStringLiteral("<data>\n/separatefiles = true\n/columns = [subject]\n</data>\n");
    struct Case
    {
        QString subject;
        QString inName;
    };
    // Slashes and backslashes become underscores, so a subject cannot lead the file into another
    // folder: "../../etc/x" turns into ".._.._etc_x". The dots stay, as without a separator they
    // are only part of the name.
    const Case cases[] = {
        {QStringLiteral("12"), QStringLiteral("12")},
        {QStringLiteral("../../etc/x"), QStringLiteral(".._.._etc_x")},
        {QStringLiteral("a\\b"), QStringLiteral("a_b")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subject.toStdString());
        ASSERT_TRUE(build(text, QStringLiteral("exp.arx"), c.subject));
        // Computed after the build, because the name contains the start time of this very script.
        const QString name = perRunName(QStringLiteral("exp"), c.inName, QStringLiteral("ardat"));
        EXPECT_EQ(data()->dataFileName(), name);
        EXPECT_EQ(data()->dataFilePath(), path(name));
        record(QStringLiteral("t1"), true, 1, QString());
        ASSERT_TRUE(data()->close());
        EXPECT_EQ(lines(path(name)), QStringList({QStringLiteral("subject"), c.subject}))
            << "the cell keeps the id as given";
    }
    // Nothing was removed between the cases, so three files show that each run got its own.
    EXPECT_EQ(files().size(), 3);
}

TEST_F(DataManagerTest, EncryptedFilesAreWrittenAtTheEndForTheDocumentReader)
{
    struct Case
    {
        const char* setting;
        QString readerPassword; // empty: the default file password
    };
    const Case cases[] = {
        {"true", QString()},
        {"true(\"k3y\")", QStringLiteral("k3y")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        ASSERT_TRUE(build(TwoTrials + QStringLiteral("<data>\n/encrypt = %1\n/columns = [trialcode, response]\n</data>\n")
                                          .arg(QLatin1String(c.setting))));
        // Encryption alone brings the per-run name, without /separatefiles, and changes the
        // extension from ardat to ardatc.
        const QString name = perRunName(QStringLiteral("exp"), QStringLiteral("7"), QStringLiteral("ardatc"));
        EXPECT_EQ(data()->dataFileName(), name);
        // The accented letters show that text beyond ASCII survives the way through encryption.
        record(QStringLiteral("t1"), true, 1, QStringLiteral("\u00e9t\u00e9"));
        EXPECT_FALSE(QFile::exists(path(name))) << "nothing is written before the end";
        ASSERT_TRUE(data()->close());

        QByteArray document;
        ASSERT_EQ(EncryptedDocument::decrypt(readBytes(path(name)), c.readerPassword, PasswordEncoding::Latin1, document),
                  EncryptedDocument::Status::Ok);
        // The password is turned into bytes as Latin-1, but the data text inside the document is
        // UTF-8.
        EXPECT_EQ(QString::fromUtf8(document), QStringLiteral("trialcode\tresponse\r\nt1\t\u00e9t\u00e9\r\n"));
    }
    // Read after the loop, so this is the key of the last case, given in parentheses after true.
    EXPECT_EQ(data()->encryptionKey(), QStringLiteral("k3y"));
}

TEST_F(DataManagerTest, TheLocationNamesTheFileBesideTheScript)
{
    // The folders must be there before the build. The path "out/results" counts as a folder only
    // because it exists.
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("out/results")));
    struct Case
    {
        // Null stands for a script without /file, where the name comes from the script, exp.arx.
        const char* file;
        const char* baseName;
        const char* written;
    };
    // A path to an existing folder, with or without the closing slash, puts a file named after the
    // folder into it. A backslash works as a separator, and the known extension is recognised in
    // capitals but written in small letters. Another extension is kept as part of the name, so
    // "named.txt" becomes "named.txt.ardat".
    const Case cases[] = {
        {nullptr, "exp", "exp.ardat"},
        {"out/x.ardat", "x", "out/x.ardat"},
        {"out\\x.ARDAT", "x", "out/x.ardat"},
        {"out/results", "results", "out/results/results.ardat"},
        {"out/results/", "results", "out/results/results.ardat"},
        {"named.txt", "named.txt", "named.txt.ardat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "none");
        const QString element = c.file ? QStringLiteral("<data>\n/file = \"%1\"\n/columns = [trialcode]\n</data>\n")
                                             .arg(QLatin1String(c.file))
                                       : QStringLiteral("<data>\n/columns = [trialcode]\n</data>\n");
        ASSERT_TRUE(build(TwoTrials + element));
        Property* fileName = script->findProperty(QStringLiteral("data.filename"), nullptr);
        ASSERT_NE(fileName, nullptr);
        // A text property shows its value in quotes, so they are added to the expected name.
        EXPECT_EQ(fileName->toString(), QStringLiteral("\"%1\"").arg(QLatin1String(c.baseName)));
        EXPECT_EQ(data()->dataFilePath(), path(QLatin1String(c.written)));
        record(QStringLiteral("t1"), true, 1, QString());
        ASSERT_TRUE(data()->close());
        EXPECT_TRUE(QFile::exists(path(QLatin1String(c.written))));
    }
    // A folder that does not exist cannot hold the file: an error of the build.
    EXPECT_FALSE(build(TwoTrials + QStringLiteral("<data>\n/file = \"missing/x.ardat\"\n</data>\n")));
    // Exactly one message is expected, and it repeats the path as the script wrote it.
    ASSERT_EQ(data()->collectedMessages().size(), 1);
    EXPECT_EQ(data()->collectedMessages().at(0).text(),
              QStringLiteral("Unable to access the data file at \"missing/x.ardat\". Verify this is a valid path."));
}

TEST_F(DataManagerTest, FtpFilesAreStoredWholeAtTheEndUnderTheirOwnName)
{
    struct Case
    {
        const char* file;
        const char* address; // %1: the file name
        const char* nameFormat;
        bool encrypted;
    };
    // An address that ends in a slash names a folder, and the file is called after the script.
    // Otherwise the last part gives the base name, so "run.ardat" becomes "run", the start time
    // and the extension. Encryption again turns ardat into ardatc.
    const Case cases[] = {
        {"ftp://127.0.0.1:2121/incoming/", "ftp://127.0.0.1:2121/incoming/%1", "exp.%1.ardat", false},
        {"ftp://host/incoming/run.ardat", "ftp://host/incoming/%1", "run.%1.ardat", false},
        {"ftp://host/incoming/", "ftp://host/incoming/%1", "exp.%1.ardatc", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The simulated web keeps its requests across the cases, and each case expects exactly
        // one.
        web.clear();
        ASSERT_TRUE(build(TwoTrials + QStringLiteral("<data>\n/file = \"%1\"\n/columns = [trialcode]\n%2"
                                                     "/userid = \"lab\"\n/password = \"pw\"\n</data>\n")
                                          .arg(QLatin1String(c.file), c.encrypted ? QStringLiteral("/encrypt = true\n")
                                                                                  : QString())));
        const QString start = script->startDateTime().toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss-zzz"));
        // Unlike the per-run name of a local file, this one has no subject, and the start time
        // stands between dots.
        const QString name = QString::fromLatin1(c.nameFormat).arg(start);
        const QString address = QString::fromLatin1(c.address).arg(name);
        EXPECT_EQ(data()->dataFileName(), name);
        EXPECT_EQ(data()->dataFilePath(), address);
        record(QStringLiteral("t1"), true, 1, QString());
        EXPECT_TRUE(web.requests().isEmpty()) << "nothing is sent before the end";
        record(QStringLiteral("t2"), true, 1, QString());
        ASSERT_TRUE(data()->close());

        const QList<platform::WebRequest> requests = web.requests();
        // Two rows were recorded, yet there is one upload, sent by close().
        ASSERT_EQ(requests.size(), 1);
        EXPECT_EQ(requests.at(0).method, platform::WebMethod::Upload);
        EXPECT_EQ(requests.at(0).url, address);
        EXPECT_EQ(requests.at(0).user, QStringLiteral("lab"));
        EXPECT_EQ(requests.at(0).password, QStringLiteral("pw"));
        const QByteArray text = "trialcode\r\nt1\r\nsecond\r\n";
        if (c.encrypted) {
            QByteArray document;
            ASSERT_EQ(EncryptedDocument::decrypt(requests.at(0).body, QString(), PasswordEncoding::Latin1, document),
                      EncryptedDocument::Status::Ok);
            EXPECT_EQ(document, text);
        } else {
            EXPECT_EQ(requests.at(0).body, text) << "the whole text, ending with its line break";
        }
        // A successful upload must not trigger the backup save as well.
        EXPECT_TRUE(backups.calls.empty());
    }
}

TEST_F(DataManagerTest, ARefusedUploadEndsInTheBackupSaveOfTheWholeText)
{
    // The host's script path and user id sign the upload address.
    WebIdentity identity = webIdentity();
    identity.runScriptPath = QStringLiteral("/lab/exp.arx");
    identity.runUserId = QStringLiteral("lab7");
    // Set before the builds below, so that the address already has its script path and user id
    // when close() sends the data.
    setWebIdentity(identity);
    const QString service = QStringLiteral("https://data.example.org/upload.ashx");
    for (const bool saved : {true, false}) {
        SCOPED_TRACE(saved ? "saved" : "not saved");
        web.clear();
        backups.calls.clear();
        backups.saves = saved;
        ASSERT_TRUE(build(TwoTrials + QStringLiteral("<data>\n/file = \"%1\"\n/columns = [trialcode, response]\n"
                                                     "/encrypt = true(\"k3y\")\n</data>\n")
                                          .arg(service)));
        record(QStringLiteral("t1"), true, 1, QStringLiteral("\u00e9"));
        g_sent.clear();
        // The simulated service knows no such address: 404, which no second attempt can change.
        EXPECT_EQ(data()->close(), saved) << "the close answers what the backup save did";

        const QList<platform::WebRequest> requests = web.requests();
        // One request shows that the refusal was not tried again.
        ASSERT_EQ(requests.size(), 1);
        // Only the start of the query is compared: the extension for encrypted data and the base
        // name from the script.
        EXPECT_TRUE(requests.at(0).url.startsWith(service + QStringLiteral("?Extension=.ardatc&AltName=exp&")))
            << requests.at(0).url.toStdString();
        QByteArray inflated;
        // The layers are undone from the outside in: the body is compressed last, so it is
        // inflated first and decrypted afterwards.
        ASSERT_EQ(platform::GzipInflater::inflate(requests.at(0).body, 0, inflated),
                  platform::GzipInflater::Result::Inflated);
        QByteArray document;
        ASSERT_EQ(EncryptedDocument::decrypt(inflated, QStringLiteral("k3y"), PasswordEncoding::Latin1, document),
                  EncryptedDocument::Status::Ok);
        EXPECT_EQ(QString::fromUtf8(document), QStringLiteral("trialcode\tresponse\r\nt1\t\u00e9\r\n"));

        ASSERT_EQ(backups.calls.size(), 1u);
        const RecordingBackupSave::Call& backup = backups.calls.at(0);
        // The backup gets the plain text, with the encryption flag and the key beside it, and not
        // the encrypted bytes that were uploaded.
        EXPECT_EQ(backup.text, QStringLiteral("trialcode\tresponse\r\nt1\t\u00e9\r\n"));
        EXPECT_EQ(backup.fileName, data()->dataFileName());
        EXPECT_TRUE(backup.encrypted);
        EXPECT_EQ(backup.key, QStringLiteral("k3y"));
        EXPECT_FALSE(sent(RuntimeMessageKind::ExecutionError).filter(QStringLiteral("unable to save")).isEmpty());
    }

    // A run without a backup save says so: the data are never dropped in silence.
    context.setBackupSaveHandler(nullptr);
    // No columns are set and nothing is encrypted here; the only question is what happens when the
    // upload fails and nobody takes the backup.
    ASSERT_TRUE(build(TwoTrials + QStringLiteral("<data>\n/file = \"%1\"\n</data>\n").arg(service)));
    record(QStringLiteral("t1"), true, 1, QString());
    g_sent.clear();
    EXPECT_FALSE(data()->close());
    // The close answers false and one error names the backup save, so the loss is visible in the
    // result and in the messages.
    EXPECT_EQ(sent(RuntimeMessageKind::ExecutionError).filter(QStringLiteral("Backup save of")).size(), 1);
}

TEST_F(DataManagerTest, AMailAddressIsNamedButNothingIsSent)
{
    ASSERT_TRUE(build(TwoTrials + QStringLiteral("<data>\n/file = \"mailto:lab@example.org\"\n</data>\n")));
    EXPECT_EQ(data()->dataFilePath(), QStringLiteral("mailto:lab@example.org"));
    record(QStringLiteral("t1"), true, 1, QString());
    // The close counts as a success although neither the web nor the backup save receives the row.
    EXPECT_TRUE(data()->close());
    EXPECT_TRUE(web.requests().isEmpty());
    EXPECT_TRUE(backups.calls.empty());
}

TEST_F(DataManagerTest, NoRecordNoFile)
{
    ASSERT_TRUE(build(TwoTrials));
    // Opening alone must leave no trace: without a row, the close leaves no file behind, not even
    // one with only a heading, and sends no message.
    ASSERT_TRUE(data()->open());
    g_sent.clear();
    EXPECT_TRUE(data()->close());
    EXPECT_TRUE(files().isEmpty());
    EXPECT_TRUE(g_sent.empty());
    EXPECT_FALSE(data()->wasWritten());
}

TEST_F(DataManagerTest, RecordDataSettingsDecideWhatIsWritten)
{
    ASSERT_TRUE(build(TwoTrials + QStringLiteral(R"(
<block quiet>
/trials = [1 = t2]
/recorddata = false
</block>
<data>
/columns = [trialcode]
</data>
)")));
    // The trial t2 belongs to the block quiet, so the block's setting applies to it; t1 is in no
    // block and depends on the data element alone.
    record(QStringLiteral("t2"), true, 1, QString());
    EXPECT_FALSE(data()->isOpen()) << "a trial of a block that records nothing opens nothing";

    Property* recordData = script->findProperty(QStringLiteral("data.recorddata"), nullptr);
    ASSERT_NE(recordData, nullptr);
    ExpressionValue off;
    off.setInt(0);
    // Switched off through the property while the script exists, so the setting is looked at when
    // a row is recorded and not only at the build.
    recordData->setValue(off);
    // The answer true only means that nothing went wrong. Whether a file is really open has to be
    // asked with isOpen().
    EXPECT_TRUE(data()->open());
    EXPECT_FALSE(data()->isOpen()) << "opening with recorddata off opens nothing";
    record(QStringLiteral("t1"), true, 1, QString());
    EXPECT_FALSE(data()->isOpen());

    ExpressionValue on;
    on.setInt(1);
    recordData->setValue(on);
    record(QStringLiteral("t1"), true, 1, QString());
    EXPECT_TRUE(data()->isOpen()) << "the first row opens the file";
    EXPECT_FALSE(script->recordingInProgress());
    ASSERT_TRUE(data()->close());
    // Only the last row is there. The rows recorded while the settings forbade it were dropped,
    // not kept until recording was allowed again.
    EXPECT_EQ(lines(path(QStringLiteral("exp.ardat"))), QStringList({QStringLiteral("trialcode"), QStringLiteral("t1")}));
}

TEST_F(DataManagerTest, PropertiesShowTheSettings)
{
    ASSERT_TRUE(build(TwoTrials + QStringLiteral("<data>\n/file = \"out.ardatc\"\n/encrypt = true(\"k\")\n"
                                                 "/userid = \"lab\"\n</data>\n")));
    const auto text = [this](const char* name) {
        Property* property = script->findProperty(QLatin1String(name), nullptr);
        return property ? property->toString() : QStringLiteral("<none>");
    };
    EXPECT_EQ(text("data.file"), QStringLiteral("\"out.ardatc\""));
    EXPECT_EQ(text("data.filename"), QStringLiteral("\"out\""));
    EXPECT_EQ(text("data.fullpath"), QStringLiteral("\"%1\"").arg(data()->dataFilePath()));
    EXPECT_TRUE(data()->dataFilePath().endsWith(QStringLiteral(".ardatc")));
    // The switch and the key are separate properties: this one shows only that encryption is on.
    EXPECT_EQ(text("data.encrypt"), QStringLiteral("1"));
    EXPECT_EQ(text("data.encryptionkey"), QStringLiteral("\"k\""));
    EXPECT_EQ(text("data.userid"), QStringLiteral("\"lab\""));
    EXPECT_EQ(text("data.recorddata"), QStringLiteral("1"));

    ExpressionValue user;
    user.setQuotedString(QStringLiteral("other"));
    // Writing the property changes the setting of the data element itself, as userId() shows.
    script->findProperty(QStringLiteral("data.userid"), nullptr)->setValue(user);
    EXPECT_EQ(data()->userId(), QStringLiteral("other"));

    // The default file password is never shown.
    ASSERT_TRUE(build(TwoTrials + QStringLiteral("<data>\n/encrypt = true\n</data>\n")));
    // The quotes that surround a text value are taken away first, so that only the key itself
    // would be left.
    EXPECT_TRUE(text("data.encryptionkey").remove(u'"').isEmpty()) << text("data.encryptionkey").toStdString();
    EXPECT_EQ(text("data.encrypt"), QStringLiteral("1"));
}

TEST_F(DataManagerTest, AttributesReportWhatTheyCannotUse)
{
    // Neither setting stops the build: the messages are collected, and the script remains usable.
    EXPECT_TRUE(build(TwoTrials + QStringLiteral("<data>\n/format = fixed\n/header = true\n</data>\n")));
    QStringList messages;
    for (const RuntimeMessage& message : data()->collectedMessages())
        messages << message.attribute() + QStringLiteral(": ") + message.text();
    EXPECT_EQ(messages,
              QStringList({QStringLiteral("format: Fixed format data is no longer supported. Data will be saved in "
                                          "tab delimited format."),
                           QStringLiteral("header: This command is obsolete and will be ignored.")}));
    // The fixed format is not carried out but replaced, so its separator is the tab.
    EXPECT_EQ(data()->separator(), QStringLiteral("\t"));

    // The product's own service needs the user id that the host hands over.
    const QString site = QStringLiteral("https://www.arvella.org/data/upload4.ashx");
    // The same script text fails here and passes at the end; the user id in the web identity makes
    // the difference.
    EXPECT_FALSE(build(TwoTrials + QStringLiteral("<data>\n/file = \"%1\"\n</data>\n").arg(site)));
    ASSERT_FALSE(data()->collectedMessages().isEmpty());
    EXPECT_EQ(data()->collectedMessages().last().text(),
              QStringLiteral("Must specify /userid for data location '%1'.").arg(site));
    WebIdentity identity = webIdentity();
    identity.runUserId = QStringLiteral("researcher");
    setWebIdentity(identity);
    EXPECT_TRUE(build(TwoTrials + QStringLiteral("<data>\n/file = \"%1\"\n</data>\n").arg(site)));
}

TEST_F(DataManagerTest, TheAuditFileListsWhatStartedBeforeEachRow)
{
    ASSERT_TRUE(build(TwoTrials + QStringLiteral("<data>\n/audit = true\n/columns = [trialcode]\n</data>\n")));
    // With /audit = true the data element also serves as the script's audit trail, and
    // markStarted() reaches the file that way.
    ASSERT_EQ(script->auditTrail(), data());
    ASSERT_TRUE(data()->open());
    // Called before record(), as the start of a trial has to stand in the audit before anything
    // that happens in it.
    trial(QStringLiteral("t1"))->markStarted();
    record(QStringLiteral("t1"), true, 1, QString());
    // An entry added by hand must land between the starts of the two trials, which shows that
    // entries are kept in call order.
    data()->appendAuditEntry(QStringLiteral("input response 15"));
    trial(QStringLiteral("t2"))->markStarted();
    record(QStringLiteral("t2"), true, 1, QString());
    ASSERT_TRUE(data()->close());

    // The audit gets a per-run name even though the data file itself is the shared exp.ardat.
    const QString auditName = perRunName(QStringLiteral("exp"), QStringLiteral("7"), QStringLiteral("log"));
    EXPECT_EQ(lines(path(auditName)), QStringList({QStringLiteral("trial.t1 0"), QStringLiteral("input response 15"),
                                                   QStringLiteral("trial.t2 0")}));
    EXPECT_EQ(lines(path(QStringLiteral("exp.ardat"))),
              QStringList({QStringLiteral("trialcode"), QStringLiteral("t1"), QStringLiteral("second")}));
}

TEST_F(DataManagerTest, CompanionFilesAreNamedAfterTheDataAndTheRunningTrial)
{
    ASSERT_TRUE(build(TwoTrials + QStringLiteral("<data>\n/file = \"my_data.ardat\"\n</data>\n"), QStringLiteral("exp.arx"),
                      QStringLiteral("s/1")));
    // The companion name refers to the running trial, so one must be set before asking for the
    // path.
    script->setCurrentTrial(trial(QStringLiteral("t1")));
    QString companion;
    ASSERT_TRUE(data()->companionFilePath(companion, QStringLiteral("screencaptures"), QStringLiteral("bmp")));
    QString time = script->startTimeText();
    // The colons of the start time are removed to match the time part of the file name.
    time.remove(u':');
    // Underscores separate the parts of the name, so the one in the base name is dropped:
    // "my_data" becomes "mydata". The slash in the subject turns into an underscore, so "s/1"
    // becomes "s_1".
    EXPECT_EQ(companion, path(QStringLiteral("screencaptures/mydata_s_1_%1_%2_0_0.bmp").arg(script->startDateText(), time)));
    // Asking for the path also creates the folder, so the caller can write at once.
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("screencaptures"))).isDir());

    // A trial with /screencapture writes the screen there.
    ASSERT_TRUE(build(TwoTrials + QStringLiteral("<trial shot>\n/screencapture = true\n/validresponse = (\"a\")\n</trial>\n")));
    // Created on the shared context before the capture, so that captureScreen() reaches this
    // display and its path is noted.
    ScreenFileDisplay display(context);
    Trial* shot = trial(QStringLiteral("shot"));
    script->setCurrentTrial(shot);
    EXPECT_TRUE(shot->captureScreen());
    time = script->startTimeText();
    time.remove(u':');
    // Without /file the base name comes from the script, and the subject is the fixture's usual 7.
    EXPECT_EQ(display.written,
              QStringList({path(QStringLiteral("screencaptures/exp_7_%1_%2_0_0.bmp").arg(script->startDateText(), time))}));

    // A file where the folder belongs.
    QFile blocker(path(QStringLiteral("voicerecord")));
    // An ordinary file with the folder's name makes it impossible to create the folder. The call
    // must then answer false and report one error.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    g_sent.clear();
    EXPECT_FALSE(data()->companionFilePath(companion, QStringLiteral("voicerecord"), QStringLiteral("wav")));
    EXPECT_EQ(sent(RuntimeMessageKind::ExecutionError),
              QStringList({QStringLiteral("Failed to create output directory: '%1'").arg(path(QStringLiteral("voicerecord")))}));
}

} // namespace
} // namespace arvella::testing
