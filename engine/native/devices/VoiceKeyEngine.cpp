/*
 * Finds the moment a voice starts in the captured audio and, in a recording window, keeps the
 * audio until the speaker falls silent. The capture's callback only posts buffers to the run
 * queue; handleBuffer takes them from there and passes them to the voice-key or the recording
 * path. Both move m_state from Listening towards Stopped, and buffers that arrive once it is
 * Stopped change nothing. open starts a window and has to come first; close waits for a recording
 * to end, writes its file and stops the input.
 */
#include "engine/native/devices/VoiceKeyEngine.h"

#include "engine/data/DataManager.h"
#include "engine/devices/ResponseCollection.h"
#include "engine/devices/Wave.h"
#include "engine/host/EngineReports.h"
#include "engine/host/Logger.h"
#include "engine/host/RunContext.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/native/devices/Input.h"
#include "engine/native/host/ErrorReports.h"
#include "engine/script/DefaultsElement.h"
#include "engine/script/Script.h"
#include "platform/core/IClock.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/window/RunQueue.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <cerrno>
#include <limits>

namespace arvella {

namespace {

const QString Source = reports::sourceName(__FILE__);
const QLatin1String VoiceKeyError{"Voice Key Error %1: %2. \nLine %3, File %4"};
const QLatin1String FormatNotSupported{"Unable to activate microphone input. Wave format not supported."};

VoiceKeyEngine* g_instance = nullptr;

// The threshold when the script sets none.
constexpr qint32 DefaultThreshold = 5;
// A recording ends this many ms before the trial's time-out at the latest.
constexpr qint64 TimeoutMargin = 15;

// A sample's level in percent of full scale, on the negative half of the wave.
double level(qint16 sample)
{
    // The sign is turned, so positive samples give negative levels: -32767 is 100 percent and
    // 32767 is -100.
    return -double(sample) * 100.0 / 32767.0;
}

} // namespace

QString voiceKeyResultText(quint32 code)
{
    switch (code) {
    case 2: return QStringLiteral("Device ID out of range");
    case 3: return QStringLiteral("Driver failed enable");
    case 4: return QStringLiteral("Device already allocated");
    case 5: return QStringLiteral("Device handle is invalid");
    case 6: return QStringLiteral("No device driver present");
    case 7: return QStringLiteral("Memory allocation error");
    case 8: return QStringLiteral("Function isn't supported");
    case 9: return QStringLiteral("Error value out of range");
    case 10: return QStringLiteral("Invalid flag passed");
    case 11: return QStringLiteral("Invalid parameter passed");
    case 12: return QStringLiteral("Handle being used simultaneously on another thread (eg callback)");
    case 13: return QStringLiteral("Specified alias not found");
    case 14: return QStringLiteral("Bad registry database");
    case 15: return QStringLiteral("Registry key not found");
    case 16: return QStringLiteral("Registry read error");
    case 17: return QStringLiteral("Registry write error");
    case 18: return QStringLiteral("Registry delete error");
    case 19: return QStringLiteral("Registry value not found");
    case 20: return QStringLiteral("Driver does not call DriverCallback");
    default: return QStringLiteral("Unspecified error");
    }
}

// An errno without a case of its own, 0 included, becomes the general error, so that each failed
// open has a code to report.
quint32 voiceKeyResultOfOpenError(int error)
{
    switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return voicekeyresult::BadDeviceId;
    case EBUSY:
        return voicekeyresult::Allocated;
    case EACCES:
    case EPERM:
        return voicekeyresult::NotEnabled;
    case ENOMEM:
        return voicekeyresult::NoMemory;
    case EINVAL:
        return voicekeyresult::InvalidParameter;
    default:
        return voicekeyresult::Error;
    }
}

VoiceKeyEngine::VoiceKeyEngine(RunContext& context) : m_context(context)
{
    g_instance = this;
}

VoiceKeyEngine::~VoiceKeyEngine()
{
    // Both callbacks given to the shared capture hold this, so they have to be gone before the
    // engine is.
    if (m_capture)
        m_capture->removeConsumer(m_consumer);
    if (g_instance == this)
        g_instance = nullptr;
}

VoiceKeyEngine* VoiceKeyEngine::instance()
{
    return g_instance;
}

const platform::WaveFormat& VoiceKeyEngine::voiceKeyFormat()
{
    // One channel of 16 bits makes two bytes a frame, which processRecordBuffer relies on when it
    // sizes the recording.
    static const platform::WaveFormat format = platform::WaveFormat::pcm(1, Rate, 16);
    return format;
}

QString VoiceKeyEngine::errorReport(quint32 code, const QString& detail, qint32 line)
{
    QString text = voiceKeyResultText(code);
    if (!detail.isEmpty())
        text += QStringLiteral(" (%1)").arg(detail);
    // All four values go in with one call, so a percent sign and digit in the device's detail are
    // not taken for a placeholder. Code 4 with the detail "busy" reads "Voice Key Error 4: Device
    // already allocated (busy)."
    return QString(VoiceKeyError).arg(QString::number(code), text, QString::number(line), Source);
}

void VoiceKeyEngine::reportError(quint32 code, const QString& detail, qint32 line) const
{
    notifyExecutionError(errorReport(code, detail, line));
}

void VoiceKeyEngine::postBuffer(const platform::CaptureBuffer& buffer)
{
    platform::runQueue().post(platform::RunMessageId::VoiceKeyBuffer, buffer.session, 0, platform::makePayload(buffer));
}

void VoiceKeyEngine::postFailure(const platform::AudioFailure& failure)
{
    // Once per run: the input goes on silent, or a busy machine overruns often.
    if (m_lostReported.exchange(true))
        return;
    postEngineReport(RuntimeMessage(RuntimeMessageKind::ExecutionError,
                                    errorReport(voicekeyresult::Error, failure.detail, __LINE__)));
}

// ---- Opening and closing -------------------------------------------------------------------------

bool VoiceKeyEngine::open(bool record)
{
    // These belong to one window. A sample count carried over from the last one would place the
    // next onset too late.
    m_onsetLatency = 0;
    m_sampleCount = 0;
    m_silenceCount = 0;
    m_record = record;
    m_recording.clear();
    // The response of a voicerecord trial names its file: none unless this window records.
    setRecordingPath(QString());
    if (record) {
        const Script* script = Script::current();
        auto* data = script != nullptr ? dynamic_cast<DataManager*>(script->dataElement()) : nullptr;
        QString path;
        // Without a data element or a file name no recording can be kept, so the window fails
        // before the device is touched.
        if (data == nullptr || !data->companionFilePath(path, QStringLiteral("voicerecord"), QStringLiteral("wav")))
            return false;
        setRecordingPath(path);
    }

    if (!m_capture) {
        m_capture = platform::sharedAudioCapture();
        m_consumer = m_capture->addConsumer(
            Rate, [this](const platform::CaptureBuffer& buffer) { postBuffer(buffer); },
            [this](const platform::AudioFailure& failure) { postFailure(failure); });
    }
    // The device opens before the window's start is taken: the samples count from there.
    platform::AudioFailure failure;
    bool started = m_capture->open(failure);
    if (started) {
        m_windowStart = platform::performanceCounter();
        started = m_capture->start(m_consumer, m_windowStart, failure);
    }
    if (!started) {
        // A format failure sends two messages, the coded report and then a plain sentence; other
        // failures send only the coded one.
        if (failure.kind == platform::AudioFailure::Kind::Format) {
            reportError(voicekeyresult::BadFormat, failure.detail, __LINE__);
            notifyExecutionError(QString(FormatNotSupported));
        } else {
            reportError(voiceKeyResultOfOpenError(failure.error), failure.detail, __LINE__);
        }
        return false;
    }
    // Read after start, so that handleBuffer can tell this window's buffers from those of an
    // earlier one.
    m_session = m_capture->session(m_consumer);
    m_opened = true;
    m_state = State::Listening;
    return true;
}

bool VoiceKeyEngine::stop()
{
    // A recording goes on after the response: only silence, the time-out or close ends it.
    if (m_record)
        return true;
    stopInput();
    m_state = State::Stopped;
    return true;
}

bool VoiceKeyEngine::close(qint64 windowStartCount, qint64 timeoutMs)
{
    bool written = true;
    if (m_opened && m_record) {
        // The result is not used, because a recording cut short by the time-out or a stop request
        // is written all the same.
        waitForRecordingEnd(windowStartCount, timeoutMs);
        written = writeVoiceFile();
    }
    // The input stops whether or not the file was written, so that it does not go on filling
    // the run queue until the next window.
    reset();
    // From here handleBuffer drops any captured buffer that still arrives.
    m_opened = false;
    m_state = State::Stopped;
    return written;
}

bool VoiceKeyEngine::reset()
{
    // The input stops before the queue is emptied; the other way round, a buffer could be posted
    // after the removal. The recording is lost here, so close writes the file first.
    stopInput();
    m_recording.clear();
    // What the input posted before it stopped belongs to no window.
    platform::runQueue().remove(platform::RunMessageId::VoiceKeyBuffer, platform::RunMessageId::VoiceKeyBuffer);
    return true;
}

void VoiceKeyEngine::stopInput()
{
    if (m_capture)
        m_capture->stop(m_consumer);
}

// ---- Buffers -------------------------------------------------------------------------------------

void VoiceKeyEngine::handleBuffer(const platform::RunMessage& message)
{
    // A message without a buffer stands for a simulated voice; it passes the session check and
    // ends in simulatedVoice on either path.
    const auto* buffer = message.payloadAs<platform::CaptureBuffer>();
    // A buffer of an earlier window, still on its way when that window ended.
    if (buffer != nullptr && (!m_opened || buffer->session != m_session))
        return;
    if (m_record)
        processRecordBuffer(buffer);
    else
        processVoiceKeyBuffer(buffer);
}

void VoiceKeyEngine::simulatedVoice()
{
    // Only the first voice of a window sets the latency.
    if (m_state != State::Listening)
        return;
    m_onsetLatency = elapsedMs();
    m_state = State::Voice;
}

void VoiceKeyEngine::processVoiceKeyBuffer(const platform::CaptureBuffer* buffer)
{
    if (buffer == nullptr) {
        simulatedVoice();
        return;
    }
    // The first onset ends the window's listening. Buffers already queued behind it find the state
    // Stopped and cannot move the latency.
    if (m_state == State::Listening && detectOnset(*buffer)) {
        stopInput();
        m_state = State::Stopped;
    }
}

void VoiceKeyEngine::processRecordBuffer(const platform::CaptureBuffer* buffer)
{
    if (buffer == nullptr) {
        simulatedVoice();
        return;
    }
    // Buffers that were queued before the input stopped are not added to the finished recording.
    if (m_state == State::Stopped)
        return;
    // Everything from the window's start to the end of the recording, the audio before the onset
    // included.
    const qsizetype at = m_recording.size();
    // Two bytes for each sample, written low byte first as WAV data needs, whatever the machine's
    // own byte order.
    m_recording.resize(at + platform::CaptureBuffer::Frames * 2);
    char* out = m_recording.data() + at;
    for (int i = 0; i < platform::CaptureBuffer::Frames; ++i)
        qToLittleEndian<qint16>(buffer->samples[size_t(i)], out + i * 2);

    switch (m_state) {
    case State::Listening:
        // The buffer that holds the onset is not tested for silence; that starts with the next
        // one.
        if (detectOnset(*buffer))
            m_state = State::Voice;
        break;
    case State::Voice:
        if (isSilentBuffer(*buffer))
            m_state = State::Silence;
        break;
    case State::Silence:
        // The first silent buffer led here from Voice, SilenceBuffers more are counted, and the
        // next one stops the input: SilenceBuffers + 2 silent buffers in a row. A single voiced
        // buffer starts the count again, so a short pause between words does not end the
        // recording.
        if (!isSilentBuffer(*buffer)) {
            m_silenceCount = 0;
            m_state = State::Voice;
        } else if (m_silenceCount < SilenceBuffers) {
            ++m_silenceCount;
        } else {
            stopInput();
            m_state = State::Stopped;
        }
        break;
    case State::Stopped:
        break;
    }
}

qint32 VoiceKeyEngine::threshold() const
{
    const Script* script = Script::current();
    const Defaults* defaults = script != nullptr ? script->defaults() : nullptr;
    // The cast keeps whole percents only. The value is read anew for each buffer, so a change of
    // the defaults takes effect within a window.
    return defaults != nullptr ? qint32(defaults->voiceKeyThreshold()) : DefaultThreshold;
}

bool VoiceKeyEngine::detectOnset(const platform::CaptureBuffer& buffer)
{
    const qint32 limit = threshold();
    for (qint16 sample : buffer.samples) {
        // With a threshold of 5 the first sample to count is -1639 (5.002 percent); -1638 (4.999
        // percent) is still below it.
        if (level(sample) >= limit) {
            setOnsetLatency();
            return true;
        }
        // Runs on across buffers, so at the onset it holds the number of samples that came before
        // it in the window.
        ++m_sampleCount;
    }
    return false;
}

void VoiceKeyEngine::setOnsetLatency()
{
    const platform::WaveFormat& format = voiceKeyFormat();
    if (format.averageBytesPerSecond == 0)
        return;
    // The multiplication comes before the division to keep whole milliseconds: Rate / 4 samples
    // before the onset give 250.
    const qint64 position =
        qint64(format.blockAlign) * m_sampleCount * 1000 / qint64(format.averageBytesPerSecond);
    // The position in the audio leaves out the delay until the buffer was handled; the elapsed
    // time is an upper limit, so the onset is never later than now.
    m_onsetLatency = std::min(elapsedMs(), position);
}

// The lower limit than the one for the onset keeps a voice that fades a little from counting as
// silence. One sample at or over it makes the whole buffer voiced.
bool VoiceKeyEngine::isSilentBuffer(const platform::CaptureBuffer& buffer) const
{
    // Half the threshold in whole percent: at 5, a sample of -655 (1.999 %) is silence, -656 voice.
    const qint32 half = threshold() / 2;
    for (qint16 sample : buffer.samples) {
        if (level(sample) >= half)
            return false;
    }
    return true;
}

qint64 VoiceKeyEngine::elapsedMs() const
{
    // The response collection's own time is preferred; the window's start serves when there is
    // none.
    if (const ResponseCollection* collection = m_context.responseCollection())
        return collection->elapsedMs();
    return Input::countsToMs(m_windowStart, platform::performanceCounter(), platform::performanceFrequency());
}

// ---- The recording -------------------------------------------------------------------------------

bool VoiceKeyEngine::waitForRecordingEnd(qint64 windowStartCount, qint64 timeoutMs)
{
    platform::IClock& clock = platform::clock();
    const qint64 frequency = clock.frequency();
    // At least one count, so that idleUntil gets a later time even from a clock of fewer than 1000
    // counts a second.
    const qint64 millisecond = std::max<qint64>(1, frequency / 1000);
    // The state changes only when buffers are handled, so the loop has to pump messages itself or
    // it would run to the time-out.
    while (m_state != State::Stopped) {
        if (m_context.stopFlags().anyRequested())
            break;
        const qint64 now = clock.counts();
        // A negative time-out sets no limit. One of 2000 ms ends the wait at 1985 ms.
        if (timeoutMs >= 0 && Input::countsToMs(windowStartCount, now, frequency) >= timeoutMs - TimeoutMargin)
            break;
        // The pump hands the input's buffers to the device input, and so to this engine; without
        // one (a host that installed none) they are taken here.
        bool handled = false;
        if (m_context.hasMessagePump()) {
            handled = m_context.pumpMessage();
        } else if (std::optional<platform::RunMessage> message = platform::runQueue().take(
                       platform::RunMessageId::VoiceKeyBuffer, platform::RunMessageId::VoiceKeyBuffer)) {
            handleBuffer(*message);
            handled = true;
        }
        // Waits only when nothing was handled, so queued buffers are taken without a pause, while
        // the stop flags and the time-out are still checked again after about a millisecond.
        if (!handled)
            clock.idleUntil(now + millisecond, &platform::runQueue());
    }
    if (m_state == State::Stopped)
        return true;
    // The recording was cut short: the input is stopped here because no silence did it.
    stopInput();
    m_state = State::Stopped;
    return false;
}

bool VoiceKeyEngine::writeVoiceFile()
{
    const QString path = recordingPath();
    // mkpath makes the missing folders and succeeds when they already exist.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Takes m_recording as it stands, so this has to run before reset clears it.
    Wave wave(voiceKeyFormat(), m_recording);
    const bool saved = wave.save(path);
    if (Logger* logger = Logger::instance()) {
        logger->log(saved ? QStringLiteral("Wrote VoiceKeyFile='%1'.").arg(path)
                          : QStringLiteral("Failed to write VoiceKeyFile='%1'.").arg(path));
    }
    return saved;
}

std::unique_ptr<VoiceKeyEngineBase> createVoiceKeyEngine(RunContext& context)
{
    return std::make_unique<VoiceKeyEngine>(context);
}

} // namespace arvella
