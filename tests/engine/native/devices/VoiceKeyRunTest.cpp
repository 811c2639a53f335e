// Whole scripts that take responses from the voice key, run through the engine host on the
// simulated platform, whose microphone replays a WAV file the test writes
// (ARVELLA_AUDIO_INPUT_FILE) from the start of each response window: the onset is the first
// sample that reaches the threshold, timed by its place in the input; a voicerecord trial also
// writes what was said, up to 600 ms of silence after the voice, beside the data file. The
// monkey's voice answers at its own time, and a recording of it ends in the silence that follows.

#include "engine/native/devices/VoiceKeyEngine.h"
#include "platform/audio/AlsaAudioCapture.h"
#include "platform/audio/RiffWave.h"
#include "platform/audio/SimAudioCapture.h"
#include "platform/core/PerformanceCounter.h"
#include "tests/support/HostScriptRun.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TextLines.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtEndian>

#include <vector>

namespace arvella {
namespace {

using testsupport::lines;

const QString Columns = QStringLiteral("<data> /columns = [trialcode, response, latency] </data>\n");
const QStringList RowColumns = {"trialcode", "response", "latency"};

// The input: n zeros, then the sample s, then 20050 zeros.
std::vector<qint16> voiceAt(qint16 s, int n)
{
    std::vector<qint16> samples(static_cast<size_t>(n) + 1 + 20050, 0);
    samples[size_t(n)] = s;
    return samples;
}

// n samples alternating between -level and +level.
std::vector<qint16> voice(int n, qint16 level = 10000)
{
    std::vector<qint16> samples(static_cast<size_t>(n));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = i % 2 == 0 ? qint16(-level) : level;
    return samples;
}

std::vector<qint16> silence(int n)
{
    return std::vector<qint16>(static_cast<size_t>(n), 0);
}

std::vector<qint16> joined(std::initializer_list<std::vector<qint16>> parts)
{
    std::vector<qint16> all;
    for (const std::vector<qint16>& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

QByteArray bytesOf(const std::vector<qint16>& samples)
{
    QByteArray bytes(qsizetype(samples.size() * 2), '\0');
    for (size_t i = 0; i < samples.size(); ++i)
        qToLittleEndian<qint16>(samples[i], bytes.data() + i * 2);
    return bytes;
}

QString script(int threshold, const QString& trial)
{
    return Columns + QStringLiteral("<defaults> /voicekeythreshold = %1 </defaults>\n").arg(threshold) + trial;
}

QString trial(const char* device, int timeout)
{
    return QStringLiteral("<trial t> /inputdevice = %1 /timeout = %2 </trial>\n").arg(QLatin1String(device)).arg(timeout);
}

class VoiceKeyRunTest : public testsupport::HostScriptRun
{
protected:
    void TearDown() override
    {
        platform::setAudioCaptureFactoryForTesting(nullptr);
        HostScriptRun::TearDown();
    }

    // The microphone plays samples (20050 Hz, mono, 16-bit) from each window's start.
    void speak(const std::vector<qint16>& samples)
    {
        QByteArray file;
        ASSERT_EQ(platform::writeWave(VoiceKeyEngine::voiceKeyFormat(), bytesOf(samples), file), 0u);
        const QString path = QDir(folderPath()).filePath(QStringLiteral("microphone.wav"));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(file);
        out.close();
        qputenv(platform::SimAudioCapture::FileVariable, QFile::encodeName(path));
    }

    // The recordings of the run, by name.
    QStringList recordings() const
    {
        return QDir(QDir(folderPath()).filePath(QStringLiteral("voicerecord"))).entryList(QDir::Files, QDir::Name);
    }
    QByteArray recording(const QString& name) const
    {
        QFile file(QDir(folderPath()).filePath(QStringLiteral("voicerecord/") + name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString log() const
    {
        QFile file(QDir(folderPath()).filePath(QStringLiteral("home/Arvella/Logs/Arvella.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // The recording's samples; its header must be the voice key's 18-byte format block.
    std::vector<qint16> recordedSamples(const QString& name)
    {
        const QByteArray file = recording(name);
        EXPECT_GE(file.size(), 46);
        EXPECT_EQ(qFromLittleEndian<quint32>(file.constData() + 16), 18u) << "an 18-byte fmt chunk";
        platform::WaveFormat format;
        QByteArray samples;
        EXPECT_TRUE(platform::readWave(file, format, samples).ok());
        EXPECT_EQ(format, VoiceKeyEngine::voiceKeyFormat());
        EXPECT_EQ(file.size(), 46 + samples.size()) << "nothing but the header and the samples";
        std::vector<qint16> values(size_t(samples.size() / 2));
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = qFromLittleEndian<qint16>(samples.constData() + i * 2);
        return values;
    }

private:
    // The microphone hears nothing until the test says otherwise.
    testsupport::ScopedVariable m_input{platform::SimAudioCapture::FileVariable, QByteArray()};
};

TEST_F(VoiceKeyRunTest, TheOnsetIsTheFirstSampleAtTheThresholdTimedByItsPlace)
{
    struct Case
    {
        int threshold;
        std::vector<qint16> input;
        const char* row;
    };
    const Case cases[] = {
        {5, voiceAt(-1639, 20050), "trialcode=t response=1 latency=1000"},
        {5, voiceAt(-1639, 10025), "trialcode=t response=1 latency=500"},
        // -1638 is 4.999 % of full scale.
        {5, voiceAt(-1638, 20050), "trialcode=t response=0 latency=3000"},
        // The positive half of the wave never triggers.
        {5, voiceAt(32767, 20050), "trialcode=t response=0 latency=3000"},
        {10, voiceAt(-3277, 401), "trialcode=t response=1 latency=20"},
        {10, voiceAt(-3276, 401), "trialcode=t response=0 latency=3000"},
        {100, voiceAt(-32767, 401), "trialcode=t response=1 latency=20"},
        {0, silence(30000), "trialcode=t response=1 latency=0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.threshold) + ", " + c.row);
        speak(c.input);
        clearReceived();
        QFile::remove(QDir(folderPath()).filePath(QStringLiteral("exp.ardat")));
        EXPECT_TRUE(run(script(c.threshold, trial("voicekey", 3000)))) << receivedText();
        EXPECT_EQ(lines(received(RuntimeMessageKind::ExecutionError)), "");
        EXPECT_EQ(lines(rows(RowColumns)), c.row);
    }
}

TEST_F(VoiceKeyRunTest, EveryWindowCountsFromItsOwnStart)
{
    // Three windows, each hearing the file from its start: the same onset every time, however
    // long the trial before took. The voice key is the defaults' device: the run makes it too.
    speak(voiceAt(-5000, 4010));
    const QString text = Columns +
                         QStringLiteral("<defaults> /inputdevice = voicekey </defaults>\n"
                                        "<trial t> /timeout = 3000 /posttrialpause = 37 </trial>\n"
                                        "<block b> /trials = [1-3 = t] </block>\n");
    ASSERT_TRUE(run(text)) << receivedText();
    EXPECT_EQ(lines(rows(RowColumns)),
              lines(QStringList(3, QStringLiteral("trialcode=t response=1 latency=200"))));
}

TEST_F(VoiceKeyRunTest, ARecordingHoldsTheVoiceUpTo600MsOfSilence)
{
    // Half a second of silence, half a second of voice, two seconds of silence.
    const std::vector<qint16> input = joined({silence(10025), voice(10025), silence(40100)});
    speak(input);
    ASSERT_TRUE(run(script(5, trial("voicerecord", 5000)))) << receivedText();
    EXPECT_EQ(lines(received(RuntimeMessageKind::ExecutionError)), "");

    const QStringList row = rows(RowColumns);
    ASSERT_EQ(row.size(), 1);
    const QRegularExpression pattern(QStringLiteral("^trialcode=t response=(exp_17_\\d{6}_\\d{6}_\\d+_\\d+\\.wav) latency=500$"));
    const QRegularExpressionMatch match = pattern.match(row.first());
    ASSERT_TRUE(match.hasMatch()) << lines(row);
    const QString name = match.captured(1);
    EXPECT_EQ(lines(recordings()), lines(name)) << "in \"voicerecord\" beside the data file";

    // The voice ends in buffer 156; after it one silent buffer and 94 more end the recording:
    // 253 whole buffers of the input from the window's start.
    const std::vector<qint16> recorded = recordedSamples(name);
    EXPECT_EQ(recorded.size() * 2, 64768u);
    EXPECT_TRUE(std::equal(recorded.begin(), recorded.end(), input.begin())) << "the input as it was heard";
    const QString path = QDir(folderPath()).filePath(QStringLiteral("voicerecord/") + name);
    EXPECT_TRUE(log().contains(QStringLiteral("Wrote VoiceKeyFile='%1'.").arg(path))) << lines(log());
}

TEST_F(VoiceKeyRunTest, ARecordingEndsAtSilenceLongEnoughOrBeforeTheTimeOut)
{
    struct Case
    {
        const char* name;
        std::vector<qint16> input;
        int timeout;
        // The recording's length in samples.
        size_t samples;
    };
    // Buffers are 128 samples; the voice is 2005 samples (100 ms) long, in buffers 0 to 15.
    const Case cases[] = {
        // A pause shorter than the silence that ends a recording keeps it going: the second voice
        // (samples 8405 to 10409) ends in buffer 81, after which one silent buffer starts the
        // silence and 94 more end it, the last of them recorded too.
        {"a pause of 50 buffers", joined({voice(2005), silence(6400), voice(2005), silence(40000)}), 5000,
         (82 + 1 + 94 + 1) * 128},
        // A voice that never falls silent is recorded up to 15 ms before the time-out: the
        // buffers whole by 985 ms, the last of them ending at sample 19711.
        {"no silence before the time-out", voice(60000), 1000, 154 * 128},
        // Silence is no sample reaching half the threshold in whole percent (5 / 2 = 2): -655 is
        // 1.999 % of full scale, -656 is 2.002 %.
        {"a hum of -655 after the voice", joined({voice(2005), voice(40000, 655)}), 1000, (16 + 1 + 94 + 1) * 128},
        {"a hum of -656 after the voice", joined({voice(2005), voice(40000, 656)}), 1000, 154 * 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(QDir(folderPath()).filePath(QStringLiteral("voicerecord"))).removeRecursively();
        QFile::remove(QDir(folderPath()).filePath(QStringLiteral("exp.ardat")));
        speak(c.input);
        ASSERT_TRUE(run(script(5, trial("voicerecord", c.timeout)))) << receivedText();
        const QStringList names = recordings();
        ASSERT_EQ(names.size(), 1);
        const std::vector<qint16> recorded = recordedSamples(names.first());
        EXPECT_EQ(recorded.size(), c.samples);
        EXPECT_TRUE(std::equal(recorded.begin(), recorded.end(), c.input.begin()));
    }
}

TEST_F(VoiceKeyRunTest, TheMonkeyAnswersAtItsTimeAndARecordingOfItEnds)
{
    // The microphone hears nothing: the monkey's voice is the answer, and the silence after it
    // ends the recording.
    const QString monkey = QStringLiteral("<monkey> /latencydistribution = constant(300) </monkey>\n");
    const QString text = Columns + monkey +
                         QStringLiteral("<trial key> /inputdevice = voicekey /timeout = 3000 </trial>\n"
                                        "<trial record> /inputdevice = voicerecord /timeout = 5000 </trial>\n"
                                        "<block b> /trials = [1 = key; 2 = record] </block>\n");
    ASSERT_TRUE(run(text, QStringLiteral("monkey"))) << receivedText();
    EXPECT_EQ(lines(received(RuntimeMessageKind::ExecutionError)), "");
    const QStringList row = rows(RowColumns);
    ASSERT_EQ(row.size(), 2);
    EXPECT_EQ(lines(row.at(0)), "trialcode=key response=1 latency=300");
    const QRegularExpression recorded(QStringLiteral("^trialcode=record response=(exp_17_\\S+\\.wav) latency=300$"));
    const QRegularExpressionMatch match = recorded.match(row.at(1));
    ASSERT_TRUE(match.hasMatch()) << lines(row.at(1));
    ASSERT_EQ(lines(recordings()), lines(match.captured(1)));
    const std::vector<qint16> samples = recordedSamples(match.captured(1));
    // 300 ms before the voice, then the silence that ends it: about 0.9 s of zeros.
    EXPECT_GT(samples.size(), size_t(20050 * 9 / 10 - 128 * 3));
    EXPECT_LT(samples.size(), size_t(20050 * 9 / 10 + 128 * 3));
    EXPECT_EQ(std::count(samples.begin(), samples.end(), qint16(0)), qint64(samples.size()));
}

TEST_F(VoiceKeyRunTest, AMicrophoneThatCannotOpenIsAVoiceKeyError)
{
    struct Case
    {
        const char* name;
        std::function<void()> prepare;
        const char* error;
    };
    const Case cases[] = {
        {"an ALSA device that does not exist",
         [] {
             platform::setAudioCaptureFactoryForTesting([] {
                 return std::make_unique<platform::AlsaAudioCapture>(platform::clock(), QStringLiteral("hw:97"));
             });
         },
         "^Voice Key Error \\d+: .+ \\(ALSA device \"hw:97\": cannot open it: .+\\)\\. \\| File native\\\\devices\\\\VoiceKeyEngine$"},
        {"a simulated input whose file is missing",
         [this] {
             qputenv(platform::SimAudioCapture::FileVariable,
                     QFile::encodeName(QDir(folderPath()).filePath(QStringLiteral("missing.wav"))));
         },
         "^Voice Key Error 2: Device ID out of range \\(the sound input file \".*missing\\.wav\" named by "
         "ARVELLA_AUDIO_INPUT_FILE cannot be read: .+\\)\\. \\| File native\\\\devices\\\\VoiceKeyEngine$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        clearReceived();
        run(script(5, trial("voicekey", 3000)));
        const QStringList errors = received(RuntimeMessageKind::ExecutionError);
        ASSERT_FALSE(errors.isEmpty()) << receivedText();
        EXPECT_TRUE(QRegularExpression(QLatin1String(c.error)).match(errors.first()).hasMatch()) << lines(errors);
        platform::setAudioCaptureFactoryForTesting(nullptr);
    }
}

TEST_F(VoiceKeyRunTest, AnInputThatStopsWorkingIsReportedOnce)
{
    speak(voiceAt(-5000, 20050));
    afterWindowOpens(100, [](int) {
        auto input = std::dynamic_pointer_cast<platform::SimAudioCapture>(platform::sharedAudioCapture());
        ASSERT_NE(input, nullptr);
        platform::AudioFailure lost;
        lost.kind = platform::AudioFailure::Kind::Lost;
        lost.detail = QStringLiteral("the microphone was unplugged");
        input->injectFailure(lost);
        input->injectFailure(lost);
    });
    run(script(5, trial("voicekey", 3000)));
    EXPECT_EQ(lines(received(RuntimeMessageKind::ExecutionError)),
              "Voice Key Error 1: Unspecified error (the microphone was unplugged). | File native\\devices\\VoiceKeyEngine");
    EXPECT_EQ(lines(rows(RowColumns)), "trialcode=t response=1 latency=1000") << "the input goes on";
}

} // namespace
} // namespace arvella
