// The run's speech engine on its recognisers: rules made from rule texts, recordings recognised
// by pocketsphinx (espeak-ng speaks them), phrases posted as owned texts with their latency, none
// for a phrase begun before the window, and latencies as differences of whole clock readings.

#include "engine/host/RunContext.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/native/devices/SpeechEngine.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/core/SimClock.h"
#include "platform/speech/PocketSphinxRecognizer.h"
#include "platform/speech/SimRecognizer.h"
#include "platform/window/RunMessage.h"
#include "platform/window/RunQueue.h"
#include "tests/support/EnvironmentSkip.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/SpokenWords.h"
#include "tests/support/TextLines.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace arvella {
namespace {

using testsupport::lines;

// Checks the speech engine against a scripted recogniser on a simulated clock, and against
// pocketsphinx on recordings made during the test. Scripted phrases pass through the engine to the
// run queue, where a helper takes them off again as lines of text to compare. The phrase script,
// the run queue and the installed clock are shared beyond one fixture, so set-up and tear-down
// reset them around each test. In the timed test a rule is added and activated before recognition
// starts, and latencies count from the start mark set after that.
class SpeechEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::setClockForTesting(&clock);
        platform::runQueue().drain();
    }
    void TearDown() override
    {
        platform::simSpeechScript().clear();
        platform::runQueue().drain();
        // The installed clock is a member of this fixture, so the pointer must be withdrawn before
        // the fixture is destroyed.
        platform::setClockForTesting(nullptr);
    }
    // An engine on the simulated recogniser, which it lets the test see.
    std::unique_ptr<SpeechEngine> simEngine(platform::SimRecognizer*& recognizer)
    {
        auto owned = std::make_unique<platform::SimRecognizer>();
        // The pointer is read before the move, which leaves owned null. The engine owns the
        // recogniser from then on, so a test may use the pointer only while its engine lives.
        recognizer = owned.get();
        return std::make_unique<SpeechEngine>(context, std::move(owned));
    }
    // The speech results on the run queue: "<event id> <text>" each.
    static QStringList postedResults()
    {
        // Reading is destructive: each message is taken off the queue until none of this id is
        // left, so a second call sees only what was posted since. Messages with other ids stay
        // queued.
        QStringList results;
        while (std::optional<platform::RunMessage> message =
                   platform::runQueue().take(platform::RunMessageId::SpeechResult, platform::RunMessageId::SpeechResult)) {
            const QString* text = message->payloadAs<QString>();
            results << QStringLiteral("%1 %2").arg(message->wParam).arg(text != nullptr ? *text : QStringLiteral("<none>"));
        }
        return results;
    }
    // Multiplies before dividing, so a clock frequency that is no multiple of 1000 loses less than
    // one count.
    qint64 ms(qint64 value) const { return value * clock.frequency() / 1000; }

    platform::SimClock clock{3'000'000};
    RunContext context;
};

TEST_F(SpeechEngineTest, RuleTextsMakeOneRuleOfTheirLinesOrDictation)
{
    struct Case
    {
        const char* text;
        QStringList phrases; // empty: dictation
    };
    // Carriage returns and blank lines, including lines of spaces only, give no phrase, while a
    // space inside a line stays: the second text yields just red and blue, and dark red is one
    // phrase.
    const Case cases[] = {
        {"red\nblue", {"red", "blue"}},
        {"\n\nred\r\n\n  \r\nblue\n\n", {"red", "blue"}},
        {"dark red", {"dark red"}},
        {"", {}},
        {"\n\r\n \n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        platform::SimRecognizer* recognizer = nullptr;
        std::unique_ptr<SpeechEngine> engine = simEngine(recognizer);
        ASSERT_TRUE(engine->initialize());
        EXPECT_TRUE(engine->addRule(QStringLiteral("trial.t1"), QLatin1String(c.text)));
        EXPECT_EQ(lines(recognizer->grammar(QStringLiteral("trial.t1"))), lines(c.phrases));
        // Dictation has an empty grammar, so the comparison above could not tell it from a rule
        // that lost its phrases.
        EXPECT_EQ(recognizer->isDictation(QStringLiteral("trial.t1")), c.phrases.isEmpty());
        // A new rule replaces the last.
        EXPECT_TRUE(engine->addRule(QStringLiteral("other"), QStringLiteral("green")));
        EXPECT_FALSE(recognizer->hasSearch(QStringLiteral("trial.t1")));
    }
}

TEST_F(SpeechEngineTest, PhrasesArePostedAsOwnedTextsUnlessTheyBeganBeforeTheWindow)
{
    // Each entry holds the text, the event id (38 for a recognition, 39 for a hypothesis), and the
    // begin and end in milliseconds from the window's opening. The begin decides: early ends
    // inside the window at 100 but began at -1, so it is dropped.
    platform::simSpeechScript().setPhrases({{QStringLiteral("early"), 38, -1, 100},
                                            // Begun as the window opened: an answer of latency 0.
                                            {QStringLiteral("at once"), 38, 0, 150},
                                            {QStringLiteral("bl"), 39, 420, 500},
                                            {QStringLiteral("blue"), 38, 420, 900}});
    platform::SimRecognizer* recognizer = nullptr;
    std::unique_ptr<SpeechEngine> engine = simEngine(recognizer);
    ASSERT_TRUE(engine->initialize());
    ASSERT_TRUE(engine->addRule(QStringLiteral("trial.t1"), QStringLiteral("Blue\nRed")));
    ASSERT_TRUE(engine->activateRule(QStringLiteral("trial.t1")));
    ASSERT_TRUE(engine->startRecognition());
    engine->markStartTime();
    // At 600 ms only the hypothesis bl, which ended at 500, has set the latency to 420; blue does
    // not end until 900.
    clock.sleepUntil(clock.counts() + ms(600));
    EXPECT_EQ(engine->lastLatency(), 420);
    clock.sleepUntil(clock.counts() + ms(1000));
    ASSERT_TRUE(engine->stopRecognition());
    // The rule's own spelling; the hypothesis keeps what was heard.
    EXPECT_EQ(lines(postedResults()), lines(QStringList{"38 at once", "39 bl", "38 Blue"}));
    // Still 420, because blue also began then; its end at 900 does not count.
    EXPECT_EQ(engine->lastLatency(), 420);

    // flush takes what the run did not.
    ASSERT_TRUE(engine->startRecognition());
    engine->markStartTime();
    // Runs past 900, the end of the last scripted phrase, so that flush has results to remove.
    clock.sleepUntil(clock.counts() + ms(1000));
    engine->stopRecognition();
    EXPECT_TRUE(engine->flush());
    EXPECT_TRUE(postedResults().isEmpty());

    // Without an active rule nothing listens.
    engine->deactivateRule(QStringLiteral("trial.t1"));
    // Starting still succeeds with no active rule; only the recogniser stays idle.
    ASSERT_TRUE(engine->startRecognition());
    EXPECT_FALSE(recognizer->isListening());
}

TEST_F(SpeechEngineTest, LatenciesSubtractWholeClockReadings)
{
    const qint64 f = platform::CountsPerSecond;
    const qint64 day = 86'400 * f;
    struct Case
    {
        const char* name;
        qint64 start;
        qint64 phrase;
        qint64 latency;
    };
    // Across midnight the start lies f/10 before the day's end and the phrase f/5 after it, so
    // 3f/10 counts make 300 ms. The hour case spans two seconds and one count, and that count must
    // not show in the 2000. A phrase before the window keeps its negative sign.
    const Case cases[] = {
        {"within a second", 5 * f, 5 * f + f / 4, 250},
        // A phrase after midnight answers a window opened before it.
        {"across midnight", day - f / 10, day + f / 5, 300},
        {"across the hour", 3600 * f - 1, 3600 * f + 2 * f, 2000},
        {"before the window", 10 * f, 10 * f - f / 100, -10},
        {"far into the run", 4'000'000 * f, 4'000'000 * f + 61 * f, 61'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SpeechEngine::phraseLatency(c.start, c.phrase, f), c.latency);
    }
}

TEST_F(SpeechEngineTest, AMissingModelIsNamedAndUserTrainingShowsNothing)
{
    testing::MessageCapture capture;
    // Built on the capture's context, not the fixture's, so that the error lands in g_sent.
    SpeechEngine engine(capture.context, std::make_unique<platform::PocketSphinxRecognizer>(QStringLiteral("/no/model")));
    EXPECT_FALSE(engine.initialize());
    ASSERT_EQ(testing::g_sent.size(), 1u);
    EXPECT_EQ(testing::g_sent[0].kind(), RuntimeMessageKind::ExecutionError);
    // The message's line break is the host's to show (it arrives as a blank).
    EXPECT_EQ(lines(testing::g_sent[0].text().simplified()),
              lines(QStringLiteral("Failed to load the PocketSphinx Speech Recognition Engine. Make sure the engine is "
                                   "installed. Internal error message: model folder '/no/model' holds no acoustic "
                                   "model and dictionary")));
    // A failed initialisation does not withdraw the engine as the current instance.
    EXPECT_EQ(SpeechEngine::instance(), &engine);
    EXPECT_FALSE(engine.showUserTraining(nullptr));
}

TEST_F(SpeechEngineTest, RecordingsAreRecognisedWithTheRule)
{
    // Takes out the simulated clock that SetUp installed; tear-down may do so again without harm.
    platform::setClockForTesting(nullptr);
    const std::vector<qint16> red = testsupport::spokenWords(QStringLiteral("red"));
    if (red.empty())
        ARVELLA_ENVIRONMENT_SKIP("espeak-ng does not speak here");
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString spoken = folder.filePath(QStringLiteral("red.wav"));
    const QString quiet = folder.filePath(QStringLiteral("silence.wav"));
    ASSERT_TRUE(testsupport::writeSpokenWave(spoken, testsupport::joined({testsupport::silence(300), red,
                                                                          testsupport::silence(800)})));
    ASSERT_TRUE(testsupport::writeSpokenWave(quiet, testsupport::silence(1500)));

    SpeechEngine engine(context, std::make_unique<platform::PocketSphinxRecognizer>());
    // A model that will not load is a matter of the machine, so the test is skipped rather than
    // failed.
    if (!engine.initialize())
        ARVELLA_ENVIRONMENT_SKIP("the pocketsphinx model does not load");
    ASSERT_TRUE(engine.addRule(QStringLiteral("trial.t1"), QStringLiteral("Red\nblue")));
    struct Case
    {
        QString path;
        const char* heard;
    };
    for (const Case& c : {Case{spoken, "Red"}, Case{quiet, "?"}}) {
        SCOPED_TRACE(c.heard);
        // The preset differs from both expected answers, so a call that left the text untouched
        // would fail. Silence also counts as success, with a question mark as its text.
        QString text = QStringLiteral("unset");
        EXPECT_TRUE(engine.recognizeWaveFile(c.path, QStringLiteral("trial.t1"), text));
        EXPECT_EQ(text, QLatin1String(c.heard));
    }
    // Nothing of the recording reaches the run.
    EXPECT_TRUE(postedResults().isEmpty());
}

} // namespace
} // namespace arvella
