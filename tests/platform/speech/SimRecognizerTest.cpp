// The simulated recogniser hands on the scripted phrases at their instants while it listens, and
// none once it stopped; its dictionary and loading take the script's faults.

#include "platform/core/PerformanceCounter.h"
#include "platform/core/SimClock.h"
#include "platform/speech/SimRecognizer.h"

#include <gtest/gtest.h>

namespace arvella::platform {
namespace {

// The script is shared by the whole process, so TearDown clears it; otherwise one test's phrases
// or faults would reach the next. The clock is taken out there too, before the fixture that owns
// it is destroyed.
class SimRecognizerTest : public ::testing::Test
{
protected:
    void SetUp() override { setClockForTesting(&clock); }
    void TearDown() override
    {
        simSpeechScript().clear();
        setClockForTesting(nullptr);
    }
    // Milliseconds in counts of this clock, by its own frequency.
    qint64 ms(qint64 value) const { return value * clock.frequency() / 1000; }

    SimClock clock{2'000'000};
};

TEST_F(SimRecognizerTest, ScriptedPhrasesArriveOnTheClockWhileListening)
{
    // Each entry gives the text, the event, the phrase's start and its delivery, both in
    // milliseconds after start(). For "blue" the later of 900 and 0 counts, so it comes at 900.
    simSpeechScript().setPhrases({{QStringLiteral("re"), SpeechEvent::Hypothesis, 300, 320},
                                  {QStringLiteral("red"), SpeechEvent::Recognition, 300, 700},
                                  // Delivered no earlier than it begins.
                                  {QStringLiteral("blue"), SpeechEvent::Recognition, 900, 0}});
    SimRecognizer recognizer;
    QString failure;
    ASSERT_TRUE(recognizer.addGrammar(QStringLiteral("trial.t1"), {QStringLiteral("red")}, failure));
    // Adding a grammar does not select it, so there is nothing to listen for yet.
    EXPECT_FALSE(recognizer.start({})) << "nothing selected";
    ASSERT_TRUE(recognizer.select(QStringLiteral("trial.t1")));

    std::vector<std::pair<RecognizedPhrase, qint64>> received;
    const qint64 start = clock.counts();
    ASSERT_TRUE(recognizer.start([&](const RecognizedPhrase& phrase) { received.emplace_back(phrase, clock.counts()); }));
    // Well past the last delivery at 900 ms, so all three phrases are due by then.
    clock.sleepUntil(start + ms(2000));
    // Fatal, because the loop below indexes the three expected entries by the number received.
    ASSERT_EQ(received.size(), 3u);
    // The events are written as numbers, 39 for a hypothesis and 38 for a recognition, so a
    // changed value of the constants would show here.
    const struct
    {
        const char* text;
        qint32 eventId;
        qint64 startMs;
        qint64 deliveredMs;
    } expected[] = {{"re", 39, 300, 320}, {"red", 38, 300, 700}, {"blue", 38, 900, 900}};
    for (size_t i = 0; i < received.size(); ++i) {
        SCOPED_TRACE(expected[i].text);
        EXPECT_EQ(received[i].first.text, QLatin1String(expected[i].text));
        EXPECT_EQ(received[i].first.eventId, expected[i].eventId);
        // The phrase carries a count of the clock, not an offset, so the listening's start is
        // added to the scripted time.
        EXPECT_EQ(received[i].first.phraseStart, start + ms(expected[i].startMs));
        EXPECT_EQ(received[i].second, start + ms(expected[i].deliveredMs));
    }

    // A listening stopped before its phrases come hands on none.
    received.clear();
    recognizer.stop();
    // The script is still set and its times count from this new start, so the first phrase would
    // be due after 320 ms.
    ASSERT_TRUE(recognizer.start([&](const RecognizedPhrase& phrase) { received.emplace_back(phrase, clock.counts()); }));
    // Stopping at 200 ms comes before that first phrase. The wait after stop() then runs past
    // every scripted time, so a late delivery would be caught.
    clock.sleepUntil(clock.counts() + ms(200));
    recognizer.stop();
    clock.sleepUntil(clock.counts() + ms(2000));
    EXPECT_TRUE(received.empty());
}

TEST_F(SimRecognizerTest, FaultsComeFromTheScript)
{
    SimRecognizer recognizer;
    QString failure;
    EXPECT_TRUE(recognizer.load(failure));
    // The same recogniser loaded a moment ago: the script is read at each call, and its text comes
    // back unchanged as the failure.
    simSpeechScript().setLoadFailure(QStringLiteral("model folder '/x'"));
    EXPECT_FALSE(recognizer.load(failure));
    EXPECT_EQ(failure, QStringLiteral("model folder '/x'"));
    // Listed with a capital and asked for without one, so the comparison ignores case. Words that
    // are not listed count as known.
    simSpeechScript().setUnknownWords({QStringLiteral("Zebra")});
    EXPECT_FALSE(recognizer.knowsWord(QStringLiteral("zebra")));
    EXPECT_TRUE(recognizer.knowsWord(QStringLiteral("red")));
}

// Dictation may go by the empty name, as a run's dictation for every trial does; a recording is
// answered by its file name when the script names it, else with the phrases of every listening.
TEST_F(SimRecognizerTest, DictationUnderTheEmptyNameListensAndRecordingsAnswerByFileName)
{
    SimRecognizer recognizer;
    QString failure;
    ASSERT_TRUE(recognizer.addDictation(QString(), failure));
    std::vector<RecognizedPhrase> received;
    const PhraseSink sink = [&](const RecognizedPhrase& phrase) { received.push_back(phrase); };
    // The dictation exists but is not selected. As its name is empty, an empty name cannot stand
    // for "no selection"; hasSelection has to tell the two apart.
    EXPECT_FALSE(recognizer.recognize({}, sink)) << "nothing selected yet";
    ASSERT_TRUE(recognizer.select(QString()));
    EXPECT_TRUE(recognizer.hasSelection());
    // Only the start under the empty name matters here; the script holds no phrases yet.
    ASSERT_TRUE(recognizer.start(sink));
    recognizer.stop();

    simSpeechScript().setPhrases({{QStringLiteral("any"), SpeechEvent::Recognition, 10, 20}});
    simSpeechScript().setRecordingPhrases(QStringLiteral("a.wav"), {{QStringLiteral("yes"), SpeechEvent::Recognition, 10, 20}});
    // An empty list is not the same as no entry: this recording is answered with no phrases at
    // all, while b.wav, which has no entry, falls back to "any".
    simSpeechScript().setRecordingPhrases(QStringLiteral("silent.wav"), {});
    // The empty text that closes each list is the EndOfStream phrase, which has no words. The
    // folder in front shows that only the file name is compared.
    const std::pair<const char*, QStringList> recordings[] = {
        {"/folder/a.wav", {"yes", ""}}, {"/folder/silent.wav", {""}}, {"/folder/b.wav", {"any", ""}}};
    for (const auto& [path, texts] : recordings) {
        SCOPED_TRACE(path);
        received.clear();
        // No samples are given, as the path alone decides the answer.
        ASSERT_TRUE(recognizer.recognizeRecording(QString::fromLatin1(path), {}, sink));
        QStringList got;
        for (const RecognizedPhrase& phrase : received)
            got << phrase.text;
        EXPECT_EQ(got, texts);
        EXPECT_EQ(received.back().eventId, SpeechEvent::EndOfStream);
    }
}

} // namespace
} // namespace arvella::platform
