// Whole scripts answered aloud, run through the engine host on the simulated platform: the
// simulated recogniser hears the scripted phrases (human mode), pocketsphinx hears a recording
// the simulated microphone replays (ARVELLA_AUDIO_INPUT_FILE), the monkey answers naming trials
// (monkey mode), and a naming trial's correct responses are its valid ones.

#include "platform/speech/SimRecognizer.h"
#include "tests/support/EnvironmentSkip.h"
#include "tests/support/HostScriptRun.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/SpokenWords.h"
#include "tests/support/TextLines.h"

#include <gtest/gtest.h>

namespace arvella {
namespace {

using testsupport::lines;

const QString Columns = QStringLiteral("<data> /columns = [trialcode, response, correct, latency] </data>\n");
const QStringList RowColumns = {"trialcode", "response", "correct", "latency"};

class SpeechRunTest : public testsupport::HostScriptRun
{
protected:
    void TearDown() override
    {
        platform::simSpeechScript().clear();
        HostScriptRun::TearDown();
    }
    // The participant says text ms after each response window opens (the recogniser hands it on
    // 400 ms later).
    static void says(const QString& text, qint64 ms)
    {
        platform::simSpeechScript().setPhrases({{text, platform::SpeechEvent::Recognition, ms, ms + 400}});
    }
};

TEST_F(SpeechRunTest, ANamingTrialTakesItsCorrectResponsesAsItsValidOnes)
{
    struct Case
    {
        const char* said;
        const char* row;
    };
    const Case cases[] = {
        {"red", "trialcode=n response=red correct=1 latency=420"},
        {"blue", "trialcode=n response=blue correct=1 latency=420"},
        // Another word is no valid answer: the trial waits for its time-out.
        {"green", "trialcode=n response= correct=0 latency=3000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        says(QLatin1String(c.said), 420);
        ASSERT_TRUE(run(Columns + QStringLiteral("<namingtrial n> /correctresponse = (\"red\", \"blue\") "
                                                 "/timeout = 3000 </namingtrial>\n"
                                                 "<block b> /trials = [1 = n] </block>\n")))
            << receivedText();
        // Each run adds its row to the data file.
        EXPECT_EQ(lines(rows(RowColumns).value(int(&c - cases))), lines(QLatin1String(c.row))) << receivedText();
        EXPECT_TRUE(received(RuntimeMessageKind::ExecutionError).isEmpty()) << receivedText();
    }
}

TEST_F(SpeechRunTest, ASpeechTrialTakesThePhraseAsTheScriptSpellsItTimedFromItsStart)
{
    says(QStringLiteral("yes"), 650);
    ASSERT_TRUE(run(Columns + QStringLiteral("<trial t> /inputdevice = speech /validresponse = (\"Yes\", \"No\") "
                                             "/correctresponse = (\"Yes\") /timeout = 3000 </trial>\n"
                                             "<block b> /trials = [1-2 = t] </block>\n")))
        << receivedText();
    EXPECT_EQ(lines(rows(RowColumns)), lines(QStringList{"trialcode=t response=Yes correct=1 latency=650",
                                                         "trialcode=t response=Yes correct=1 latency=650"}));
}

TEST_F(SpeechRunTest, APhraseBegunBeforeTheWindowOpenedIsNoAnswer)
{
    says(QStringLiteral("red"), -50);
    ASSERT_TRUE(run(Columns + QStringLiteral("<namingtrial n> /correctresponse = (\"red\") /timeout = 2000 "
                                             "</namingtrial>\n<block b> /trials = [1 = n] </block>\n")))
        << receivedText();
    EXPECT_EQ(lines(rows(RowColumns)), lines(QStringList{"trialcode=n response= correct=0 latency=2000"}));
}

TEST_F(SpeechRunTest, AWordTheDictionaryLacksIsReportedOnceAndLeftOut)
{
    platform::simSpeechScript().setUnknownWords({QStringLiteral("zebra")});
    says(QStringLiteral("lion"), 300);
    ASSERT_TRUE(run(Columns + QStringLiteral("<namingtrial n1> /correctresponse = (\"lion\", \"zebra\") /timeout = 2000 "
                                             "</namingtrial>\n"
                                             "<namingtrial n2> /correctresponse = (\"Zebra\") /timeout = 2000 "
                                             "</namingtrial>\n"
                                             "<block b> /trials = [1 = n1; 2 = n2] </block>\n")))
        << receivedText();
    const QStringList warnings = received(RuntimeMessageKind::ScriptWarning);
    EXPECT_EQ(warnings.filter(QStringLiteral("zebra"), Qt::CaseInsensitive).size(), 1) << receivedText();
    EXPECT_EQ(rows(RowColumns).value(0), QStringLiteral("trialcode=n1 response=lion correct=1 latency=300"));
}

TEST_F(SpeechRunTest, TheMonkeyNamesTheCorrectWordAfterItsLatency)
{
    ASSERT_TRUE(run(Columns + QStringLiteral("<monkey> /latencydistribution = constant(300) /percentcorrect = 100 "
                                             "</monkey>\n"
                                             "<namingtrial n> /correctresponse = (\"red\") </namingtrial>\n"
                                             "<block b> /trials = [1-2 = n] </block>\n"),
                    QStringLiteral("monkey")))
        << receivedText();
    EXPECT_EQ(lines(rows(RowColumns)), lines(QStringList{"trialcode=n response=red correct=1 latency=300",
                                                         "trialcode=n response=red correct=1 latency=300"}));
}

// The simulated microphone replays the recording from the start of each response window, and
// pocketsphinx hears it: the phrase is timed from the window's start by its place in the audio.
TEST_F(SpeechRunTest, PocketsphinxHearsTheRecordingOfTheSimulatedMicrophone)
{
    const std::vector<qint16> blue = testsupport::spokenWords(QStringLiteral("blue"));
    if (blue.empty())
        ARVELLA_ENVIRONMENT_SKIP("espeak-ng does not speak here");
    const QString recording = write(QStringLiteral("blue.wav"), QString());
    ASSERT_TRUE(testsupport::writeSpokenWave(recording, testsupport::joined({testsupport::silence(500), blue})));
    const testsupport::ScopedVariable input("ARVELLA_AUDIO_INPUT_FILE", QFile::encodeName(recording));
    ASSERT_TRUE(run(Columns + QStringLiteral("<trial t> /inputdevice = speech /validresponse = (\"red\", \"blue\") "
                                             "/timeout = 5000 </trial>\n"
                                             "<block b> /trials = [1-2 = t] </block>\n")))
        << receivedText();
    const qint64 onset = 500 + qint64(testsupport::firstLoudSample(blue)) / 16;
    const QStringList rows = this->rows({"response", "latency"});
    ASSERT_EQ(rows.size(), 2) << receivedText();
    for (const QString& row : rows) {
        SCOPED_TRACE(row.toStdString());
        EXPECT_TRUE(row.startsWith(QStringLiteral("response=blue latency=")));
        EXPECT_NEAR(row.section(u'=', 2).toLongLong(), onset, 60);
    }
    EXPECT_TRUE(received(RuntimeMessageKind::ExecutionError).isEmpty()) << receivedText();
}

// A sound input that cannot be opened stops the run with the recogniser's load error, which
// names the input and says why.
TEST_F(SpeechRunTest, ASoundInputThatCannotOpenIsTheRecognisersLoadError)
{
    const testsupport::ScopedVariable input("ARVELLA_AUDIO_INPUT_FILE", QFile::encodeName(folderPath() + "/none.wav"));
    EXPECT_FALSE(run(Columns + QStringLiteral("<namingtrial n> /correctresponse = (\"red\") /timeout = 1000 "
                                              "</namingtrial>\n<block b> /trials = [1 = n] </block>\n")));
    const QStringList errors = received(RuntimeMessageKind::ExecutionError);
    ASSERT_FALSE(errors.isEmpty()) << receivedText();
    EXPECT_TRUE(errors.first().simplified().startsWith(
        QStringLiteral("Failed to load the PocketSphinx Speech Recognition Engine. Make sure the engine is installed. "
                       "Internal error message: capture device ")))
        << receivedText();
    EXPECT_TRUE(errors.first().contains(QStringLiteral("none.wav"))) << receivedText();
}

// The settings a naming trial has no use for are refused as unknown (by the attribute scan, which
// knows the element's attributes, so as warnings), and a response element in mode anyresponse is
// refused for it.
TEST_F(SpeechRunTest, NamingTrialSettingsThatCannotBeGiven)
{
    struct Case
    {
        const char* attribute;
        RuntimeMessageKind kind;
        const char* message;
    };
    const Case cases[] = {
        {"/validresponse = (\"red\")", RuntimeMessageKind::ScriptWarning, "/validresponse is not a known attribute."},
        {"/validkeys = (\"red\")", RuntimeMessageKind::ScriptWarning, "/validkeys is not a known attribute."},
        {"/inputdevice = keyboard", RuntimeMessageKind::ScriptWarning, "/inputdevice is not a known attribute."},
        {"/response = any", RuntimeMessageKind::ScriptError, "'Anyreseponse' is not a valid setting for a namingtrial."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        clearReceived();
        run(Columns + QStringLiteral("<response any> /mode = anyresponse </response>\n"
                                     "<namingtrial n> /correctresponse = (\"red\") %1 /timeout = 100 </namingtrial>\n"
                                     "<block b> /trials = [1 = n] </block>\n")
                          .arg(QLatin1String(c.attribute)));
        const QStringList messages = received(c.kind);
        EXPECT_TRUE(std::any_of(messages.begin(), messages.end(),
                                [&c](const QString& text) { return text.contains(QLatin1String(c.message)); }))
            << receivedText();
    }
}

} // namespace
} // namespace arvella
