// Scripts whose eyetracker element names the built-in "Tobii" plug-in, run by the program in monkey
// mode on the simulated platform and the simulated eye-tracker SDK: what the SDK is asked (its
// journal), what the run reports, the data file's gaze values and the gaze-data log.

#include "tests/support/ProgramRun.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

using arvella::testsupport::ProgramRun;
using arvella::testsupport::readTextFile;
using arvella::testsupport::runProgram;

// A box at the top-left corner; gaze on it is the response of the trial "look". The trial before
// it starts a port stimulus of the eye tracker, which sets marker 77.
QString script(const QString& trackerBody)
{
    // The body replaces %1 right after the plug-in line. An empty body leaves an element that
    // names the plug-in and nothing else, which the case without an address uses. Block b runs pre
    // before look although look is declared first.
    return QStringLiteral(
               "<eyetracker>\n/plugin = \"Tobii\"\n%1\n</eyetracker>\n"
               "<shape box>\n/shape = rectangle\n/size = (100px, 100px)\n/position = (50px, 50px)\n"
               "/color = red\n</shape>\n"
               "<port mark>\n/port = eyetracker\n/items = (77)\n/erase = false\n</port>\n"
               "<trial look>\n/stimulusframes = [1 = box]\n/inputdevice = eyetracker\n"
               "/validresponse = (box)\n/correctresponse = (box)\n/timeout = 5000\n</trial>\n"
               "<trial pre>\n/stimulusframes = [1 = mark]\n/validresponse = (noresponse)\n/timeout = "
               "50\n</trial>\n"
               "<block b>\n/trials = [1 = pre; 2 = look]\n</block>\n<expt>\n/blocks = [1 = b]\n</expt>\n"
               "<data>\n/columns = [trialcode, correct, eyetracker.lastmarker, "
               "eyetracker.lastleftvalidity]\n</data>\n")
        .arg(trackerBody);
}

// One tracker at 127.0.0.2 looking at (6 %, 5 %) of the screen with both eyes.
QByteArray scenario(const QString& journal, const char* more = "")
{
    // The text in more lands inside the tracker's object, directly behind the gaze array, so it
    // has to begin with a comma, as in , "computeResult": 5. The journal path is inserted as it
    // is, without JSON escaping.
    return QByteArray(R"({"journal": ")") + journal.toUtf8() + R"(", "trackers": [{"address": "127.0.0.2",
        "productId": "A", "frameRates": [60, 120],
        "gaze": [{"left": [0.05, 0.05], "right": [0.07, 0.05], "validity": [0, 0]}])" +
           more + "}]}";
}

// What one run leaves behind for the assertions. The folder is only a path: the directory belongs
// to the fixture and disappears with it.
struct TobiiRun
{
    ProgramRun program;
    QStringList journal;
    QString folder;
};

// Each test gets its own temporary folder, which holds the script, the scenario, the journal and
// the eyetracker subfolder with the gaze-data log.
class TobiiProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(arvella::testsupport::widgetApplication(), nullptr);
        // The script, scenario and journal paths are built from this folder. A fatal failure in
        // SetUp keeps the test body from running without it.
        ASSERT_TRUE(folder.isValid());
    }

    // Runs the script with the tracker body on the simulated SDK (scenario empty: no SDK setting).
    TobiiRun run(const QString& trackerBody, const QByteArray& scenarioText)
    {
        TobiiRun result;
        result.folder = folder.path();
        const QString path = folder.filePath(QStringLiteral("eye.arx"));
        QFile file(path);
        // EXPECT rather than ASSERT, because the fatal macros return without a value and cannot be
        // used in a function that returns a TobiiRun.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(script(trackerBody).toUtf8());
        // Closing flushes the script to disk before the program reads it.
        file.close();
        QMap<QString, QString> environment{{QStringLiteral("AREYETRACKERS"), folder.path()}};
        if (!scenarioText.isEmpty()) {
            QFile scenarioFile(folder.filePath(QStringLiteral("scenario.json")));
            EXPECT_TRUE(scenarioFile.open(QIODevice::WriteOnly));
            scenarioFile.write(scenarioText);
            scenarioFile.close();
            environment.insert(QStringLiteral("ARVELLA_TOBII_SDK"), QStringLiteral("sim"));
            environment.insert(QStringLiteral("ARVELLA_TOBII_SCENARIO"), scenarioFile.fileName());
        }
        // The 7 and the 1 come back in the gaze-data log: 7 in the file's name and in the
        // subjectid field, 1 in the groupid field.
        result.program = runProgram({path, QStringLiteral("-s"), QStringLiteral("7"), QStringLiteral("-g"),
                                     QStringLiteral("1"), QStringLiteral("-m"), QStringLiteral("monkey")},
                                    folder.path(), environment);
        EXPECT_TRUE(result.program.finished) << result.program.console.toStdString();
        // Read only after the run, when the journal is complete. Dropping empty parts removes the
        // one behind the final line break.
        result.journal = readTextFile(journalPath()).split(u'\n', Qt::SkipEmptyParts);
        return result;
    }

    QString journalPath() const { return folder.filePath(QStringLiteral("journal.txt")); }

    QTemporaryDir folder;
};

// Whether lines holds each of wanted in this order, others between.
bool holdsInOrder(const QStringList& lines, const QStringList& wanted)
{
    // The position is kept from one wanted line to the next, which is what enforces the order. For
    // the lines a, x, b, wanting a, b matches at 0 and 2; wanting b, a uses up all three lines on
    // b and fails on a.
    qsizetype at = 0;
    for (const QString& line : wanted) {
        while (at < lines.size() && lines.at(at) != line)
            ++at;
        // The increment steps past the matched line, so a line wanted twice has to occur twice.
        if (at++ >= lines.size())
            return false;
    }
    return true;
}

// The body gives both an address and a host name; the journal has to show the address in use. The
// frame rate of 120 is one of the two the scenario offers, and the five points come in the order
// of CalibrationWindow::loadCalibrationPoints.
TEST_F(TobiiProgramTest, ARunConnectsCalibratesTracksAndLogsTheGaze)
{
    const TobiiRun result =
        run(QStringLiteral("/ipaddress = \"127.0.0.2\"\n/hostname = \"elsewhere\"\n/framerate = \"120\""),
            scenario(journalPath()));
    // A run that gets through its trials ends with 1 here, whereas the runs stopped early in the
    // other tests end with 0.
    EXPECT_EQ(result.program.exitCode, 1) << result.program.console.toStdString();
    EXPECT_TRUE(holdsInOrder(
        result.journal,
        {QStringLiteral("createFactory 127.0.0.2"), QStringLiteral("A: createEyeTracker 127.0.0.2"),
         QStringLiteral("A: setFrameRate 120"), QStringLiteral("A: startCalibration"),
         QStringLiteral("A: addCalibrationPoint 0.1,0.1"), QStringLiteral("A: addCalibrationPoint 0.5,0.5"),
         QStringLiteral("A: addCalibrationPoint 0.9,0.1"), QStringLiteral("A: addCalibrationPoint 0.9,0.9"),
         QStringLiteral("A: addCalibrationPoint 0.1,0.9"), QStringLiteral("A: computeCalibration"),
         QStringLiteral("A: startTracking"), QStringLiteral("A: stopTracking")}))
        << result.journal.join(u'\n').toStdString();

    // The gaze-data log: one header, then records stamped with the marker.
    const QStringList logs = QDir(folder.filePath(QStringLiteral("eyetracker")))
                                 .entryList({QStringLiteral("eye_gaze_7_*.ardat")}, QDir::Files);
    // Fatal, since logs.first() below needs an entry.
    ASSERT_EQ(logs.size(), 1);
    // The wildcard above accepts any text after the 7. This pins it to a date and time with
    // milliseconds, of the form 2026-12-18-09-15-00-123.
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral("^eye_gaze_7_\\d{4}-\\d\\d-\\d\\d-\\d\\d-\\d\\d-\\d\\d-\\d{3}\\.ardat$"))
                    .match(logs.first())
                    .hasMatch())
        << logs.first().toStdString();
    const QStringList lines = readTextFile(folder.filePath(QStringLiteral("eyetracker/") + logs.first()))
                                  .split(QStringLiteral("\r\n"));
    // The least that works is a header, one record and the empty part behind the last CR LF.
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(
        lines.at(0).startsWith(QStringLiteral("date\ttime\tgroupid\tsubjectid\ttimestamp\tmarker\t")));
    // Counts header lines in the whole file, so a header written again between records would fail
    // the test.
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^date\t"))).size(), 1);
    const QStringList record = lines.at(1).split(u'\t');
    // Fatal, because the fields are read by fixed index from here on.
    ASSERT_EQ(record.size(), 30);
    EXPECT_EQ(record.at(2), QStringLiteral("1"));
    EXPECT_EQ(record.at(3), QStringLiteral("7"));
    // Pixels of the screen, the focus between both eyes.
    const double left = record.at(6).toDouble();
    const double right = record.at(8).toDouble();
    // Tells pixels from normalised values: the scenario's own 0.05 would fail.
    EXPECT_GT(left, 1);
    // The ratio does not depend on the screen's width. On a screen 1000 pixels wide the eyes would
    // be at 50 and 70, a ratio of 1.4, with the focus at 60.
    EXPECT_DOUBLE_EQ(right / left, 0.07 / 0.05);
    EXPECT_DOUBLE_EQ(record.at(10).toDouble(), (left + right) / 2);
    EXPECT_TRUE(lines.last().isEmpty()) << "every record ends with CR LF";
    // The last samples came in the trial after the port stimulus set the marker.
    EXPECT_EQ(lines.at(lines.size() - 2).split(u'\t').value(5), QStringLiteral("77"));
}

// Without an address the connection fails; with one, the connection works and the computation
// fails. In the second case the scenario's 5 does not appear in the message: the plug-in reports
// its own error 1.
TEST_F(TobiiProgramTest, AFailedConnectOrCalibrationStopsTheRun)
{
    const struct
    {
        const char* what;
        const char* body;
        const char* more; // of the tracker's scenario
        const char* console;
    } cases[] = {
        {"no tracker found", "", "",
         "Tobii Eyetracker Error 30: 'Search for eye trackers on the network timed out.' [function connect]"},
        {"the calibration cannot be computed", "/ipaddress = \"127.0.0.2\"", R"(, "computeResult": 5)",
         "Tobii Eyetracker Error 1: 'Calibration was cancelled or failed.' [function calibrate]"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        // Both cases share the folder, so the journal of the first must not be taken for that of
        // the second.
        QFile::remove(journalPath());
        const TobiiRun result = run(QLatin1String(row.body), scenario(journalPath(), row.more));
        EXPECT_EQ(result.program.exitCode, 0);
        EXPECT_TRUE(result.program.console.contains(QLatin1String(row.console)))
            << result.program.console.toStdString();
        // The filter looks for the text anywhere in a line, so the tracker's prefix, such as "A:
        // ", does not matter.
        EXPECT_TRUE(result.journal.filter(QStringLiteral("startTracking")).isEmpty());
    }
}

// The empty scenario makes run leave both SDK variables unset. The address is the one that works
// in the first test, so the expected message puts the stop down to the plug-in lookup and not to a
// failed connection.
TEST_F(TobiiProgramTest, WithoutAnSdkTobiiIsLookedForAsAPluginLibrary)
{
    const TobiiRun result = run(QStringLiteral("/ipaddress = \"127.0.0.2\""), QByteArray());
    EXPECT_EQ(result.program.exitCode, 0);
    EXPECT_TRUE(result.program.console.contains(
        QStringLiteral("Unable to load eyetracker plugin 'Tobii' due to error: 'Unable to find eye tracker "
                       "plugin 'Tobii'!'.")))
        << result.program.console.toStdString();
}

} // namespace
