// Scripts with an eyetracker element run by the program in monkey mode on the simulated platform,
// with AREYETRACKERS at the sample plug-in: what the plug-in is asked (its call journal), what the
// run reports, and the gaze values the data file records.

#include "tests/support/ProgramRun.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <functional>
#include <vector>

namespace {

using arvella::testsupport::ProgramRun;
using arvella::testsupport::readTextFile;
using arvella::testsupport::runProgram;

// These names become the header cells that lookRow uses as keys, so a property has to be listed
// here before a case can check it in its row. trialcode has to stay first, because lookRow tells
// the trials apart by their first cell.
const QString Columns = QStringLiteral(
    "trialcode, correct, eyetracker.lasttimestamp, eyetracker.lastmarker, eyetracker.lastx, eyetracker.lastleftvalidity, "
    "eyetracker.lastrightvalidity, eyetracker.lastleftpupilwidth, eyetracker.lastpupilwidth, eyetracker.maxleftpupilwidth, "
    "eyetracker.maxpupilheight, eyetracker.minleftpupilwidth, eyetracker.minleftpupilheight, eyetracker.minpupilwidth, "
    "eyetracker.meanleftpupilwidth, eyetracker.meanleftpupilheight, eyetracker.meanrightpupilwidth, "
    "eyetracker.meanpupilwidth, eyetracker.meanpupilheight, eyetracker.label, eyetracker.samplecount");

// A box at the top-left corner, (0, 0) to (100, 100) in window pixels; gaze on the box is the
// response of the trial "look". The trial before it starts a port stimulus of the eye tracker,
// which sets marker 77.
QString script(const QString& trackerBody)
{
    // /position names the centre of the box, so it reaches from 50 - 100/2 = 0 to 50 + 100/2 = 100
    // on both axes. The two-argument arg() fills %1 and %2 in a single pass, so a percent sign
    // inside trackerBody is not taken for a placeholder.
    return QStringLiteral("<eyetracker>\n%1\n</eyetracker>\n"
                          "<shape box>\n/shape = rectangle\n/size = (100px, 100px)\n/position = (50px, 50px)\n"
                          "/color = red\n</shape>\n"
                          "<port mark>\n/port = eyetracker\n/items = (77)\n/erase = false\n</port>\n"
                          "<trial look>\n/stimulusframes = [1 = box]\n/inputdevice = eyetracker\n"
                          "/validresponse = (box)\n/correctresponse = (box)\n/timeout = 5000\n</trial>\n"
                          "<trial pre>\n/stimulusframes = [1 = mark]\n/validresponse = (noresponse)\n/timeout = 50\n</trial>\n"
                          "<block b>\n/trials = [1 = pre; 2 = look]\n</block>\n<expt>\n/blocks = [1 = b]\n</expt>\n"
                          "<data>\n/columns = [%2]\n</data>\n")
        .arg(trackerBody, Columns);
}

// The data file's row of the trial "look", by column.
QMap<QString, QString> lookRow(const QString& path)
{
    const QStringList lines = readTextFile(path).split(QStringLiteral("\r\n"));
    QMap<QString, QString> row;
    if (lines.isEmpty())
        return row;
    const QStringList header = lines.at(0).split(u'\t');
    for (const QString& line : lines.mid(1)) {
        const QStringList cells = line.split(u'\t');
        if (cells.value(0) != QLatin1String("look"))
            continue;
        // The shorter of header and line sets the limit, so a short line leaves the remaining
        // columns out of the map. Were there several rows of the trial, the last one would win,
        // because insert() replaces a value.
        for (qsizetype i = 0; i < header.size() && i < cells.size(); ++i)
            row.insert(header.at(i), cells.at(i));
    }
    return row;
}

// One run of the program and what is expected of it. The cases are written as positional braced
// lists, so a new field belongs at the end, or the lists have to be adapted. An empty list, map or
// function switches its comparison or step off.
struct Case
{
    const char* what;
    QString tracker; // the eyetracker element's body
    // In these tests 1 goes with a run that was carried through and 0 with one that was refused or
    // stopped, contrary to the usual shell convention.
    int exitCode;
    QStringList consoleHas = {};
    // The beginnings of lines the journal must hold in this order (others may come between).
    QStringList journal = {};
    QMap<QString, QString> row = {};
    // Laid over the defaults of runCases, so an entry of the same name replaces one; {folder} in a
    // value stands for the case's temporary folder.
    QMap<QString, QString> environment = {};
    // Called after the script is written and before the program starts, to put further files in
    // place.
    std::function<void(const QString& folder)> prepare = {};
    std::function<void(const QString& folder)> check = {};
};

class EyeTrackerProgramTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(arvella::testsupport::widgetApplication(), nullptr); }

    // Gives each case a folder and a program run of its own, so neither journal nor data file
    // carries over to the next. The ASSERT checks leave the whole function, so the cases after a
    // run that does not finish are not tried; the EXPECT checks let the remaining cases go on.
    void runCases(const std::vector<Case>& cases)
    {
        for (const Case& entry : cases) {
            SCOPED_TRACE(entry.what);
            QTemporaryDir folder;
            ASSERT_TRUE(folder.isValid());
            const QString path = folder.filePath(QStringLiteral("eye.arx"));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(script(entry.tracker).toUtf8());
            // Closing flushes the buffered text; the program could otherwise read an incomplete
            // script.
            file.close();
            // An ASSERT that fails inside prepare returns from that function only, and the program
            // is started all the same.
            if (entry.prepare)
                entry.prepare(folder.path());
            QMap<QString, QString> environment{
                {QStringLiteral("AREYETRACKERS"), QStringLiteral(ARVELLA_EYETRACKERS_DIR)},
                {QStringLiteral("SAMPLETRACKER_JOURNAL"), folder.filePath(QStringLiteral("journal.txt"))},
            };
            // insert() overwrites, which is how a case points AREYETRACKERS to its own folder. The
            // value is copied first because replace() changes the string in place and the case is
            // const.
            for (auto it = entry.environment.cbegin(); it != entry.environment.cend(); ++it)
                environment.insert(it.key(), QString(it.value()).replace(QStringLiteral("{folder}"), folder.path()));

            // The 7 given with -s comes back in the name of the file that disconnect writes,
            // sampletracker_7.txt.
            const ProgramRun run = runProgram({path, QStringLiteral("-s"), QStringLiteral("7"), QStringLiteral("-g"),
                                               QStringLiteral("1"), QStringLiteral("-m"), QStringLiteral("monkey")},
                                              folder.path(), environment);
            ASSERT_TRUE(run.finished) << run.console.toStdString();
            EXPECT_EQ(run.exitCode, entry.exitCode) << run.console.toStdString();
            for (const QString& text : entry.consoleHas)
                EXPECT_TRUE(run.console.contains(text)) << "missing " << text.toStdString() << " in:\n"
                                                        << run.console.toStdString();
            const QStringList journal = readTextFile(folder.filePath(QStringLiteral("journal.txt"))).split(u'\n');
            // The position is kept from one expected line to the next, which is what enforces the
            // order. It stays on the line just matched, so repeated calls are not counted here; a
            // case that needs a count makes it in check.
            qsizetype at = 0;
            for (const QString& line : entry.journal) {
                // Matching the beginning keeps "connect" from being met by a "disconnect" line and
                // lets an entry leave out the arguments that follow a call.
                while (at < journal.size() && !journal.at(at).startsWith(line))
                    ++at;
                EXPECT_LT(at, journal.size()) << "journal lacks " << line.toStdString() << " in order:\n"
                                              << journal.join(u'\n').toStdString();
            }
            if (!entry.row.isEmpty()) {
                const QMap<QString, QString> row = lookRow(folder.filePath(QStringLiteral("eye.ardat")));
                // A column missing from the file reads as an empty string through value(), and so
                // fails against an expected text that is not empty.
                for (auto it = entry.row.cbegin(); it != entry.row.cend(); ++it)
                    EXPECT_EQ(row.value(it.key()).toStdString(), it.value().toStdString()) << it.key().toStdString();
            }
            if (entry.check)
                entry.check(folder.path());
        }
    }
};

const QString Plugin = QStringLiteral("/plugin = \"sampletracker\"");

QString loadError(const QString& name, const QString& reason)
{
    return QStringLiteral("Unable to load eyetracker plugin '%1' due to error: '%2'.").arg(name, reason);
}

TEST_F(EyeTrackerProgramTest, APluginThatCannotBeLoadedSaysWhyAndTheRunDoesNotStart)
{
    // A file with a library's name but plain text inside gets past the search for the plug-in and
    // fails only when it is loaded.
    const auto notALibrary = [](const QString& folder) {
        QDir(folder).mkdir(QStringLiteral("trackers"));
        QFile file(folder + QStringLiteral("/trackers/broken.so"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a library");
    };
    // The cases follow the loading step by step: finding the library, resolving its functions,
    // creating the tracker, then giving it the host and the session data. SAMPLETRACKER_FAIL names
    // the step at which the sample plug-in gives up. For "broken" the message is checked in two
    // pieces, because the path of the temporary folder stands between them.
    runCases({
        {"no such plug-in", QStringLiteral("/plugin = \"nosuchtracker\""), 0,
         {loadError(QStringLiteral("nosuchtracker"), QStringLiteral("Unable to find eye tracker plugin 'nosuchtracker'!"))}},
        {"a path is no plug-in name", QStringLiteral("/plugin = \"../eyetrackers/sampletracker\""), 0,
         {loadError(QStringLiteral("../eyetrackers/sampletracker"),
                    QStringLiteral("Unable to find eye tracker plugin '../eyetrackers/sampletracker'!"))}},
        {"a library without DestroyEyeTracker", QStringLiteral("/plugin = \"sampletracker_nodestroy\""), 0,
         {loadError(QStringLiteral("sampletracker_nodestroy"),
                    QStringLiteral("Failed to resove DestroyEyeTracker from sampletracker_nodestroy!"))}},
        {"CreateEyeTracker fails", Plugin, 0,
         {loadError(QStringLiteral("sampletracker"), QStringLiteral("Failed to create eye tracker from sampletracker!"))},
         {QStringLiteral("CreateEyeTracker")}, {}, {{QStringLiteral("SAMPLETRACKER_FAIL"), QStringLiteral("create")}}},
        {"CreateEyeTracker succeeds without a tracker", Plugin, 0,
         {loadError(QStringLiteral("sampletracker"),
                    QStringLiteral("Failed to create eye tracker from sampletracker! Got success, but no eye tracker pointer."))},
         {}, {}, {{QStringLiteral("SAMPLETRACKER_FAIL"), QStringLiteral("createnull")}}},
        {"setHost fails; the created tracker is still destroyed", Plugin, 0,
         {loadError(QStringLiteral("sampletracker"), QStringLiteral("Failed to set eye tracker host from sampletracker!"))},
         {QStringLiteral("CreateEyeTracker"), QStringLiteral("setHost"), QStringLiteral("DestroyEyeTracker")}, {},
         {{QStringLiteral("SAMPLETRACKER_FAIL"), QStringLiteral("sethost")}}},
        {"setSessionData fails", Plugin, 0,
         {loadError(QStringLiteral("sampletracker"), QStringLiteral("Failed to set eye tracker session data from sampletracker!"))},
         {QStringLiteral("DestroyEyeTracker")}, {}, {{QStringLiteral("SAMPLETRACKER_FAIL"), QStringLiteral("sessiondata")}}},
        {"a file that is no library", QStringLiteral("/plugin = \"broken\""), 0,
         {QStringLiteral("Unable to load eyetracker plugin 'broken' due to error: 'Failed to load eye tracker: "),
          QStringLiteral("/trackers/broken.so Error: ")},
         {}, {}, {{QStringLiteral("AREYETRACKERS"), QStringLiteral("{folder}/trackers")}}, notALibrary},
        {"an empty plug-in name", QStringLiteral("/plugin = \"\""), 0, {QStringLiteral("Can't create eye tracker without pluginName!")}},
        {"an unquoted plug-in name", QStringLiteral("/plugin = sampletracker"), 0, {QStringLiteral("Missing double quotes.")}},
    });
}

TEST_F(EyeTrackerProgramTest, TheSettingsStoreNamesALibraryWhenTheFolderHasNone)
{
    // The INI section [4] and the backslash in the key make this the setting
    // 4/EyeTrackers/viasettings. Its value is the full path of the library, so the file name need
    // not match the plug-in name.
    const auto settings = [](const QString& folder) {
        QDir(folder).mkpath(QStringLiteral("config/Ternwick"));
        QFile file(folder + QStringLiteral("/config/Ternwick/Arvella.conf"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[4]\nEyeTrackers\\viasettings=" ARVELLA_EYETRACKERS_DIR "/libsampletracker.so\n");
    };
    // AREYETRACKERS leads to the temporary folder, which holds no library, so only the stored path
    // can have supplied the calls seen in the journal.
    runCases({
        {"a path in the user's settings", QStringLiteral("/plugin = \"viasettings\""), 1, {},
         {QStringLiteral("CreateEyeTracker"), QStringLiteral("connect"), QStringLiteral("DestroyEyeTracker")}, {},
         {{QStringLiteral("AREYETRACKERS"), QStringLiteral("{folder}")}}, settings},
    });
}

TEST_F(EyeTrackerProgramTest, ARunConnectsWithTheStoredAttributesAndEndsByDisconnectingOnce)
{
    const QString samples = QStringLiteral("/samples = \"50,50,0,0,5\"");
    // The first script gives threaded before Label and samples, and the journal must show them
    // sorted, with Label in lower case. With one sample for each activation, the windows of "pre"
    // and "look" add up to a samplecount of 1 + 1 = 2. Both refusals come after the tracker
    // exists, so the journal has to show the tear-down even though the exit code is 0.
    runCases({
        {"attributes in name order before connect, written before and after /plugin",
         QStringLiteral("/threaded = \"0\"\n/Label = \"L1\"\n%1\n%2").arg(Plugin, samples), 1, {},
         {QStringLiteral("CreateEyeTracker"), QStringLiteral("setHost"), QStringLiteral("setSessionData"),
          QStringLiteral("setAttributeValue label=L1"), QStringLiteral("setAttributeValue samples=50,50,0,0,5"),
          QStringLiteral("setAttributeValue threaded=0"), QStringLiteral("connect"), QStringLiteral("calibrate"),
          QStringLiteral("setMarker 77"), QStringLiteral("activate"), QStringLiteral("deactivate"),
          QStringLiteral("disconnect"), QStringLiteral("DestroyEyeTracker")},
         {{QStringLiteral("correct"), QStringLiteral("1")}, {QStringLiteral("eyetracker.label"), QStringLiteral("L1")},
          // Both trials' windows activate the plug-in.
          {QStringLiteral("eyetracker.samplecount"), QStringLiteral("2")}},
         {},
         {},
         [](const QString& folder) {
             // disconnect wrote its file beside the data, once.
             EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/sampletracker_7.txt")));
             const QString journal = readTextFile(folder + QStringLiteral("/journal.txt"));
             // The ordered comparison would pass with a second call further on, so the calls are
             // counted in the whole text.
             EXPECT_EQ(journal.count(QStringLiteral("DestroyEyeTracker")), 1) << journal.toStdString();
             EXPECT_EQ(journal.count(QStringLiteral("disconnect")), 1) << journal.toStdString();
         }},
        {"a property the plug-in answers without a text reads as empty",
         QStringLiteral("%1\n%2\n/label = \"L1\"").arg(Plugin, samples), 1, {}, {},
         {{QStringLiteral("correct"), QStringLiteral("1")}, {QStringLiteral("eyetracker.label"), QString()}},
         {{QStringLiteral("SAMPLETRACKER_FAIL"), QStringLiteral("silentproperties")}}},
        {"a refused connect stops the run, which still disconnects and destroys",
         QStringLiteral("%1\n/connectresult = \"0\"").arg(Plugin), 0, {QStringLiteral("Sample tracker refused to connect.")},
         {QStringLiteral("connect"), QStringLiteral("disconnect"), QStringLiteral("DestroyEyeTracker")}},
        {"a refused calibration as well", QStringLiteral("%1\n/calibrateresult = \"0\"").arg(Plugin), 0,
         {QStringLiteral("Sample tracker calibration failed.")},
         {QStringLiteral("connect"), QStringLiteral("calibrate"), QStringLiteral("disconnect"), QStringLiteral("DestroyEyeTracker")}},
    });
}

// The samples: (300, 300) is off the box, (20, 20) on it. Pupils are left width, left height,
// right width, right height; validities below 2 count.
TEST_F(EyeTrackerProgramTest, TheWindowsStatisticsReachTheDataColumns)
{
    // The fields are x, y, left validity, right validity and time stamp, then the four pupil
    // sizes. Only the second sample lies on the box, and it also supplies the "last" values.
    const QString samples = QStringLiteral("/samples = \"300,300,0,2,100,2,3,9,9; 20,20,1,0,200,-1,0,4,6\"");
    // Left width averages (2 + -1) / 2 = 0.5 and left height (3 + 0) / 2 = 1.5, so sizes of zero
    // or less still count in the means. The right eye counts in the second sample alone, giving 4
    // and 6. The means for both eyes are the middle of the two eye means, (0.5 + 4) / 2 = 2.25 and
    // (1.5 + 6) / 2 = 3.75, not the mean of all three readings.
    const QMap<QString, QString> row{
        {QStringLiteral("correct"), QStringLiteral("1")},
        {QStringLiteral("eyetracker.lasttimestamp"), QStringLiteral("200")},
        {QStringLiteral("eyetracker.lastmarker"), QStringLiteral("77")},
        {QStringLiteral("eyetracker.lastx"), QStringLiteral("20")},
        {QStringLiteral("eyetracker.lastleftvalidity"), QStringLiteral("1")},
        {QStringLiteral("eyetracker.lastrightvalidity"), QStringLiteral("0")},
        {QStringLiteral("eyetracker.lastleftpupilwidth"), QStringLiteral("-1")},
        {QStringLiteral("eyetracker.lastpupilwidth"), QStringLiteral("4")},
        {QStringLiteral("eyetracker.maxleftpupilwidth"), QStringLiteral("2")},
        // The first sample's right eye (validity 2) is left out.
        {QStringLiteral("eyetracker.maxpupilheight"), QStringLiteral("6")},
        // Negative and zero sizes are never a minimum.
        {QStringLiteral("eyetracker.minleftpupilwidth"), QStringLiteral("2")},
        {QStringLiteral("eyetracker.minleftpupilheight"), QStringLiteral("3")},
        {QStringLiteral("eyetracker.minpupilwidth"), QStringLiteral("4")},
        {QStringLiteral("eyetracker.meanleftpupilwidth"), QStringLiteral("0.5")},
        {QStringLiteral("eyetracker.meanleftpupilheight"), QStringLiteral("1.5")},
        {QStringLiteral("eyetracker.meanrightpupilwidth"), QStringLiteral("4")},
        {QStringLiteral("eyetracker.meanpupilwidth"), QStringLiteral("2.25")},
        {QStringLiteral("eyetracker.meanpupilheight"), QStringLiteral("3.75")},
    };
    // On the run thread the full row can be compared. With the plug-in's thread only the outcome
    // and the count are checked: two samples in each of two windows make 4.
    runCases({
        {"samples sent on the run thread", QStringLiteral("%1\n%2").arg(Plugin, samples), 1, {}, {}, row},
        // Whether the thread's samples or the monkey's gaze reach the box first is up to the
        // threads; every sample of both windows is delivered either way.
        {"samples sent from the plug-in's own thread", QStringLiteral("%1\n%2\n/threaded = \"1\"").arg(Plugin, samples), 1,
         {}, {}, {{QStringLiteral("correct"), QStringLiteral("1")}, {QStringLiteral("eyetracker.samplecount"), QStringLiteral("4")}}},
    });
}

// The count runs 1, 2, 0, 1, 2, 3 over the six samples. Counting without the restart would reach 3
// at the fourth sample already.
TEST_F(EyeTrackerProgramTest, TheHitCountThresholdCountsConsecutiveSamplesOnTheBoxOnce)
{
    // Two on the box, one off it (the count starts again), then three on it: the third of those
    // is the response.
    const QString samples = QStringLiteral("/samples = \"20,20,0,0,1; 30,30,0,0,2; 300,300,0,0,3; 20,20,0,0,4; 20,20,0,0,5; "
                                           "20,20,0,0,6\"");
    runCases({
        {"three in a row", QStringLiteral("%1\n%2\n/aoihitcountthreshold = 3").arg(Plugin, samples), 1, {}, {},
         {{QStringLiteral("correct"), QStringLiteral("1")}, {QStringLiteral("eyetracker.lasttimestamp"), QStringLiteral("6")}}},
        {"a threshold below 1 is refused", QStringLiteral("%1\n/aoihitcountthreshold = 0").arg(Plugin), 0, {}},
    });
}

} // namespace
