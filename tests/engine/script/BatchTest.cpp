/*
 * Checks how the <batch> elements in a script text become a list of scripts to run, and how that
 * list is then run. A test starts a script at a path in a temporary folder and hands text to
 * extractBatch. It then compares the script's error count, the messages in g_sent and the BatchRun
 * of the shared context. The context outlives a script, so the run's lists and elements carry over
 * when startScript replaces the script within a test. Message lists carry over too, which is why
 * tests that check the messages of a second script clear g_sent first.
 */
#include "engine/script/Batch.h"

#include "engine/attributes/KeywordAttributes.h"
#include "engine/files/Path.h"
#include "engine/host/BatchRun.h"
#include "engine/host/RunContext.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Property.h"
#include "engine/script/Script.h"
#include "tests/support/MessageCapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

using namespace arvella;
using arvella::testing::g_sent;

namespace {

// "<batch> /file = "a" /directory = "d" ... </batch>" with the lines given.
QString batchOf(const QStringList& lines, const QString& name = QString())
{
    // An unnamed batch has its properties directly under "batch.", as in batch.file.2; a named one
    // puts its name in between, as in batch.first.currentgroupnumber.
    QString text = name.isEmpty() ? QStringLiteral("<batch>\n") : QStringLiteral("<batch %1>\n").arg(name);
    for (const QString& line : lines)
        text += line + QLatin1Char('\n');
    return text + QStringLiteral("</batch>\n");
}

QString fileLine(const QString& name)
{
    // The double quotes are part of the syntax: a bare name is refused with "Missing double
    // quotes.".
    return QStringLiteral("/file = \"%1\"").arg(name);
}

QString directoryLine(const QString& name)
{
    return QStringLiteral("/directory = \"%1\"").arg(name);
}

// Messages of a kind, by text.
QStringList sentTexts(RuntimeMessageKind kind)
{
    // Keeps the order of sending, so a test can compare the whole list and notice a message that
    // is extra, absent or out of place.
    QStringList texts;
    for (const RuntimeMessage& message : g_sent) {
        if (message.kind() == kind)
            texts << message.text();
    }
    return texts;
}

// Gives every test its own folder and a script main.arv that is being built but whose file is
// never written. Tests that need another script folder call startScript again.
class BatchTest : public arvella::testing::MessageCaptureTest
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no test works with paths in a
        // folder that could not be made.
        ASSERT_TRUE(m_dir.isValid());
        // The temporary folder may be reached through a symbolic link. Its canonical form is used
        // so that the expected paths are spelled without links.
        m_root = QFileInfo(m_dir.path()).canonicalFilePath();
        // Has to come before startScript, which works with the script and context of the base
        // fixture.
        MessageCaptureTest::SetUp();
        startScript(pathOf(QStringLiteral("main.arv")));
    }

    // A new script being built from the file at path (the previous script goes first).
    void startScript(const QString& path)
    {
        // With a plain assignment the new script would be created while the old one still lived.
        // The reset makes sure that the old one has left the context first.
        script.reset();
        script = Script::create(&context);
        script->setBuilding(true);
        // A fatal failure in a helper leaves only the helper: the test is marked as failed, but
        // its caller carries on.
        ASSERT_TRUE(script->setScriptPath(path));
    }

    // Joins text only: the file need not exist, and "../" is not resolved here.
    QString pathOf(const QString& relative) const { return m_root + QLatin1Char('/') + relative; }

    // Only the directory searches need files on disk. Scripts named by a /file line are listed
    // without a look at the disk, so the tests never write those. The file is closed on return,
    // before a search can run.
    void write(const QString& relative, const QByteArray& bytes = QByteArray("<trial t>\n</trial>\n"))
    {
        const QString path = pathOf(relative);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // True means that the text holds a batch element, even if that batch has errors or adds no
    // file. Tests therefore check the error count separately.
    bool extract(const QString& text, const QString& groupId = QStringLiteral("1"),
                 const QString& subjectId = QStringLiteral("1"))
    {
        return script->extractBatch(text, groupId, subjectId);
    }

    BatchRun& batchRun() { return context.batchRun(); }

    // The run owns its elements, so the pointer is only borrowed and ends with batchRun().clear().
    // An index past the end gives nullptr.
    Batch* batch(std::size_t index) const
    {
        const auto& elements = context.batchRun().elements();
        return index < elements.size() ? elements[index].get() : nullptr;
    }

    // The value of a script property of the current script, as text.
    QString property(const QString& name) const
    {
        Property* found = script->properties().find(name);
        return found ? found->value().toString() : QStringLiteral("<none>");
    }

    // Deletes the folder and its files when the fixture goes, which gtest does after each test.
    QTemporaryDir m_dir;
    QString m_root;
};

TEST_F(BatchTest, FilesAreListedInOrderAndResolvedAgainstTheScriptFolder)
{
    // An absolute name stays as it is, while "sub/b.arx" gets the script's folder in front. The
    // trial and text elements around the batch must not disturb it.
    const QString absolute = pathOf(QStringLiteral("elsewhere/c.arx"));
    EXPECT_TRUE(extract(QStringLiteral("<trial t1>\n</trial>\n") +
                        batchOf({fileLine(QStringLiteral("a.arx")), fileLine(QStringLiteral("sub/b.arx")),
                                 fileLine(absolute)}) +
                        QStringLiteral("<text x>\n</text>\n")));
    const QStringList expected{pathOf(QStringLiteral("a.arx")), pathOf(QStringLiteral("sub/b.arx")),
                               absolute};
    EXPECT_EQ(batchRun().files(), expected);
    EXPECT_TRUE(batchRun().isBatch());
    EXPECT_EQ(script->errorCount(), 0);
    EXPECT_TRUE(sentTexts(RuntimeMessageKind::ScriptError).isEmpty());

    // The paths are held twice: the element keeps its own list, and placing the batch adds the
    // same paths to the run's list.
    ASSERT_EQ(batchRun().elements().size(), 1u);
    EXPECT_EQ(batch(0)->scriptFiles(), expected);
    // file.n reads the n-th path, quoted; an index beyond the list has no property.
    EXPECT_EQ(property(QStringLiteral("batch.file.2")), QStringLiteral("\"%1\"").arg(expected[1]));
    EXPECT_EQ(property(QStringLiteral("batch.file.3")), QStringLiteral("\"%1\"").arg(absolute));
    EXPECT_EQ(property(QStringLiteral("batch.file.4")), QStringLiteral("<none>"));
}

TEST_F(BatchTest, RelativeNamesFollowTheFolderOfTheScriptThatHoldsTheBatch)
{
    // Replaces the script from SetUp, whose folder was the root. From experiments/day1, the name
    // "../shared/x.arv" loses "day1" and becomes experiments/shared/x.arv.
    startScript(pathOf(QStringLiteral("experiments/day1/main.arv")));
    EXPECT_TRUE(extract(
        batchOf({fileLine(QStringLiteral("../shared/x.arv")), directoryLine(QStringLiteral("parts"))})));
    EXPECT_EQ(batch(0)->scriptFiles().value(0), pathOf(QStringLiteral("experiments/shared/x.arv")));
    // The folder "parts" does not exist. That costs only a warning, and the element still keeps
    // the resolved path.
    EXPECT_EQ(batch(0)->directories(), QStringList{pathOf(QStringLiteral("experiments/day1/parts"))});
}

TEST_F(BatchTest, DirectoriesAddTheirScriptsBehindTheNamedFiles)
{
    // The endings .arv and .exp count in either case, so x.ARV and v.Exp are found. The .arx and
    // .txt files are there to be passed over.
    write(QStringLiteral("scripts/x.ARV"));
    write(QStringLiteral("scripts/b/y.exp"));
    write(QStringLiteral("scripts/a/deep/w.arv"));
    write(QStringLiteral("scripts/z.arx"));
    write(QStringLiteral("scripts/notes.txt"));
    write(QStringLiteral("more/v.Exp"));

    // The file is named between the two directories and still comes first in the result, as named
    // files go ahead of found ones. It may end in .arx because the ending matters only in a
    // search.
    EXPECT_TRUE(
        extract(batchOf({directoryLine(QStringLiteral("scripts")), fileLine(QStringLiteral("first.arx")),
                         directoryLine(QStringLiteral("more"))})));
    const QStringList expected{
        pathOf(QStringLiteral("first.arx")),
        // Each folder's scripts in path order, its sub-folders' included; z.arx is no script.
        pathOf(QStringLiteral("scripts/a/deep/w.arv")),
        pathOf(QStringLiteral("scripts/b/y.exp")),
        pathOf(QStringLiteral("scripts/x.ARV")),
        pathOf(QStringLiteral("more/v.Exp")),
    };
    EXPECT_EQ(batchRun().files(), expected);
    EXPECT_EQ(script->errorCount(), 0);
    EXPECT_TRUE(sentTexts(RuntimeMessageKind::ScriptWarning).isEmpty());
    // The scripts found have their file properties too; the directories are writable.
    EXPECT_EQ(property(QStringLiteral("batch.file.5")), QStringLiteral("\"%1\"").arg(expected[4]));
    EXPECT_EQ(property(QStringLiteral("batch.directory.2")),
              QStringLiteral("\"%1\"").arg(pathOf(QStringLiteral("more"))));
    Property* directory = script->properties().find(QStringLiteral("batch.directory.1"));
    // Stops the test before the pointer is used if the property is missing.
    ASSERT_NE(directory, nullptr);
    EXPECT_FALSE(directory->isReadOnly());
    // A file entry listed with the script is read-only, unlike a directory entry. The last test
    // writes files through Property objects of its own.
    EXPECT_TRUE(script->properties().find(QStringLiteral("batch.file.1"))->isReadOnly());
}

TEST_F(BatchTest, MissingOrEmptyDirectoriesAndEmptyBatchesWarn)
{
    // The folder exists and has a file in it, but none that counts as a script, so it takes the
    // "holds no scripts" warning and not the "does not exist" one.
    write(QStringLiteral("empty/z.arx"));
    EXPECT_TRUE(
        extract(batchOf({directoryLine(QStringLiteral("missing")), directoryLine(QStringLiteral("empty"))})));
    EXPECT_EQ(script->errorCount(), 0);
    EXPECT_TRUE(batchRun().files().isEmpty());
    // The order is fixed: one warning per directory, in the order listed, then one for the batch
    // list as a whole.
    EXPECT_EQ(
        sentTexts(RuntimeMessageKind::ScriptWarning),
        (QStringList{
            QStringLiteral("Batch directory '%1' does not exist.").arg(pathOf(QStringLiteral("missing"))),
            QStringLiteral("Batch directory '%1' holds no scripts.").arg(pathOf(QStringLiteral("empty"))),
            QStringLiteral("The batch lists no scripts to run.")}));
    // The exact list above already proves that two directory warnings were sent, so this loop
    // needs no count of its own. It checks that they name the attribute at fault.
    for (const RuntimeMessage& message : g_sent) {
        if (message.kind() == RuntimeMessageKind::ScriptWarning &&
            message.text().startsWith(QStringLiteral("Batch directory"))) {
            EXPECT_EQ(message.attribute(), QStringLiteral("directory"));
        }
    }

    // A batch without any file or directory says so too.
    g_sent.clear();
    startScript(pathOf(QStringLiteral("main.arv")));
    EXPECT_TRUE(extract(batchOf({})));
    EXPECT_EQ(sentTexts(RuntimeMessageKind::ScriptWarning),
              QStringList{QStringLiteral("The batch lists no scripts to run.")});
}

TEST_F(BatchTest, WebHostsCannotSearchDirectories)
{
    // The web identity is shared by the whole process. The destructor of Restore puts it back even
    // when a failed assertion or an exception ends the test early; otherwise later tests would run
    // as a web host.
    const WebIdentity saved = webIdentity();
    struct Restore
    {
        WebIdentity identity;
        ~Restore() { setWebIdentity(identity); }
    } restore{saved};
    // The folder does hold a script, so its absence from the list below comes from the web mode
    // and not from an empty search.
    write(QStringLiteral("scripts/x.arv"));

    // Both modes have to refuse the search in the same way.
    for (const qint32 mode : {1, 5}) {
        SCOPED_TRACE(mode);
        WebIdentity web = saved;
        web.applicationMode = mode;
        setWebIdentity(web);
        g_sent.clear();
        startScript(pathOf(QStringLiteral("main.arv")));
        EXPECT_TRUE(
            extract(batchOf({fileLine(QStringLiteral("a.arx")), directoryLine(QStringLiteral("scripts"))})));
        // The element still keeps the file it was given; only the run's list stays empty.
        EXPECT_EQ(batch(0)->scriptFiles(), QStringList{pathOf(QStringLiteral("a.arx"))});
        EXPECT_EQ(script->errorCount(), 1);
        // The error stops the placement: nothing is run.
        EXPECT_TRUE(batchRun().files().isEmpty());
        // Without this flag the loop would pass unnoticed if the message were never sent.
        bool found = false;
        for (const RuntimeMessage& message : g_sent) {
            if (message.text() == QStringLiteral("This attribute is not valid for web directories.")) {
                found = true;
                EXPECT_EQ(message.kind(), RuntimeMessageKind::ScriptError);
                EXPECT_EQ(message.attribute(), QStringLiteral("directory"));
                EXPECT_EQ(message.elementType(), element::batch);
            }
        }
        EXPECT_TRUE(found);
    }

    // Files alone are fine on the web.
    g_sent.clear();
    // The identity from the last pass, mode 5, is still set here, because Restore acts only at the
    // end of the test.
    startScript(pathOf(QStringLiteral("main.arv")));
    EXPECT_TRUE(extract(batchOf({fileLine(QStringLiteral("a.arx"))})));
    EXPECT_EQ(script->errorCount(), 0);
    EXPECT_EQ(batchRun().files(), QStringList{pathOf(QStringLiteral("a.arx"))});
}

TEST_F(BatchTest, OnlyBatchesOfTheParticipantsGroupAddTheirFiles)
{
    // Subject 4 among two groups falls into group 2, as the numbers go round: 1, 2, 1, 2. Only the
    // second batch lists that group.
    const QString batches =
        batchOf({fileLine(QStringLiteral("one.arv")), QStringLiteral("/subjects = (1 of 2)")},
                QStringLiteral("first")) +
        batchOf({fileLine(QStringLiteral("two.arv")), QStringLiteral("/subjects = (2 of 2)")},
                QStringLiteral("second"));
    EXPECT_TRUE(extract(batches, QStringLiteral("1"), QStringLiteral("4")));
    EXPECT_EQ(batchRun().files(), QStringList{pathOf(QStringLiteral("two.arv"))});
    // Both elements are kept, although only one adds its file.
    ASSERT_EQ(batchRun().elements().size(), 2u);
    EXPECT_EQ(batch(0)->name(), QStringLiteral("first"));
    // This is the participant's group, not a group the batch accepts: the first batch takes group
    // 1 only and still reports 2.
    EXPECT_EQ(batch(0)->currentGroupNumber(), 2);
    EXPECT_EQ(batch(1)->currentGroupNumber(), 2);
    EXPECT_EQ(property(QStringLiteral("batch.first.currentgroupnumber")), QStringLiteral("2"));
    EXPECT_EQ(property(QStringLiteral("batch.second.groupcount")), QStringLiteral("2"));
    EXPECT_EQ(script->errorCount(), 0);
}

TEST_F(BatchTest, TheMethodDecidesThePlacement)
{
    // Groups are dealt round and counted from 1: id 3 of 2 groups gives 1 and id 4 gives 2, while
    // code 5 of 3 groups gives 2 and code 6 gives 3. An id must be a number as a whole, so "12a"
    // is not read as 12 but leaves group 0. Group 0 leaves a restricted batch out even when it
    // lists every group, as "1, 2 of 2" does. The random cases use "x" as ids to show that they
    // are not read.
    const struct
    {
        const char* name;
        const char* attributes;
        const char* groupId;
        const char* subjectId;
        qint32 code;  // the script's group-assignment code, -1 to draw
        // Stays 0 both without a restriction and when the id cannot be read.
        qint32 group; // the group assigned
        // Whether the batch's one file reaches the run's list.
        bool included;
    } cases[] = {
        {"no restriction", "", "1", "1", -1, 0, true},
        {"subject id by default", "/subjects = (1 of 2)", "2", "3", -1, 1, true},
        {"subject id", "/subjects = (1 of 2) /groupassignment = subjectnumber", "1", "4", -1, 2, false},
        {"group id", "/subjects = (1 of 2) /groupassignment = groupnumber", "3", "4", -1, 1, true},
        {"random", "/subjects = (2 of 3) /groupassignment = random", "x", "x", 5, 2, true},
        {"random elsewhere", "/subjects = (2 of 3) /groupassignment = random", "2", "2", 6, 3, false},
        {"subject id not a number", "/subjects = (1 of 2)", "1", "12a", -1, 0, false},
        {"group id not a number", "/subjects = (1, 2 of 2) /groupassignment = groupnumber", "", "1", -1, 0,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_sent.clear();
        startScript(pathOf(QStringLiteral("main.arv")));
        // Has to follow startScript, which makes a new script, and come before extract, which
        // assigns the group.
        script->setGroupAssignmentCode(c.code);
        EXPECT_TRUE(extract(batchOf({fileLine(QStringLiteral("a.arv")), QString::fromLatin1(c.attributes)}),
                            QString::fromLatin1(c.groupId), QString::fromLatin1(c.subjectId)));
        EXPECT_EQ(batch(0)->currentGroupNumber(), c.group);
        EXPECT_EQ(batchRun().fileCount(), c.included ? 1 : 0);
        // A bad id is an execution error of the placement, not an error of the script.
        EXPECT_EQ(script->errorCount(), 0);
        // Group 0 has two meanings here. Only a case that has attributes can fail on its id; the
        // one without them is simply unrestricted.
        const bool badId = c.group == 0 && c.attributes[0] != '\0';
        EXPECT_EQ(sentTexts(RuntimeMessageKind::ExecutionError).size(), badId ? 1 : 0);
        // A participant whom no batch applies to is told that nothing runs.
        EXPECT_EQ(sentTexts(RuntimeMessageKind::ScriptWarning)
                      .contains(QStringLiteral("No batch applies to this participant's group: the batch "
                                               "script runs no script.")),
                  !c.included);
        // The group-assignment number was drawn for the script (or kept).
        EXPECT_EQ(script->groupAssignmentCode(), c.code == -1 ? script->groupAssignmentNumber() : c.code);
        // A number is drawn even in the cases that do not use random assignment, so -1 never
        // remains after extraction.
        EXPECT_NE(script->groupAssignmentCode(), -1);
    }
}

TEST_F(BatchTest, AnErrorStopsThePlacementOfEveryLaterBatch)
{
    // The second batch leaves out the number of groups after "of", which makes its /subjects line
    // an error.
    const QString text =
        batchOf({fileLine(QStringLiteral("one.arv"))}) +
        batchOf({fileLine(QStringLiteral("two.arv")), QStringLiteral("/subjects = (1 of )")}) +
        batchOf({fileLine(QStringLiteral("three.arv"))});
    EXPECT_TRUE(extract(text));
    EXPECT_EQ(script->errorCount(), 1);
    // The first batch was placed before the error; nothing after it.
    EXPECT_EQ(batchRun().files(), QStringList{pathOf(QStringLiteral("one.arv"))});
    // The error stops the placement, not the reading: all three elements exist, but only the first
    // has added its file.
    EXPECT_EQ(batchRun().elements().size(), 3u);
    EXPECT_EQ(sentTexts(RuntimeMessageKind::ScriptError).size(), 1);
}

TEST_F(BatchTest, BadAttributesAreErrorsOfTheBatch)
{
    // Each bad line follows a valid /file line. The empty run list therefore shows that one bad
    // attribute holds back the whole batch, good files included. The last case fails because
    // groups count from 1.
    const struct
    {
        const char* line;
        const char* error;
    } cases[] = {
        {"/file = a.arx", "Missing double quotes."},
        {"/groupassignment = sometimes", "'sometimes' is not a valid setting."},
        {"/subjects = (0 of 2)", "Invalid syntax '(0 of 2)'."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        g_sent.clear();
        // A new script starts with an error count of zero, so each case can expect exactly one.
        startScript(pathOf(QStringLiteral("main.arv")));
        EXPECT_TRUE(extract(batchOf({fileLine(QStringLiteral("a.arv")), QString::fromLatin1(c.line)})));
        EXPECT_EQ(script->errorCount(), 1);
        EXPECT_TRUE(batchRun().files().isEmpty());
        EXPECT_EQ(sentTexts(RuntimeMessageKind::ScriptError), QStringList{QString::fromLatin1(c.error)});
    }
}

TEST_F(BatchTest, AScriptWithoutBatchElementsIsNoBatch)
{
    // What an earlier build left (a batch that never ran) is gone.
    batchRun().appendFile(QStringLiteral("stale.arv"));
    batchRun().setBatch(true);
    // The return value is false, yet the call still has an effect: it empties the run's lists and
    // takes back its batch flag.
    EXPECT_FALSE(
        extract(QStringLiteral("<trial t1>\n/stimulusframes = [1 = x]\n</trial>\n<expt>\n</expt>\n")));
    EXPECT_FALSE(batchRun().isBatch());
    EXPECT_TRUE(batchRun().files().isEmpty());
    EXPECT_TRUE(batchRun().elements().empty());
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(BatchTest, ABatchNeverRunsInsideABatch)
{
    batchRun().appendFile(QStringLiteral("outer.arv"));
    // The running flag makes the difference from the test above: while it is set, extractBatch
    // leaves the run's lists as they are.
    batchRun().setRunning(true);
    const QString path = pathOf(QStringLiteral("main.arv"));
    EXPECT_TRUE(extract(batchOf({fileLine(QStringLiteral("main.arv"))})));
    EXPECT_EQ(script->errorCount(), 1);
    EXPECT_EQ(sentTexts(RuntimeMessageKind::ScriptError),
              QStringList{QStringLiteral("Nested batch scripts are not supported: '%1'.").arg(path)});
    // Nothing was added to the running batch.
    EXPECT_EQ(batchRun().files(), QStringList{QStringLiteral("outer.arv")});
    // The refusal comes before any element is kept, so the running batch does not gain one either.
    EXPECT_TRUE(batchRun().elements().empty());

    // An ordinary entry of the batch builds as usual and leaves the lists alone.
    g_sent.clear();
    startScript(pathOf(QStringLiteral("entry.arv")));
    EXPECT_FALSE(extract(QStringLiteral("<trial t1>\n</trial>\n")));
    EXPECT_EQ(script->errorCount(), 0);
    EXPECT_EQ(batchRun().files(), QStringList{QStringLiteral("outer.arv")});
    EXPECT_TRUE(batchRun().isRunning());
}

TEST_F(BatchTest, TheRunWalksACopyAndStopsAtTheFirstFailure)
{
    // main.arv lists itself and another script: run, its entry main.arv is refused.
    const QString mainText =
        batchOf({fileLine(QStringLiteral("main.arv")), fileLine(QStringLiteral("other.arv"))});
    // Placed while no batch runs, so the list is accepted although main.arv names itself.
    ASSERT_TRUE(extract(mainText));
    ASSERT_EQ(batchRun().fileCount(), 2);
    script.reset();

    QStringList ran;
    // The first entry is main.arv. Its text holds a batch, which is an error while one is running,
    // so built is false. The run then ends with false, and other.arv is never started.
    const bool result = batchRun().run([&](const QString& path) {
        ran << path;
        startScript(path);
        batchRun().registerElementProperties();
        // The entry's own text: the same batch again.
        script->extractBatch(mainText, QStringLiteral("1"), QStringLiteral("1"));
        // The count has to be read before the script is reset on the next line.
        const bool built = script->errorCount() == 0;
        script.reset();
        return built;
    });
    EXPECT_FALSE(result);
    EXPECT_EQ(ran, QStringList{pathOf(QStringLiteral("main.arv"))});
    // The batch is over: its elements and lists are gone, another batch may run.
    EXPECT_FALSE(batchRun().isRunning());
    EXPECT_TRUE(batchRun().files().isEmpty());
    EXPECT_TRUE(batchRun().elements().empty());

    // Entries that succeed run in order; what an entry appends does not reach the walk.
    batchRun().appendFiles({QStringLiteral("a.arv"), QStringLiteral("b.arv")});
    ran.clear();
    // The walk goes over a copy of the list. The appended late.arv joins the run's own list, so it
    // is neither run in this walk nor left behind after it.
    EXPECT_TRUE(batchRun().run([&](const QString& path) {
        ran << path;
        batchRun().appendFile(QStringLiteral("late.arv"));
        return true;
    }));
    EXPECT_EQ(ran, (QStringList{QStringLiteral("a.arv"), QStringLiteral("b.arv")}));
    EXPECT_TRUE(batchRun().files().isEmpty());
    // An empty batch runs nothing and succeeds.
    EXPECT_TRUE(batchRun().run([](const QString&) { return false; }));
}

TEST_F(BatchTest, BatchElementsOutliveTheirScript)
{
    // Subject 5 of 3 groups gives group 2: 1, 2, 3, 1, 2.
    ASSERT_TRUE(extract(batchOf({fileLine(QStringLiteral("a.arv")), QStringLiteral("/subjects = (2 of 3)")},
                                QStringLiteral("b1")),
                        QStringLiteral("1"), QStringLiteral("5")));
    script.reset();
    ASSERT_EQ(batchRun().elements().size(), 1u);
    // Stays valid although the script is gone, because the run owns the element. It must not be
    // used after the clear() below.
    Batch* kept = batch(0);
    EXPECT_EQ(kept->currentGroupNumber(), 2);

    // The next script of the batch: the element registers again and reads as before.
    startScript(pathOf(QStringLiteral("a.arv")));
    // A new script knows nothing of the kept elements until they are registered with it.
    EXPECT_EQ(property(QStringLiteral("batch.b1.currentgroupnumber")), QStringLiteral("<none>"));
    batchRun().registerElementProperties();
    EXPECT_EQ(property(QStringLiteral("batch.b1.currentgroupnumber")), QStringLiteral("2"));
    EXPECT_EQ(property(QStringLiteral("batch.b1.file.1")),
              QStringLiteral("\"%1\"").arg(pathOf(QStringLiteral("a.arv"))));
    // Registering once more changes nothing.
    const int size = script->properties().size();
    batchRun().registerElementProperties();
    EXPECT_EQ(script->properties().size(), size);

    // Gone while this script lives: its registrations go with it.
    batchRun().clear();
    // A property refers to its element, so clearing the run has to take these entries out of the
    // living script. Any left behind would point to a destroyed element.
    EXPECT_EQ(script->properties().find(QStringLiteral("batch.b1.currentgroupnumber")), nullptr);
    EXPECT_EQ(script->properties().find(QStringLiteral("batch.b1.file.1")), nullptr);
}

TEST_F(BatchTest, FileAndDirectoryEntriesCanBeWritten)
{
    ASSERT_TRUE(extract(batchOf({fileLine(QStringLiteral("a.arv")), directoryLine(QStringLiteral("d"))})));
    Batch* element = batch(0);
    ASSERT_NE(element, nullptr);

    Property* directory = script->properties().find(QStringLiteral("batch.directory.1"));
    ASSERT_NE(directory, nullptr);
    // The value carries its own double quotes, as in the script text. Writing replaces the entry
    // and resolves the name against the script's folder again.
    directory->setValue(ExpressionValue(QStringLiteral("\"other\"")));
    EXPECT_EQ(element->directories(), QStringList{pathOf(QStringLiteral("other"))});

    // Without an index an entry is appended (and gets its property); out of range is refused.
    Property appended(element, prop::file, false, -1);
    EXPECT_TRUE(element->setProperty(appended, ExpressionValue(QStringLiteral("\"b.arv\""))));
    EXPECT_EQ(element->scriptFiles(),
              (QStringList{pathOf(QStringLiteral("a.arv")), pathOf(QStringLiteral("b.arv"))}));
    EXPECT_EQ(property(QStringLiteral("batch.file.2")),
              QStringLiteral("\"%1\"").arg(pathOf(QStringLiteral("b.arv"))));
    // The batch now has two files, so index 3 names no entry. Only a property without an index can
    // make the list longer.
    Property beyond(element, prop::file, false, 3);
    EXPECT_FALSE(element->setProperty(beyond, ExpressionValue(QStringLiteral("\"c.arv\""))));
    ExpressionValue value;
    EXPECT_FALSE(element->getProperty(beyond, value));
    // Entries count from 1, so index 0 is refused and does not mean the first one.
    Property zero(element, prop::directory, false, 0);
    EXPECT_FALSE(element->getProperty(zero, value));
    Property groupCount(element, prop::groupcount, true, -1);
    EXPECT_FALSE(element->setProperty(groupCount, ExpressionValue(qint64(3))));
}

} // namespace
