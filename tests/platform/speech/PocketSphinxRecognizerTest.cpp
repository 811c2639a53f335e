// The pocketsphinx recogniser on recordings made by espeak-ng: grammars hear their phrases and
// nothing in silence, a phrase's start lies where its word begins in the audio (also for the
// second utterance of a listening), the decoding thread hands its phrases on at the simulated
// instant their audio came, and a missing model says which folder failed.

#include "platform/core/PerformanceCounter.h"
#include "platform/core/SimClock.h"
#include "platform/speech/PocketSphinxRecognizer.h"
#include "tests/support/EnvironmentSkip.h"
#include "tests/support/SpokenWords.h"

#include <gtest/gtest.h>

#include <mutex>

namespace arvella::platform {
namespace {

using testsupport::joined;
using testsupport::silence;
using testsupport::spokenWords;

constexpr qint64 Frequency = CountsPerSecond;

// Multiplies before dividing, so only the fraction of a count is cut off: SampleRate samples give
// exactly Frequency counts, one second.
qint64 samplesToCounts(size_t samples)
{
    return qint64(samples) * Frequency / ISpeechRecognizer::SampleRate;
}

// Cuts to whole milliseconds, an error far below the 60 ms the tests allow.
qint64 countsToMs(qint64 counts)
{
    return counts * 1000 / Frequency;
}

// One recogniser and one recording of each word serve the whole suite, so the model is loaded and
// the words are spoken once. The recogniser keeps its searches from test to test; SetUp therefore
// adds and selects "trial.t1" again before each one, which undoes a selection such as the
// dictation of SearchesAndWords. From the second test on, addGrammar has to accept a name it
// already holds.
class PocketSphinxRecognizerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_recognizer = new PocketSphinxRecognizer();
        QString failure;
        // The result is kept and not asserted, so that SetUp can tell a missing model from a
        // recogniser that fails.
        s_loaded = s_recognizer->load(failure);
        s_loadFailure = failure.toStdString();
        s_red = spokenWords(QStringLiteral("red"));
        s_blue = spokenWords(QStringLiteral("blue"));
    }
    static void TearDownTestSuite()
    {
        delete s_recognizer;
        s_recognizer = nullptr;
    }
    void SetUp() override
    {
        // Asked before the grammar is added: addGrammar returns false without a model, which would
        // report a gap in the environment as a failed test.
        if (!s_loaded)
            ARVELLA_ENVIRONMENT_SKIP("the pocketsphinx model does not load: " + s_loadFailure);
        if (s_red.empty() || s_blue.empty())
            ARVELLA_ENVIRONMENT_SKIP("espeak-ng does not speak here");
        QString failure;
        // A fatal failure in SetUp keeps the test's body from running, so each body can count on a
        // selected grammar.
        ASSERT_TRUE(s_recognizer->addGrammar(QStringLiteral("trial.t1"), {QStringLiteral("red"), QStringLiteral("blue")},
                                             failure))
            << failure.toStdString();
        ASSERT_TRUE(s_recognizer->select(QStringLiteral("trial.t1")));
    }

    // Decodes a whole recording in one call and returns what it handed on, in order. The sink
    // writes to a local vector, so it must not be called once recognize has returned. The result
    // is checked with EXPECT, because ASSERT cannot be used in a function that returns a value.
    static std::vector<RecognizedPhrase> recognize(const std::vector<qint16>& samples)
    {
        std::vector<RecognizedPhrase> phrases;
        EXPECT_TRUE(s_recognizer->recognize(samples, [&phrases](const RecognizedPhrase& phrase) {
            phrases.push_back(phrase);
        }));
        return phrases;
    }
    // Keeps the order of the phrases, so index 0 is the first utterance's and index 1 the
    // second's.
    static std::vector<RecognizedPhrase> ofEvent(const std::vector<RecognizedPhrase>& phrases, qint32 eventId)
    {
        std::vector<RecognizedPhrase> chosen;
        for (const RecognizedPhrase& phrase : phrases) {
            if (phrase.eventId == eventId)
                chosen.push_back(phrase);
        }
        return chosen;
    }

    static PocketSphinxRecognizer* s_recognizer;
    static bool s_loaded;
    static std::string s_loadFailure;
    static std::vector<qint16> s_red;
    static std::vector<qint16> s_blue;
};

PocketSphinxRecognizer* PocketSphinxRecognizerTest::s_recognizer = nullptr;
bool PocketSphinxRecognizerTest::s_loaded = false;
std::string PocketSphinxRecognizerTest::s_loadFailure;
std::vector<qint16> PocketSphinxRecognizerTest::s_red;
std::vector<qint16> PocketSphinxRecognizerTest::s_blue;

TEST_F(PocketSphinxRecognizerTest, AGrammarHearsItsPhrasesAndNothingInSilence)
{
    struct Case
    {
        const char* name;
        std::vector<qint16> samples;
        QStringList heard;
    };
    // The silence after each word lets its utterance end within the audio. The silent case expects
    // no text, yet it still has to hand on the closing EndOfStream.
    const Case cases[] = {
        {"red", joined({silence(300), s_red, silence(1000)}), {QStringLiteral("red")}},
        {"blue", joined({silence(300), s_blue, silence(1000)}), {QStringLiteral("blue")}},
        {"silence", silence(2000), {}},
        // Two answers with a pause between them are two utterances.
        {"red, then blue", joined({silence(300), s_red, silence(1200), s_blue, silence(1000)}),
         {QStringLiteral("red"), QStringLiteral("blue")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<RecognizedPhrase> phrases = recognize(c.samples);
        QStringList heard;
        for (const RecognizedPhrase& phrase : ofEvent(phrases, SpeechEvent::Recognition))
            heard << phrase.text;
        EXPECT_EQ(heard, c.heard);
        // Guards back() and front() below, which need at least one phrase.
        ASSERT_FALSE(phrases.empty());
        EXPECT_EQ(phrases.back().eventId, SpeechEvent::EndOfStream);
        // Every recognition follows a hypothesis of its utterance.
        if (!c.heard.isEmpty())
            EXPECT_EQ(phrases.front().eventId, SpeechEvent::Hypothesis);
    }
}

TEST_F(PocketSphinxRecognizerTest, APhraseStartsWhereItsWordBeginsInTheAudio)
{
    // Kept apart from the rest because its length is the sample at which s_blue begins in the
    // whole recording.
    const std::vector<qint16> first = joined({silence(700), s_red, silence(1500)});
    const std::vector<qint16> all = joined({first, s_blue, silence(1000)});
    // The first loud sample of the whole is red's, since only silence lies before it. The onset is
    // therefore 700 ms plus whatever quiet the spoken word has in front.
    const qint64 redOnset = countsToMs(samplesToCounts(testsupport::firstLoudSample(all)));
    // The search runs within s_blue alone, where red cannot be found first, and the samples before
    // it are added back.
    const qint64 blueOnset = countsToMs(samplesToCounts(first.size() + testsupport::firstLoudSample(s_blue)));
    const std::vector<RecognizedPhrase> phrases = ofEvent(recognize(all), SpeechEvent::Recognition);
    ASSERT_EQ(phrases.size(), 2u);
    EXPECT_NEAR(countsToMs(phrases[0].phraseStart), redOnset, 60);
    // The second utterance counts its frames from its own first sample.
    EXPECT_NEAR(countsToMs(phrases[1].phraseStart), blueOnset, 60);
}

TEST_F(PocketSphinxRecognizerTest, ListeningDecodesOnItsThreadAtTheInstantTheAudioCame)
{
    SimClock simClock(5'000'000);
    // Installed before start() and taken out after stop(), so the whole listening runs on
    // simulated time and nothing is left pointing to this local clock.
    setClockForTesting(&simClock);
    // The sink runs on the decoding thread while the vector belongs to the test's thread.
    std::mutex mutex;
    std::vector<std::pair<RecognizedPhrase, qint64>> received;
    // Each phrase is stored with the clock's count at its delivery, to be compared with the
    // phrase's own start further down.
    ASSERT_TRUE(s_recognizer->start([&](const RecognizedPhrase& phrase) {
        std::lock_guard lock(mutex);
        received.emplace_back(phrase, simClock.counts());
    }));
    EXPECT_TRUE(s_recognizer->isListening());
    // The long silence at the end leaves room for the utterance to be closed while audio is still
    // arriving, which the last check relies on.
    const std::vector<qint16> audio = joined({silence(500), s_blue, silence(1500)});
    const qint64 start = simClock.counts();
    // 128-sample buffers, each arriving at the instant of its last sample.
    for (size_t done = 0; done < audio.size(); done += 128) {
        // The last buffer holds what remains, which may be fewer than 128 samples.
        const size_t count = std::min<size_t>(128, audio.size() - done);
        // The clock goes to the buffer's end, while pushAudio is given the instant of its first
        // sample. For the second buffer, done is 128: the clock stands at sample 256 and the
        // buffer is stamped with sample 128.
        simClock.sleepUntil(start + samplesToCounts(done + count));
        s_recognizer->pushAudio(audio.data() + done, qsizetype(count), start + samplesToCounts(done));
        // The clock has to stand still until the buffer is dealt with. If it moved on sooner, a
        // phrase could be stamped later than the audio that completed it.
        simClock.settle();
    }
    s_recognizer->stop();
    setClockForTesting(nullptr);
    EXPECT_FALSE(s_recognizer->isListening());

    std::lock_guard lock(mutex);
    const auto recognition =
        std::find_if(received.begin(), received.end(),
                     [](const auto& entry) { return entry.first.eventId == SpeechEvent::Recognition; });
    // Guards the iterator, which is dereferenced from here on.
    ASSERT_NE(recognition, received.end());
    EXPECT_EQ(recognition->first.text, QStringLiteral("blue"));
    // The 500 is the silence in front of the word, in milliseconds.
    const qint64 onset = 500 + countsToMs(samplesToCounts(testsupport::firstLoudSample(s_blue)));
    // phraseStart is a count of the clock and not an offset into the audio, so the start is taken
    // off first.
    EXPECT_NEAR(countsToMs(recognition->first.phraseStart - start), onset, 60);
    // Handed on when the utterance's end was heard, before the audio ran out.
    EXPECT_GT(recognition->second, recognition->first.phraseStart);
    // The clock ends at exactly this count, so a phrase held back until the last buffer or until
    // stop() would be equal to it and fail.
    EXPECT_LT(recognition->second, start + samplesToCounts(audio.size()));
}

TEST_F(PocketSphinxRecognizerTest, SearchesAndWords)
{
    // The capital shows that the dictionary is asked without regard to case.
    EXPECT_TRUE(s_recognizer->knowsWord(QStringLiteral("Red")));
    EXPECT_FALSE(s_recognizer->knowsWord(QStringLiteral("xqzzyv")));
    QString failure;
    // A grammar without phrases is refused, with a reason.
    EXPECT_FALSE(s_recognizer->addGrammar(QStringLiteral("none"), {}, failure));
    EXPECT_FALSE(failure.isEmpty());
    EXPECT_FALSE(s_recognizer->select(QStringLiteral("no such rule")));
    // Dictation hears words of the language model (which of them, for a synthetic voice, is the
    // model's guess).
    ASSERT_TRUE(s_recognizer->addDictation(QString(), failure)) << failure.toStdString();
    // The empty string is a valid search name here, the one the dictation was added under.
    ASSERT_TRUE(s_recognizer->select(QString()));
    const std::vector<RecognizedPhrase> phrases =
        ofEvent(recognize(joined({silence(300), s_red, silence(1000)})), SpeechEvent::Recognition);
    ASSERT_EQ(phrases.size(), 1u);
    EXPECT_FALSE(phrases[0].text.isEmpty());
    // The decoder writes its markers, such as <s> and <sil>, in angle brackets; none may reach the
    // text.
    EXPECT_FALSE(phrases[0].text.contains(u'<'));
}

// Static functions only, so this is a plain TEST and runs without a model or a voice.
TEST(PocketSphinxRecognizerNames, SearchNamesAndGrammarsArePlainText)
{
    // The name is an r, the number, an underscore and the rule's name with an underscore for each
    // character other than an ASCII letter or digit. The number keeps rules apart whose names
    // become the same text, as "a.b" and "a-b" would.
    EXPECT_EQ(PocketSphinxRecognizer::safeSearchName(QStringLiteral("trial.t1"), 3), QStringLiteral("r3_trial_t1"));
    EXPECT_EQ(PocketSphinxRecognizer::safeSearchName(QStringLiteral("b\u00e4r-1 x"), 1), QStringLiteral("r1_b_r_1_x"));
    // Phrases are put in lower case and their spaces trimmed and collapsed. One with a bar in it
    // is quoted, since JSGF would otherwise read "a|b" as two alternatives.
    EXPECT_EQ(PocketSphinxRecognizer::grammarText({QStringLiteral("Red"), QStringLiteral(" dark  blue "),
                                                   QStringLiteral("a|b")}),
              QByteArray("#JSGF V1.0;\ngrammar arvella;\npublic <phrase> = red | dark blue | \"a|b\";\n"));
}

TEST(PocketSphinxRecognizerLoad, AMissingModelFolderIsNamed)
{
    // A recogniser of its own, since the fixture's may have loaded a model.
    PocketSphinxRecognizer recognizer(QStringLiteral("/nonexistent/model"));
    QString failure;
    EXPECT_FALSE(recognizer.load(failure));
    EXPECT_TRUE(failure.contains(QStringLiteral("/nonexistent/model"))) << failure.toStdString();
    // Nothing can be made or heard without it.
    EXPECT_FALSE(recognizer.addGrammar(QStringLiteral("r"), {QStringLiteral("red")}, failure));
    EXPECT_FALSE(recognizer.select(QStringLiteral("r")));
    EXPECT_FALSE(recognizer.start({}));
    EXPECT_FALSE(recognizer.knowsWord(QStringLiteral("red")));
}

} // namespace
} // namespace arvella::platform
