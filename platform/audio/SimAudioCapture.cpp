/*
 * Acts as a sound input that replays a WAV file, or silence when none is named, at the pace of the
 * clock. Opening loads the whole file and mixes it down to one channel of 16-bit samples. The
 * first start launches a worker thread that waits until each piece would have been recorded and
 * then delivers it; the last stop signals that thread and joins it. The worker reads the loaded
 * frames and rate without a lock, so they must not change while it runs.
 */
#include "platform/audio/SimAudioCapture.h"

#include "platform/audio/RiffWave.h"
#include "platform/core/IClock.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cerrno>

namespace arvella::platform {

namespace {

// Multiplies before dividing, in 128 bits, to keep precision without overflow: 24,000 frames at a
// rate of 48,000 are half of CountsPerSecond. The rate must not be 0.
qint64 framesToCounts(quint64 frames, quint32 rate)
{
    return qint64(__int128(frames) * CountsPerSecond / rate);
}

} // namespace

SimAudioCapture::SimAudioCapture(IClock& clock) : m_clock(clock) {}

SimAudioCapture::~SimAudioCapture()
{
    stopWorker();
}

QString SimAudioCapture::name() const
{
    return QStringLiteral("simulated");
}

bool SimAudioCapture::isOpen() const
{
    return m_open.load();
}

void SimAudioCapture::failOpen(const AudioFailure& failure)
{
    m_failOpen = true;
    m_failure = failure;
}

void SimAudioCapture::clearFailure()
{
    m_failOpen = false;
}

// Fills frames and rate only on success; on failure it sets problem and leaves both as they were.
bool SimAudioCapture::monoFrames(const QByteArray& file, std::vector<qint16>& frames, quint32& rate, QString& problem)
{
    WaveFormat format;
    QByteArray samples;
    const WaveReadResult read = readWave(file, format, samples);
    if (!read.ok()) {
        problem = read.detail.isEmpty() ? QStringLiteral("it is no WAV file") : read.detail;
        return false;
    }
    const int bytes = format.bitsPerSample / 8;
    // These checks protect the loop below: channels is a divisor, and a blockAlign that covers all
    // channels keeps each read inside its own frame. The rate later divides in framesToCounts.
    if (format.formatTag != WaveFormatTag::Pcm || (format.bitsPerSample != 8 && format.bitsPerSample != 16)
        || format.channels == 0 || format.samplesPerSecond == 0 || format.blockAlign < format.channels * bytes) {
        problem = QStringLiteral("it holds no 8- or 16-bit PCM samples");
        return false;
    }
    const qint64 count = format.frameCount(samples.size());
    frames.assign(size_t(count), 0);
    const auto* data = reinterpret_cast<const uchar*>(samples.constData());
    for (qint64 n = 0; n < count; ++n) {
        // Steps by blockAlign, so filler bytes after a frame's channels are skipped.
        const uchar* frame = data + n * format.blockAlign;
        qint32 sum = 0;
        for (int c = 0; c < format.channels; ++c) {
            if (bytes == 2)
                sum += qFromLittleEndian<qint16>(frame + c * 2);
            else
                sum += (qint32(frame[c]) - 128) * 256;
        }
        // The average of the channels always fits 16 bits, which their sum may not: 1,000 and -400
        // give 300.
        frames[size_t(n)] = qint16(sum / format.channels);
    }
    rate = format.samplesPerSecond;
    return true;
}

bool SimAudioCapture::openDevice(AudioFailure& failure)
{
    if (m_failOpen) {
        failure = m_failure;
        return false;
    }
    // Starts from silence, so a reopen without a file does not replay the frames of an earlier
    // one.
    m_frames.clear();
    m_rate = SilentRate;
    const QString path = qEnvironmentVariable(FileVariable);
    if (!path.isEmpty()) {
        QFile file(path);
        QString problem;
        if (!file.open(QIODevice::ReadOnly)) {
            failure.kind = AudioFailure::Kind::Open;
            // Only a permission error is told apart; every other failure to open the file is given
            // as ENOENT.
            failure.error = file.error() == QFileDevice::PermissionsError ? EACCES : ENOENT;
            failure.detail = QStringLiteral("the sound input file \"%1\" named by %2 cannot be read: %3")
                                 .arg(path, QLatin1String(FileVariable), file.errorString());
            return false;
        }
        if (!monoFrames(file.readAll(), m_frames, m_rate, problem)) {
            failure.kind = AudioFailure::Kind::Format;
            failure.error = EINVAL;
            failure.detail = QStringLiteral("the sound input file \"%1\" named by %2 cannot be played: %3")
                                 .arg(path, QLatin1String(FileVariable), problem);
            m_frames.clear();
            m_rate = SilentRate;
            return false;
        }
    }
    m_open = true;
    return true;
}

void SimAudioCapture::firstStarted(qint64 from)
{
    std::lock_guard lock(m_workerMutex);
    // The old worker must be joined before m_worker is assigned, since assigning to a joinable
    // std::thread terminates the program. The reset must follow, because stopWorker sets the
    // signal and the new worker would otherwise quit at its first wait.
    stopWorker();
    m_stop.reset();
    // Reserved on the calling thread before the worker exists, and taken on the worker itself,
    // which holds it until replay returns. A null seat is allowed.
    std::unique_ptr<IClock::WorkerSeat> seat = m_clock.reserveWorker();
    m_worker = std::thread([this, from, seat = std::move(seat)] {
        const std::unique_ptr<IClock::WorkerSeat> taken = seat ? seat->take() : nullptr;
        replay(from);
    });
}

void SimAudioCapture::lastStopped()
{
    // The lock is held during the join, so code running on the worker must not call firstStarted
    // or lastStopped.
    std::lock_guard lock(m_workerMutex);
    stopWorker();
}

void SimAudioCapture::stopWorker()
{
    // The signal has to come before the join, because replay has no other way to end. Without a
    // running worker the call does no harm.
    m_stop.set();
    if (m_worker.joinable())
        m_worker.join();
}

void SimAudioCapture::replay(qint64 from)
{
    const quint64 size = m_frames.size();
    // Each run begins at the file's first frame and plays it once; silence follows until the stop
    // signal.
    for (quint64 first = 0;; first += CaptureBuffer::Frames) {
        // A piece is due when its last frame begins. Times are counted from the start rather than
        // added up piece by piece, so rounding does not build into drift.
        const qint64 due = from + framesToCounts(first + CaptureBuffer::Frames - 1, m_rate);
        if (m_clock.waitForSignal(due, m_stop))
            return;
        // Zeroed for each round, so a last piece that the file fills only partly ends in silence.
        std::array<qint16, CaptureBuffer::Frames> piece{};
        if (first < size)
            std::copy_n(m_frames.begin() + qsizetype(first), std::min<quint64>(CaptureBuffer::Frames, size - first),
                        piece.begin());
        deliver(piece.data(), CaptureBuffer::Frames, from + framesToCounts(first, m_rate), m_rate);
    }
}

} // namespace arvella::platform
