/*
 * Loads sound files into mixer buffers and plays them by number. initialize has to open the output
 * before loadSound can succeed; loadSound then takes the samples from a wave cache, gives them a
 * buffer in the output's mixer and enters it in m_buffers under a new id. The playback calls
 * translate that id back to the buffer and pass the request to the output. Errors met in a call
 * are reported directly, while those the output raises through its failure handler are posted as
 * engine reports.
 */
#include "engine/native/devices/SoundPlayer.h"

#include "engine/devices/Wave.h"
#include "engine/host/EngineReports.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/native/devices/DirectSoundErrors.h"
#include "engine/native/host/ErrorReports.h"
#include "engine/script/Script.h"
#include "platform/audio/IAudioOutput.h"

#include <climits>

namespace arvella {

namespace {

const QString Source = reports::sourceName(__FILE__);
const QLatin1String InvalidValue{"The value '%1' is invalid for property '%2'."};
const QLatin1String DirectSoundError{"DirectSound Error %1: %2. \nLine %3, File %4"};

} // namespace

SoundPlayer::SoundPlayer() = default;

SoundPlayer::~SoundPlayer()
{
    // The output does not exist if initialize was never called. Otherwise the buffers leave the
    // mixer before the output closes, and the script's cached waves are dropped last.
    if (m_output) {
        if (platform::AudioMixer* mixer = m_output->mixer()) {
            for (const auto& entry : m_buffers)
                mixer->removeBuffer(entry.second);
        }
        m_output->close();
    }
    m_buffers.clear();
    if (Script* script = Script::current())
        script->waveCache().clear();
}

QString SoundPlayer::errorReport(qint32 code, const QString& detail, qint32 line)
{
    QString text = directSoundErrorText(code);
    if (!detail.isEmpty())
        text += QLatin1Char(' ') + detail;
    // One arg call with all four strings fills the places in a single pass. The detail can hold a
    // file name, and a percent sign and digit in it would be replaced by a later call in a chain.
    return QString(DirectSoundError).arg(QString::number(code), text, QString::number(line), Source);
}

void SoundPlayer::reportError(qint32 code, const QString& detail, qint32 line) const
{
    notifyExecutionError(errorReport(code, detail, line));
}

void SoundPlayer::postFailure(const platform::AudioFailure& failure)
{
    qint32 code = soundresult::Generic;
    qint32 line = 0;
    switch (failure.kind) {
    case platform::AudioFailure::Kind::Underrun:
        // Once per run: a busy machine may let the device run dry often.
        if (m_underrunReported.exchange(true))
            return;
        code = soundresult::Generic;
        line = __LINE__;
        break;
    case platform::AudioFailure::Kind::Lost:
        code = soundresult::BufferLost;
        line = __LINE__;
        break;
    default:
        code = soundresult::Generic;
        line = __LINE__;
        break;
    }
    postEngineReport(RuntimeMessage(RuntimeMessageKind::ExecutionError, errorReport(code, failure.detail, line)));
}

bool SoundPlayer::initialize()
{
    if (m_output && m_output->isOpen())
        return true;
    // The output is created once and its handler set with it. If opening fails the object stays,
    // and a later call tries to open the same one again.
    if (!m_output) {
        m_output = platform::createAudioOutput();
        m_output->setFailureHandler([this](const platform::AudioFailure& failure) { postFailure(failure); });
    }
    platform::AudioFailure failure;
    if (m_output->open(failure))
        return true;
    qint32 code = soundresult::Generic;
    switch (failure.kind) {
    case platform::AudioFailure::Kind::Open:
        code = soundResultOfOpenError(failure.error);
        break;
    case platform::AudioFailure::Kind::Format:
        code = soundresult::BadFormat;
        break;
    default:
        code = soundresult::Generic;
        break;
    }
    reportError(code, failure.detail, __LINE__);
    return false;
}

bool SoundPlayer::loadSound(quint32& id, const QString& fileName, qint32 volume, qint32 pan)
{
    // 1. The file, read once.
    Script* script = Script::current();
    WaveCache& cache = script != nullptr ? script->waveCache() : m_ownCache;
    Wave* wave = cache.findOrLoad(nullptr, fileName);
    if (wave == nullptr)
        return false;

    // 2. Settings out of range are reported and left at the buffer's defaults.
    const bool volumeValid = volume >= MinimumVolume && volume <= MaximumVolume;
    const bool panValid = pan >= MinimumPan && pan <= MaximumPan;
    if (!volumeValid)
        notifyExecutionError(QString(InvalidValue), QString::number(volume), QStringLiteral("volume"));
    if (!panValid)
        notifyExecutionError(QString(InvalidValue), QString::number(pan), QStringLiteral("pan"));

    // 3. A buffer of its own, filled with the samples.
    platform::AudioMixer* mixer = m_output ? m_output->mixer() : nullptr;
    // An output can exist without being open, after a failed initialize, so both are checked.
    if (mixer == nullptr || !m_output->isOpen()) {
        reportError(soundresult::Uninitialized, QString(), __LINE__);
        return false;
    }
    QString why;
    if (!platform::AudioMixer::supportsFormat(wave->format(), &why)) {
        reportError(soundresult::BadFormat, QStringLiteral("\"%1\": %2").arg(fileName, why), __LINE__);
        return false;
    }
    const platform::AudioMixer::BufferId buffer = mixer->addBuffer(wave->format(), wave->samples(), fileName);
    // 0 stands for no buffer throughout: it must not enter m_buffers, because bufferOf returns it
    // for an unknown id.
    if (buffer == 0) {
        reportError(soundresult::BadFormat, QStringLiteral("\"%1\"").arg(fileName), __LINE__);
        return false;
    }
    if (volumeValid)
        mixer->setVolume(buffer, volume);
    if (panValid)
        mixer->setPan(buffer, pan);

    // 4. Its id: the first free one from the next id on; 0 is never handed out.
    qint32 candidate = m_nextId < 1 ? 1 : m_nextId;
    while (m_buffers.count(quint32(candidate)) != 0)
        candidate = candidate == INT_MAX ? 1 : candidate + 1;
    id = quint32(candidate);
    // The id is entered only after everything else has succeeded, so a failed load leaves id, the
    // table and m_nextId as they were.
    m_buffers[id] = buffer;
    m_nextId = candidate == INT_MAX ? 1 : candidate + 1;
    return true;
}

platform::AudioMixer::BufferId SoundPlayer::bufferOf(quint32 id) const
{
    const auto found = m_buffers.find(id);
    return found == m_buffers.end() ? 0 : found->second;
}

bool SoundPlayer::unloadSound(quint32 id)
{
    const auto found = m_buffers.find(id);
    if (found == m_buffers.end())
        return false;
    if (m_output && m_output->mixer())
        m_output->mixer()->removeBuffer(found->second);
    // Erased after the mixer call, which still reads the buffer through this iterator. m_nextId is
    // not moved back, so the freed id is not handed out again until the numbering wraps round.
    m_buffers.erase(found);
    return true;
}

bool SoundPlayer::stop(quint32 id)
{
    const platform::AudioMixer::BufferId buffer = bufferOf(id);
    // The test for 0 also guards the pointer: an id enters the table only once m_output exists, so
    // a known id implies an output. play, playAt and isPlaying rely on the same order, and an
    // unknown id simply gives false.
    return buffer != 0 && m_output->stop(buffer);
}

bool SoundPlayer::play(quint32 id)
{
    const platform::AudioMixer::BufferId buffer = bufferOf(id);
    return buffer != 0 && m_output->play(buffer, false);
}

bool SoundPlayer::playAt(quint32 id, qint64 at)
{
    const platform::AudioMixer::BufferId buffer = bufferOf(id);
    return buffer != 0 && m_output->playAt(buffer, false, at);
}

bool SoundPlayer::isPlaying(quint32 id)
{
    const platform::AudioMixer::BufferId buffer = bufferOf(id);
    return buffer != 0 && m_output->isSounding(buffer);
}

} // namespace arvella
