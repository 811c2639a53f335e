#pragma once

#include "engine/devices/SoundPlayerBase.h"
#include "engine/devices/WaveCache.h"
#include "platform/audio/AudioMixer.h"

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <map>
#include <memory>

namespace arvella::platform {
class IAudioOutput;
struct AudioFailure;
} // namespace arvella::platform

namespace arvella {

// The run's sound player: the platform's audio output (ALSA, or the simulated output on the
// simulated platform) and its mixer, with a table of buffers by id. A file is read once into the
// current script's wave cache and each loadSound copies it into a new buffer of the mixer, so that
// play only starts a filled buffer.
//
// Failures are reported as "DirectSound Error %1: %2. \nLine %3, File %4" (execution errors):
// %1 the result code (signed decimal), %2 its text and, for a failure of the device, what ALSA
// said. The device's own failures during playback (an underrun, a device that stops working) are
// met on the output's thread and posted to the run thread, where they are sent.
//
// The run manager makes it when the script uses sound and deletes it at the end of the run; the
// authoring tools make one for a synchronous play (Wave::play). Run thread only.
class SoundPlayer final : public SoundPlayerBase
{
public:
    SoundPlayer();
    // Releases every buffer, closes the output and empties the current script's wave cache, so
    // that the next run reads its files again.
    ~SoundPlayer() override;
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    // Opens the platform's audio output; the failure is reported with the device's detail (no
    // device, a device in use, no permission) and the result is false.
    bool initialize() override;
    bool loadSound(quint32& id, const QString& fileName, qint32 volume, qint32 pan) override;
    // Releases the buffer; true for a known id (the buffer's last reference goes with it).
    bool unloadSound(quint32 id) override;
    bool stop(quint32 id) override;
    bool play(quint32 id) override;
    bool playAt(quint32 id, qint64 at) override;
    bool isPlaying(quint32 id) override;

    // The output; null before initialize.
    platform::IAudioOutput* output() const { return m_output.get(); }
    // The mixer's buffer of an id; 0 for an unknown id.
    platform::AudioMixer::BufferId bufferOf(quint32 id) const;
    // The id the next load starts its search from.
    qint32 nextId() const { return m_nextId; }
    void setNextId(qint32 id) { m_nextId = id; }

    // "DirectSound Error %1: %2. \nLine %3, File %4" for a code, its text followed by detail.
    static QString errorReport(qint32 code, const QString& detail, qint32 line);

private:
    void reportError(qint32 code, const QString& detail, qint32 line) const;
    // Called on the output's thread.
    void postFailure(const platform::AudioFailure& failure);

    std::unique_ptr<platform::IAudioOutput> m_output;
    std::map<quint32, platform::AudioMixer::BufferId> m_buffers;
    qint32 m_nextId = 1;
    // The cache of a load made while no script exists (the authoring tools).
    WaveCache m_ownCache;
    std::atomic<bool> m_underrunReported{false};
};

} // namespace arvella
