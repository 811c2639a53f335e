// The sound input. The simulated one replays a WAV file on the simulated clock from each start
// of its first consumer, each 128-frame buffer at the instant of its last frame, then silence;
// every consumer takes the one stream at its own rate from its own start. The ALSA one reads
// ALSA's "null" device, which needs no sound card, for a second.

#include "platform/audio/AlsaAudioCapture.h"
#include "platform/audio/CaptureResampler.h"
#include "platform/audio/RiffWave.h"
#include "platform/audio/SimAudioCapture.h"
#include "platform/core/MonotonicClock.h"
#include "platform/core/RealTimeWatchdog.h"
#include "platform/core/SimClock.h"
#include "tests/support/EnvironmentSkip.h"
#include "tests/support/ScopedVariable.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

namespace arvella::platform {
namespace {

// Clock counts in one millisecond, by integer division, so a multiple of Ms is exact only while
// CountsPerSecond divides by 1000.
constexpr qint64 Ms = CountsPerSecond / 1000;

using testsupport::ScopedVariable;

// What a consumer received: the buffers and the clock's instant at each delivery.
struct Received
{
    struct Entry
    {
        CaptureBuffer buffer;
        // Read inside the sink, so it can be held against the instant of the buffer's last frame.
        qint64 deliveredAt = 0;
    };

    // The callback keeps the address of this object and of the clock, so both have to last as long
    // as the consumer can still deliver.
    IAudioCapture::Sink sink(IClock& clock)
    {
        return [this, &clock](const CaptureBuffer& buffer) {
            // The ALSA test waits on its own thread while buffers come in, so entries is touched
            // only under the mutex there, and changed wakes that wait after each one.
            std::lock_guard lock(mutex);
            entries.push_back({buffer, clock.counts()});
            changed.notify_all();
        };
    }
    // Copies the entries and leaves them in place, so a second call gives the earlier ones again;
    // a new session has to clear them itself. The mutex is not recursive: don't call this with it
    // held.
    std::vector<Entry> take()
    {
        std::lock_guard lock(mutex);
        return entries;
    }
    // The samples of every buffer, in order.
    std::vector<qint16> samples()
    {
        // Reads through take(), so the lock is held only for the copy and not while the samples
        // are joined.
        std::vector<qint16> all;
        for (const Entry& entry : take())
            all.insert(all.end(), entry.buffer.samples.begin(), entry.buffer.samples.end());
        return all;
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Entry> entries;
};

// A mono 16-bit WAV file of the samples at rate in folder; its path.
QString writeInputFile(const QTemporaryDir& folder, const std::vector<qint16>& samples, quint32 rate,
                       const QString& name = QStringLiteral("input.wav"))
{
    QByteArray data(reinterpret_cast<const char*>(samples.data()), qsizetype(samples.size() * 2));
    QByteArray file;
    // An ASSERT_ macro returns without a value and so does not compile in a function with a
    // result. A failure here marks the test, and the path is returned all the same.
    EXPECT_EQ(writeWave(WaveFormat::pcm(1, rate, 16), data, file), 0u);
    const QString path = folder.filePath(name);
    // Closed by its destructor when the function returns, so the whole file is on disk before a
    // capture opens it.
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(file);
    return path;
}

// n samples counting up from first.
std::vector<qint16> ramp(int n, int first = 1)
{
    // With the default first value of 1 no sample of a short ramp is zero, which keeps the file's
    // frames apart from the silence after them.
    std::vector<qint16> samples(static_cast<size_t>(n));
    std::iota(samples.begin(), samples.end(), qint16(first));
    return samples;
}

// The instant of a frame relative to frame 0. It multiplies before dividing and rounds down once,
// so pass the whole frame count from the start: adding up results per buffer would add up their
// rounding too. 2005 frames at 20050 Hz are a tenth of CountsPerSecond.
qint64 framesToCounts(qint64 frames, quint32 rate)
{
    return frames * CountsPerSecond / rate;
}

// Gives each test a folder and a simulated clock of its own. The clock starts at seven seconds, so
// a stamp counted from zero instead of from the consumer's start would not match.
class SimAudioCaptureTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test writes into a folder
    // that was not made.
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    QTemporaryDir folder;
    SimClock clock{7 * CountsPerSecond};
};

TEST_F(SimAudioCaptureTest, ReplaysTheFileFromEachStartThenSilence)
{
    // 300 frames of a ramp at 20050 Hz: two whole buffers and 44 frames of a third.
    ScopedVariable file(SimAudioCapture::FileVariable,
                        QFile::encodeName(writeInputFile(folder, ramp(300), 20050)));
    // Declared after the variable and so destroyed before it: the variable names the file for the
    // capture's whole life.
    SimAudioCapture capture(clock);
    Received received;
    const IAudioCapture::ConsumerId id = capture.addConsumer(20050, received.sink(clock));

    // The second pass repeats the first on the same consumer: the session number goes up by one,
    // while positions and the file begin again.
    for (quint64 session = 1; session <= 2; ++session) {
        SCOPED_TRACE(session);
        {
            std::lock_guard lock(received.mutex);
            // The checks below index the buffers from 0 within the session, so those of the
            // session before have to go.
            received.entries.clear();
        }
        // The simulated clock moves only when the test advances it, so this is the exact instant
        // of the session's first frame.
        const qint64 from = clock.counts();
        AudioFailure failure;
        ASSERT_TRUE(capture.start(id, from, failure)) << failure.detail.toStdString();
        EXPECT_TRUE(capture.isOpen());
        EXPECT_EQ(capture.session(id), session);
        // 640 frames' time. The fifth buffer is due at its last frame, 639, which lies within it;
        // the sixth would need frame 767.
        clock.advance(framesToCounts(128 * 5, 20050));
        capture.stop(id);
        const std::vector<Received::Entry> entries = received.take();
        ASSERT_EQ(entries.size(), 5u) << "a buffer for each 128 frames";
        for (size_t n = 0; n < entries.size(); ++n) {
            const CaptureBuffer& buffer = entries[n].buffer;
            EXPECT_EQ(buffer.rate, 20050u);
            EXPECT_EQ(buffer.session, session);
            EXPECT_EQ(buffer.position, n * 128);
            EXPECT_EQ(buffer.stamp, from + framesToCounts(qint64(n) * 128, 20050)) << n;
            // Equality is possible because the clock stands at each buffer's due instant while the
            // sink runs, even though one advance covers all five.
            EXPECT_EQ(entries[n].deliveredAt, buffer.frameInstant(127)) << "at its last frame's instant";
        }
        // 300 frames of the ramp, then 340 zeros: the third buffer holds the last 44 frames of the
        // file and 84 of silence.
        std::vector<qint16> expected = ramp(300);
        expected.resize(5 * 128, 0);
        EXPECT_EQ(received.samples(), expected) << "the file from its start, then silence";

        // Stopped, the consumer receives nothing more.
        clock.advance(100 * Ms);
        // 100 ms are 2005 frames, enough for fifteen more buffers had the stop not held.
        EXPECT_EQ(received.take().size(), 5u);
    }
}

TEST_F(SimAudioCaptureTest, IsSilentWithoutAFile)
{
    ScopedVariable file(SimAudioCapture::FileVariable, QByteArray());
    SimAudioCapture capture(clock);
    Received received;
    const IAudioCapture::ConsumerId id = capture.addConsumer(20050, received.sink(clock));
    AudioFailure failure;
    ASSERT_TRUE(capture.start(id, clock.counts(), failure));
    clock.advance(200 * Ms);
    capture.removeConsumer(id);
    const std::vector<qint16> samples = received.samples();
    // A fifth of a second is 4010 frames, of which 31 whole buffers (3968) can be complete; the
    // bound of 3754 allows for two buffers fewer. Without it the next check would pass on no
    // samples at all.
    EXPECT_GE(samples.size(), size_t(20050 / 5 - 2 * 128));
    EXPECT_EQ(std::count(samples.begin(), samples.end(), qint16(0)), qint64(samples.size()));
}

TEST_F(SimAudioCaptureTest, EachConsumerTakesTheStreamAtItsRateFromItsStart)
{
    // Half a second of silence, then half a second at 8000, at 20050 Hz.
    std::vector<qint16> step(20050, 0);
    // Frame 10025 of 20050 is exactly half a second in, so the edge has a whole frame number at
    // both 20050 Hz and 16000 Hz.
    std::fill(step.begin() + 10025, step.end(), qint16(8000));
    ScopedVariable file(SimAudioCapture::FileVariable, QFile::encodeName(writeInputFile(folder, step, 20050)));
    SimAudioCapture capture(clock);
    Received key;
    Received recogniser;
    Received late;
    const IAudioCapture::ConsumerId keyId = capture.addConsumer(20050, key.sink(clock));
    const IAudioCapture::ConsumerId recogniserId = capture.addConsumer(16000, recogniser.sink(clock));
    const IAudioCapture::ConsumerId lateId = capture.addConsumer(20050, late.sink(clock));
    const qint64 from = clock.counts();
    AudioFailure failure;
    ASSERT_TRUE(capture.start(keyId, from, failure));
    // Started at the same instant as the first consumer, so both count their frames from the same
    // frame of the file.
    ASSERT_TRUE(capture.start(recogniserId, from, failure));
    clock.advance(100 * Ms);
    // A consumer that starts while the file plays takes it from the frame captured at its start.
    const qint64 lateFrom = clock.counts();
    ASSERT_TRUE(capture.start(lateId, lateFrom, failure));
    clock.advance(900 * Ms);

    const std::vector<Received::Entry> lateEntries = late.take();
    ASSERT_FALSE(lateEntries.empty());
    EXPECT_EQ(lateEntries.front().buffer.position, 0u);
    // Position counts from the consumer's own start, but the stamp stays on the shared stream: 100
    // ms in is its frame 2005.
    EXPECT_EQ(lateEntries.front().buffer.stamp, from + framesToCounts(2005, 20050));
    const std::vector<qint16> lateSamples = late.samples();
    // Guards the two indexes below, the higher of which is 8020.
    ASSERT_GT(lateSamples.size(), size_t(10025 - 2005));
    // The consumer's rate is the file's, so no filter blurs the edge: the last silent and the
    // first loud sample are neighbours, and a start wrong by one frame fails one of the two
    // checks.
    EXPECT_EQ(lateSamples[10025 - 2005 - 1], 0);
    EXPECT_EQ(lateSamples[10025 - 2005], 8000) << "frame 10025 of the file is the late consumer's 8020th";

    // The recogniser's frames: 16000 a second, the step half a second in, stamped in step.
    const std::vector<Received::Entry> entries = recogniser.take();
    // A second at 16000 Hz is 125 buffers; the bound leaves room for frames still held back at the
    // end. It also proves at least 101 * 128 = 12928 samples, which keeps the fixed indexes below
    // in range.
    ASSERT_GT(entries.size(), 100u);
    for (size_t n = 0; n < entries.size(); ++n) {
        EXPECT_EQ(entries[n].buffer.rate, 16000u);
        EXPECT_EQ(entries[n].buffer.position, n * 128);
        EXPECT_EQ(entries[n].buffer.stamp, from + framesToCounts(qint64(n) * 128, 16000)) << n;
        // Not an equality as for the file's own rate: a converted buffer can only go out once the
        // source buffer that completes it has come, which may be after its own last frame's
        // instant.
        EXPECT_GE(entries[n].deliveredAt, entries[n].buffer.frameInstant(127)) << "never before it was captured";
    }
    const std::vector<qint16> samples = recogniser.samples();
    // Half the step's height, since resampling spreads the edge over several samples and its
    // middle is what marks the instant.
    const auto rise = std::find_if(samples.begin(), samples.end(), [](qint16 s) { return s > 4000; });
    ASSERT_NE(rise, samples.end());
    // This 8000 is a frame number, half a second at 16000 Hz, and not the sample level of the same
    // value.
    EXPECT_NEAR(double(rise - samples.begin()), 8000.0, 3.0) << "the step stays half a second in";
    // Samples a quarter of a second after and before the edge, where the filter has settled; 80 is
    // one per cent of the step.
    EXPECT_NEAR(double(samples[12000]), 8000.0, 80.0);
    EXPECT_NEAR(double(samples[4000]), 0.0, 80.0);

    // The three Received objects are declared after the capture and so destroyed before it;
    // removing the consumers first leaves no sink that points to them.
    capture.removeConsumer(keyId);
    capture.removeConsumer(recogniserId);
    capture.removeConsumer(lateId);
}

TEST_F(SimAudioCaptureTest, AnInputThatCannotOpenSaysWhy)
{
    struct Case
    {
        const char* name;
        QByteArray file;
        AudioFailure::Kind kind;
        // A fragment the failure's text has to contain; the text has to name the file as well,
        // which is checked apart.
        const char* detail;
    };
    const QString missing = folder.filePath(QStringLiteral("missing.wav"));
    const QString garbage = folder.filePath(QStringLiteral("garbage.wav"));
    {
        // The block closes the file, so its bytes are written before a capture tries to read it.
        QFile out(garbage);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("this is no sound");
    }
    const Case cases[] = {
        {"a missing file", QFile::encodeName(missing), AudioFailure::Kind::Open, "cannot be read"},
        {"no WAV file", QFile::encodeName(garbage), AudioFailure::Kind::Format, "cannot be played"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedVariable file(SimAudioCapture::FileVariable, c.file);
        SimAudioCapture capture(clock);
        // An empty sink will do here, as the start is expected to fail before any buffer is due.
        const IAudioCapture::ConsumerId id = capture.addConsumer(20050, {});
        AudioFailure failure;
        EXPECT_FALSE(capture.start(id, clock.counts(), failure));
        // A failed start has to leave things as they were: no input open and the consumer not
        // started.
        EXPECT_FALSE(capture.isOpen());
        EXPECT_FALSE(capture.isStarted(id));
        EXPECT_EQ(failure.kind, c.kind);
        EXPECT_TRUE(failure.detail.contains(QLatin1String(c.detail))) << failure.detail.toStdString();
        EXPECT_TRUE(failure.detail.contains(QString::fromLocal8Bit(c.file))) << failure.detail.toStdString();
    }

    // An injected failure is given back as it was set, until cleared.
    ScopedVariable file(SimAudioCapture::FileVariable, QByteArray());
    SimAudioCapture capture(clock);
    const IAudioCapture::ConsumerId id = capture.addConsumer(20050, {});
    AudioFailure injected;
    injected.kind = AudioFailure::Kind::Open;
    injected.error = EBUSY;
    injected.detail = QStringLiteral("busy");
    capture.failOpen(injected);
    AudioFailure failure;
    EXPECT_FALSE(capture.start(id, clock.counts(), failure));
    EXPECT_EQ(failure.error, EBUSY);
    EXPECT_EQ(failure.detail, QStringLiteral("busy"));
    capture.clearFailure();
    // The same consumer starts after its failed attempt, so a failure neither removes it nor has
    // to be followed by adding it again.
    EXPECT_TRUE(capture.start(id, clock.counts(), failure));
    capture.removeConsumer(id);
}

TEST_F(SimAudioCaptureTest, FailuresWhileRunningReachEveryConsumerAndTheOwner)
{
    ScopedVariable file(SimAudioCapture::FileVariable, QByteArray());
    SimAudioCapture capture(clock);
    QStringList heard;
    capture.setFailureHandler([&](const AudioFailure& failure) { heard << QStringLiteral("owner: ") + failure.detail; });
    // Adds a consumer that takes no samples and only notes failures. The handler outlives this
    // call, so it copies the name pointer, which points to a literal.
    const auto consumer = [&](const char* name) {
        return capture.addConsumer(16000, {}, [&heard, name](const AudioFailure& failure) {
            heard << QLatin1String(name) + QStringLiteral(": ") + failure.detail;
        });
    };
    const IAudioCapture::ConsumerId key = consumer("key");
    const IAudioCapture::ConsumerId recogniser = consumer("recogniser");
    AudioFailure lost;
    lost.kind = AudioFailure::Kind::Lost;
    lost.detail = QStringLiteral("gone");
    // Neither consumer has been started: a failure goes to those registered, and it is delivered
    // before the call returns, as heard is read on the next line.
    capture.injectFailure(lost);
    // The owner hears first, then the consumers in the order they were added.
    EXPECT_EQ(heard, (QStringList{"owner: gone", "key: gone", "recogniser: gone"}));
    capture.removeConsumer(key);
    capture.injectFailure(lost);
    EXPECT_EQ(heard.mid(3), (QStringList{"owner: gone", "recogniser: gone"})) << "a consumer removed hears no more";
    capture.removeConsumer(recogniser);
}

TEST(SimAudioCaptureFile, ChannelsAreMixedAndEightBitSamplesCentred)
{
    struct Case
    {
        const char* name;
        WaveFormat format;
        QByteArray data;
        std::vector<qint16> frames;
    };
    // Copies each value's two bytes as they lie in memory, channels interleaved as listed.
    const auto bytes16 = [](std::initializer_list<qint16> values) {
        QByteArray data;
        for (qint16 value : values)
            data.append(reinterpret_cast<const char*>(&value), 2);
        return data;
    };
    // Stereo frames are averaged: 100 and 300 give 200, and twice -32768 gives -32768, whose sum
    // no longer fits 16 bits. Eight-bit samples are unsigned around 128 and scaled by 256: 0x80
    // gives 0, 0x00 gives -32768 and 0xff gives 127 * 256 = 32512. The explicit length 3 keeps the
    // NUL byte in the data.
    const Case cases[] = {
        {"16-bit mono", WaveFormat::pcm(1, 8000, 16), bytes16({-5, 7, 32767}), {-5, 7, 32767}},
        {"16-bit stereo", WaveFormat::pcm(2, 8000, 16), bytes16({100, 300, -32768, -32768}), {200, -32768}},
        {"8-bit mono", WaveFormat::pcm(1, 8000, 8), QByteArray("\x80\x00\xff", 3), {0, -32768, 32512}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray file;
        ASSERT_EQ(writeWave(c.format, c.data, file), 0u);
        std::vector<qint16> frames;
        quint32 rate = 0;
        QString problem;
        ASSERT_TRUE(SimAudioCapture::monoFrames(file, frames, rate, problem)) << problem.toStdString();
        EXPECT_EQ(rate, 8000u);
        EXPECT_EQ(frames, c.frames);
    }
    QByteArray file;
    // Six bytes are two whole 24-bit frames, so the refusal is about the sample size and not about
    // a frame cut short.
    ASSERT_EQ(writeWave(WaveFormat::pcm(1, 8000, 24), QByteArray(6, '\0'), file), 0u);
    std::vector<qint16> frames;
    quint32 rate = 0;
    QString problem;
    EXPECT_FALSE(SimAudioCapture::monoFrames(file, frames, rate, problem)) << "24-bit samples are refused";
}

TEST(CaptureResampler, AStreamInPiecesGivesWhatItGivesWhole)
{
    std::vector<qint16> input(20050);
    // A sawtooth from -1000 to 999. The arithmetic is unsigned: for n = 0 the difference wraps
    // round, and the narrowing to qint16 brings it back to -1000.
    for (size_t n = 0; n < input.size(); ++n)
        input[n] = qint16((n * 37) % 2000 - 1000);
    struct Case
    {
        quint32 from;
        quint32 to;
    };
    for (const Case c : {Case{20050, 16000}, Case{48000, 20050}, Case{20050, 20050}}) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        CaptureResampler whole(c.from, c.to);
        ASSERT_TRUE(whole.isValid());
        std::vector<qint16> wholeOut;
        whole.process(input.data(), qsizetype(input.size()), wholeOut);
        // One frame at a time, a capture buffer, a size that does not divide the input, and large
        // pieces whose last one holds only 50 frames.
        for (qsizetype piece : {1, 128, 241, 5000}) {
            SCOPED_TRACE(piece);
            // A converter carries state from one call to the next, so each piece size needs a
            // fresh one.
            CaptureResampler pieces(c.from, c.to);
            std::vector<qint16> out;
            for (qsizetype at = 0; at < qsizetype(input.size()); at += piece)
                pieces.process(input.data() + at, std::min<qsizetype>(piece, qsizetype(input.size()) - at), out);
            // Exact equality: where the cuts fall may not change a single sample, or the sound
            // would depend on the size of the buffers.
            EXPECT_EQ(out, wholeOut);
        }
        // Whole, the converter gives the rate's share of frames.
        const std::vector<qint16> converted =
            CaptureResampler::convert(input.data(), qsizetype(input.size()), c.from, c.to);
        // The share is seldom whole: 20050 frames from 48000 to 20050 Hz come to 8375.05, hence
        // the tolerance of one frame.
        EXPECT_NEAR(double(converted.size()), double(input.size()) * c.to / c.from, 1.0);
        if (c.from == c.to) {
            EXPECT_EQ(converted, input) << "equal rates pass the frames through";
        }
    }
}

TEST(AlsaAudioCapture, ReadsTheNullDeviceForASecond)
{
    using namespace std::chrono_literals;
    MonotonicClock clock;
    // Longer than the 20 s wait below, so a stream that merely delivers too little fails the
    // checks, and the watchdog is left for a call that never returns.
    RealTimeWatchdog watchdog(30s, QStringLiteral("a second on the null capture device"));
    AlsaAudioCapture capture(clock, QStringLiteral("null"));
    Received received;
    const IAudioCapture::ConsumerId id = capture.addConsumer(20050, received.sink(clock));
    const qint64 from = clock.counts();
    AudioFailure failure;
    if (!capture.start(id, from, failure))
        ARVELLA_ENVIRONMENT_SKIP("ALSA's null capture device does not open: " + failure.detail.toStdString());
    // The device's rate is whatever ALSA granted; the consumer gets 20050 Hz regardless.
    EXPECT_GT(capture.rate(), 0u);
    // A second of buffers at 20050 Hz.
    const size_t wanted = 20050 / CaptureBuffer::Frames;
    {
        std::unique_lock lock(received.mutex);
        // The wait releases the mutex, which the sink needs to add a buffer. A time-out is not
        // checked here; the count below reports it.
        received.changed.wait_for(lock, 20s, [&] { return received.entries.size() >= wanted; });
    }
    // Ends the deliveries before the entries are read and before received, declared after the
    // capture, is destroyed.
    capture.removeConsumer(id);
    const std::vector<Received::Entry> entries = received.take();
    ASSERT_GE(entries.size(), wanted);
    for (size_t n = 0; n < entries.size(); ++n) {
        const CaptureBuffer& buffer = entries[n].buffer;
        EXPECT_EQ(buffer.session, 1u);
        EXPECT_EQ(buffer.position, n * 128);
        EXPECT_GE(buffer.stamp, from) << "nothing captured before the start";
        if (n > 0) {
            // Successive stamps lie 128 frames apart; the tolerance of one count is for stamps
            // rounded to whole counts.
            EXPECT_NEAR(double(buffer.stamp - entries[n - 1].buffer.stamp), 128.0 * CountsPerSecond / 20050, 1.0)
                << "the stream goes on without a gap";
        }
    }
}

TEST(AlsaAudioCapture, ADeviceThatCannotOpenSaysWhatAlsaSaid)
{
    MonotonicClock clock;
    // Card 97 stands for one the machine does not have.
    AlsaAudioCapture capture(clock, QStringLiteral("hw:97"));
    const IAudioCapture::ConsumerId id = capture.addConsumer(20050, {});
    AudioFailure failure;
    EXPECT_FALSE(capture.start(id, clock.counts(), failure));
    EXPECT_FALSE(capture.isOpen());
    EXPECT_EQ(failure.kind, AudioFailure::Kind::Open);
    // A positive errno value, whereas ALSA's own calls return their errors negative.
    EXPECT_GT(failure.error, 0);
    // Only the part before ALSA's own message is compared, as its wording is ALSA's to choose.
    EXPECT_TRUE(failure.detail.startsWith(QStringLiteral("ALSA device \"hw:97\": cannot open it: ")))
        << failure.detail.toStdString();
}

} // namespace
} // namespace arvella::platform
