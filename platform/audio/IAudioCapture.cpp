/*
 * Passes device frames from a backend to the started consumers: each session is trimmed to its
 * start instant, resampled when the rates differ and cut into 128-frame buffers for the sink. One
 * mutex guards the consumers and the count of started ones, while opening the device and the
 * general failure handler have their own. The backend's hooks for the first start and last stop
 * run after the consumers' mutex is released. The backend itself is chosen here too, and shared
 * through a weak pointer.
 */
#include "platform/audio/IAudioCapture.h"

#include "platform/audio/AlsaAudioCapture.h"
#include "platform/audio/CaptureResampler.h"
#include "platform/audio/SimAudioCapture.h"
#include "platform/core/IClock.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/core/Platform.h"

#include <algorithm>

namespace arvella::platform {

namespace {

std::mutex g_captureMutex;

AudioCaptureFactory& testFactory()
{
    static AudioCaptureFactory factory;
    return factory;
}

std::weak_ptr<IAudioCapture>& sharedCapture()
{
    static std::weak_ptr<IAudioCapture> capture;
    return capture;
}

// counts frames at rate in the clock's counts.
qint64 framesToCounts(quint64 frames, quint32 rate)
{
    // Multiplying first loses less than one count, and 128 bits hold the product for any frame
    // count. 128 frames at 16000 give 80000 counts, or 8 ms.
    return rate == 0 ? 0 : qint64(__int128(frames) * CountsPerSecond / rate);
}

} // namespace

qint64 CaptureBuffer::frameInstant(int i) const
{
    // Counted from the session's origin, so that rounding does not add up: at 44100 frame 256 lies
    // 58049 counts on, where twice the 29024 of 128 frames would give 58048.
    return origin + framesToCounts(position + quint64(i), rate);
}

IAudioCapture::IAudioCapture() = default;

IAudioCapture::~IAudioCapture() = default;

bool IAudioCapture::open(AudioFailure& failure)
{
    std::lock_guard lock(m_openMutex);
    // The lock spans the check and the opening, so a second caller waits and then finds the device
    // open.
    return isOpen() || openDevice(failure);
}

IAudioCapture::ConsumerId IAudioCapture::addConsumer(quint32 rate, Sink sink, FailureHandler failureHandler)
{
    std::lock_guard lock(m_mutex);
    const ConsumerId id = m_nextId++;
    Consumer& consumer = m_consumers[id];
    consumer.rate = rate;
    consumer.sink = std::move(sink);
    consumer.failureHandler = std::move(failureHandler);
    return id;
}

void IAudioCapture::removeConsumer(ConsumerId id)
{
    // Stopping first keeps m_started right and lets lastStopped run. It must come before the lock,
    // because stop takes the same non-recursive mutex.
    stop(id);
    std::lock_guard lock(m_mutex);
    m_consumers.erase(id);
}

bool IAudioCapture::start(ConsumerId id, qint64 from, AudioFailure& failure)
{
    if (!open(failure))
        return false;
    bool first = false;
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_consumers.find(id);
        if (found == m_consumers.end())
            return true;
        Consumer& consumer = found->second;
        // A restart is not counted again: m_started is the number of started consumers, not of
        // starts.
        if (!consumer.started) {
            first = m_started == 0;
            ++m_started;
        }
        consumer.started = true;
        ++consumer.session;
        consumer.from = from;
        consumer.begun = false;
        consumer.origin = from;
        consumer.delivered = 0;
        // The old session's tail sits in the resampler and in pending; kept, it would come out as
        // the first frames of the new one.
        consumer.resampler.reset();
        consumer.pending.clear();
    }
    // Called outside the lock, so that a backend's hook can use anyStarted, which takes m_mutex.
    if (first)
        firstStarted(from);
    return true;
}

void IAudioCapture::stop(ConsumerId id)
{
    bool last = false;
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_consumers.find(id);
        if (found == m_consumers.end() || !found->second.started)
            return;
        found->second.started = false;
        // Frames short of a full buffer are dropped with the session, not delivered.
        found->second.resampler.reset();
        found->second.pending.clear();
        last = --m_started == 0;
    }
    if (last)
        lastStopped();
}

bool IAudioCapture::isStarted(ConsumerId id) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_consumers.find(id);
    return found != m_consumers.end() && found->second.started;
}

quint64 IAudioCapture::session(ConsumerId id) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_consumers.find(id);
    return found != m_consumers.end() ? found->second.session : 0;
}

bool IAudioCapture::anyStarted() const
{
    std::lock_guard lock(m_mutex);
    return m_started > 0;
}

void IAudioCapture::setFailureHandler(FailureHandler handler)
{
    std::lock_guard lock(m_failureMutex);
    m_failureHandler = std::move(handler);
}

void IAudioCapture::reportFailure(const AudioFailure& failure)
{
    {
        std::lock_guard lock(m_failureMutex);
        if (m_failureHandler)
            m_failureHandler(failure);
    }
    // Consumers hear of a failure whether started or not. Their handlers run under m_mutex, so
    // they must not call start, stop or the other methods that take it.
    std::lock_guard lock(m_mutex);
    for (const auto& [id, consumer] : m_consumers) {
        if (consumer.failureHandler)
            consumer.failureHandler(failure);
    }
}

void IAudioCapture::firstStarted(qint64) {}

void IAudioCapture::lastStopped() {}

void IAudioCapture::deliver(const qint16* frames, qsizetype count, qint64 stamp, quint32 rate)
{
    if (count <= 0 || rate == 0)
        return;
    std::lock_guard lock(m_mutex);
    for (auto& [id, consumer] : m_consumers) {
        if (consumer.started)
            feed(consumer, frames, count, stamp, rate);
    }
}

void IAudioCapture::feed(Consumer& consumer, const qint16* frames, qsizetype count, qint64 stamp, quint32 rate)
{
    if (!consumer.begun) {
        // The first frame captured at or after the start; earlier ones belong to no session. An
        // instant a count (100 ns) early is the start's own: instants are whole counts.
        qsizetype skip = 0;
        // At 16000 a frame lasts 625 counts. With from 10000 counts after stamp, 9999 * 16000 /
        // 10000000 rounds down to 15, plus 1 skips 16 frames, and frame 16 falls exactly on from.
        if (stamp < consumer.from - 1)
            skip = qsizetype(__int128(consumer.from - 1 - stamp) * rate / CountsPerSecond + 1);
        // The whole piece lies before the start; begun stays false, so the next delivery looks
        // again.
        if (skip >= count)
            return;
        frames += skip;
        count -= skip;
        consumer.begun = true;
        // A frame accepted one count early, or rounded down, must not put the origin before from.
        consumer.origin = std::max(consumer.from, stamp + framesToCounts(quint64(skip), rate));
        if (rate != consumer.rate)
            consumer.resampler = std::make_unique<CaptureResampler>(rate, consumer.rate);
    }
    if (consumer.resampler)
        consumer.resampler->process(frames, count, consumer.pending);
    else
        consumer.pending.insert(consumer.pending.end(), frames, frames + count);

    size_t used = 0;
    // With 300 frames pending, two buffers go out and 44 frames wait for the next delivery. The
    // used frames are erased once after the loop rather than shifted for each buffer.
    while (consumer.pending.size() - used >= size_t(CaptureBuffer::Frames)) {
        CaptureBuffer buffer;
        buffer.rate = consumer.rate;
        buffer.session = consumer.session;
        buffer.position = consumer.delivered;
        buffer.origin = consumer.origin;
        buffer.stamp = consumer.origin + framesToCounts(consumer.delivered, consumer.rate);
        std::copy_n(consumer.pending.begin() + qsizetype(used), CaptureBuffer::Frames, buffer.samples.begin());
        used += CaptureBuffer::Frames;
        consumer.delivered += CaptureBuffer::Frames;
        if (consumer.sink)
            consumer.sink(buffer);
    }
    consumer.pending.erase(consumer.pending.begin(), consumer.pending.begin() + qsizetype(used));
}

std::unique_ptr<IAudioCapture> createAudioCapture()
{
    AudioCaptureFactory factory;
    {
        std::lock_guard lock(g_captureMutex);
        // Copied under the lock but called after it, so that a factory may itself install another
        // without deadlock.
        factory = testFactory();
    }
    if (factory)
        return factory();
    if (selectedBackend() == Backend::Sim)
        return std::make_unique<SimAudioCapture>(clock());
    QString device = qEnvironmentVariable("ARVELLA_AUDIO_INPUT_DEVICE").trimmed();
    if (device.isEmpty())
        device = QStringLiteral("default");
    return std::make_unique<AlsaAudioCapture>(clock(), device);
}

void setAudioCaptureFactoryForTesting(AudioCaptureFactory factory)
{
    std::lock_guard lock(g_captureMutex);
    testFactory() = std::move(factory);
}

std::shared_ptr<IAudioCapture> sharedAudioCapture()
{
    // Its own lock: the factory's lock is taken inside.
    static std::mutex sharing;
    std::lock_guard lock(sharing);
    // Gives null once the last consumer has let the capture go. The lock is held until a new one
    // is stored, so two first callers get the same capture.
    std::shared_ptr<IAudioCapture> capture = sharedCapture().lock();
    if (!capture) {
        capture = createAudioCapture();
        sharedCapture() = capture;
    }
    return capture;
}

} // namespace arvella::platform
