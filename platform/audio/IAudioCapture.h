#pragma once

#include "platform/audio/IAudioOutput.h"

#include <QString>
#include <QtGlobal>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace arvella::platform {

class CaptureResampler;

// One buffer of captured sound as a consumer receives it: 128 mono frames of signed 16-bit samples
// at the consumer's own rate, with the clock instant at which its first frame was captured.
struct CaptureBuffer
{
    static constexpr int Frames = 128;

    // The consumer's rate (frames per second).
    quint32 rate = 0;
    // Which start of the consumer the buffer belongs to (1 for the first start): a buffer of an
    // earlier start that is still on its way is recognised by it.
    quint64 session = 0;
    // Frames the consumer received in this session before this buffer.
    quint64 position = 0;
    // The clock's counts (CountsPerSecond) when the first frame was captured.
    qint64 stamp = 0;
    // When the session's first frame was captured; frame n of the session was captured
    // n / rate seconds later.
    qint64 origin = 0;
    std::array<qint16, Frames> samples{};

    // The instant frame i of the buffer was captured (frameInstant(0) is the stamp).
    qint64 frameInstant(int i) const;
};

// The sound input of the engine: one stream per run on one device, shared by every consumer that
// listens (the voice key, the speech recogniser), because a hardware device is opened by one
// client at a time. Each consumer takes the stream at a rate of its own (the device's frames are
// resampled for it) in 128-frame buffers, each with the capture instant of its first frame on
// the performance counter's clock.
//
// Two backends: AlsaAudioCapture reads an ALSA capture device on a thread of its own;
// SimAudioCapture replays a WAV file (ARVELLA_AUDIO_INPUT_FILE) on the clock from its start at
// each response window, then silence. createAudioCapture chooses by ARVELLA_PLATFORM;
// sharedAudioCapture hands every consumer of the run the same one.
//
// Using it (any thread, but one consumer from one thread at a time):
//   auto capture = sharedAudioCapture();
//   const ConsumerId id = capture->addConsumer(16000, [](const CaptureBuffer& buffer) { ... });
//   capture->start(id, clock().counts(), failure);  // the response window opens
//   ...                                             // buffers reach the sink
//   capture->stop(id);                              // the window closes
//   capture->removeConsumer(id);                    // the consumer goes
// The sink runs on the capture's thread (the device's reader, or the simulated input's worker),
// never on the caller's: it must be quick and must not call into the capture. It is called under
// the capture's lock, so that once stop or removeConsumer returns it is not called again for
// that session.
class IAudioCapture
{
public:
    using ConsumerId = int;
    using Sink = std::function<void(const CaptureBuffer& buffer)>;
    using FailureHandler = std::function<void(const AudioFailure& failure)>;

    virtual ~IAudioCapture();

    // "ALSA default", "simulated" and alike.
    virtual QString name() const = 0;
    // Whether the device is open (from the first successful start until the capture is destroyed).
    virtual bool isOpen() const = 0;

    // Opens the device when it is not open; false, with failure filled in, when it cannot be
    // opened (the caller reports it; nothing falls back to another input). start opens it too:
    // a consumer that times from its start opens first, so that the opening is over by then.
    bool open(AudioFailure& failure);

    // A consumer taking the stream at rate (frames per second, above 0); it receives nothing
    // until it starts. Failures met while the device runs (an overrun, a device that stops
    // working) go to its failure handler, when it has one, on the thread that met them.
    ConsumerId addConsumer(quint32 rate, Sink sink, FailureHandler failureHandler = {});
    // Stops the consumer and forgets it.
    void removeConsumer(ConsumerId id);
    // Starts a new session of the consumer: from now on it receives the frames captured at or
    // after the clock instant from (the start of a response window), the first of them as frame 0
    // of the session. Opens the device first when it is not open (false, with failure filled
    // in, when it cannot be opened). Starting a consumer that has started already begins a new session.
    bool start(ConsumerId id, qint64 from, AudioFailure& failure);
    // Ends the consumer's session; its sink is not called again until the next start.
    void stop(ConsumerId id);
    // Whether the consumer is in a session.
    bool isStarted(ConsumerId id) const;
    // The consumer's current session (0 before its first start).
    quint64 session(ConsumerId id) const;

    // Failures met while the device runs go to handler too, on the thread that met them.
    void setFailureHandler(FailureHandler handler);

protected:
    IAudioCapture();

    // Opens the device (called under no lock, on the thread of the first start).
    virtual bool openDevice(AudioFailure& failure) = 0;
    // A consumer started at from while none was started (the simulated input replays its file
    // from there) or the last started consumer stopped (nothing is started any more). Called
    // under no lock, on the caller's thread.
    virtual void firstStarted(qint64 from);
    virtual void lastStopped();

    // The device's frames for the consumers: count mono frames at rate, the first captured at
    // the instant stamp, the others following at the rate. Each started consumer takes those
    // captured at or after its start, resampled to its rate, and receives every 128 of them.
    // Called by the backend's thread only.
    void deliver(const qint16* frames, qsizetype count, qint64 stamp, quint32 rate);
    void reportFailure(const AudioFailure& failure);
    // Whether any consumer is started.
    bool anyStarted() const;

private:
    struct Consumer
    {
        quint32 rate = 0;
        Sink sink;
        FailureHandler failureHandler;
        bool started = false;
        quint64 session = 0;
        qint64 from = 0;
        // The session's first device frame has been found (frames before from are skipped).
        bool begun = false;
        // The capture instant of the session's first frame.
        qint64 origin = 0;
        quint64 delivered = 0;
        std::unique_ptr<CaptureResampler> resampler;
        std::vector<qint16> pending;
    };

    void feed(Consumer& consumer, const qint16* frames, qsizetype count, qint64 stamp, quint32 rate);

    mutable std::mutex m_mutex;
    std::map<ConsumerId, Consumer> m_consumers;
    ConsumerId m_nextId = 1;
    int m_started = 0;
    // The device is opened once, under its own lock (a start from two threads opens it once).
    std::mutex m_openMutex;
    std::mutex m_failureMutex;
    FailureHandler m_failureHandler;
};

// The capture of this process's platform: SimAudioCapture on the simulated platform, else
// AlsaAudioCapture on the device named by ARVELLA_AUDIO_INPUT_DEVICE ("default" when unset).
// Tests may install a factory of their own.
std::unique_ptr<IAudioCapture> createAudioCapture();
using AudioCaptureFactory = std::function<std::unique_ptr<IAudioCapture>()>;
// Null puts the platform's choice back.
void setAudioCaptureFactoryForTesting(AudioCaptureFactory factory);

// The capture every consumer of a run shares: the one a consumer still holds, else a new one from
// createAudioCapture. Consumers keep the pointer while they live; the stream closes when the last
// of them lets it go (at the end of the run). Any thread.
std::shared_ptr<IAudioCapture> sharedAudioCapture();

} // namespace arvella::platform
