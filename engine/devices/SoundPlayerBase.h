#pragma once

#include <QString>
#include <QtGlobal>

namespace arvella {

// The sound output of a run, as the sound stimuli use it: sound files loaded into buffers that
// are addressed by small integer ids (0 is never handed out: "no sound"), played, polled, stopped
// and released. The run manager makes the run's player when the script uses sound and installs it
// in the run context; engine/native implements it.
class SoundPlayerBase
{
public:
    // Volume and pan are in hundredths of a decibel: volume -10000 (silent) to 0 (full), pan
    // -10000 (left) to 10000 (right).
    static constexpr qint32 MinimumVolume = -10000;
    static constexpr qint32 MaximumVolume = 0;
    static constexpr qint32 MinimumPan = -10000;
    static constexpr qint32 MaximumPan = 10000;

    virtual ~SoundPlayerBase() = default;

    // Opens the sound output; false (after reporting why) when no sound can be played.
    virtual bool initialize() = 0;
    // Loads the file (through the current script's wave cache) into a new buffer with the volume
    // and pan, and hands out its id. A volume or pan out of range is reported and left at full
    // volume or the centre; loading goes on. False, without an id, when the file cannot be read
    // (already reported) or the buffer cannot be made (reported).
    virtual bool loadSound(quint32& id, const QString& fileName, qint32 volume, qint32 pan) = 0;
    // Releases the buffer and forgets the id; false for an unknown id.
    virtual bool unloadSound(quint32 id) = 0;
    // Stops the buffer where it is; false for an unknown id.
    virtual bool stop(quint32 id) = 0;
    // Starts the buffer once from where it stands; false for an unknown id.
    virtual bool play(quint32 id) = 0;
    // The same, heard from the performance counter's instant at (the onset of the frame that
    // shows with the sound) rather than at once; at once when that is past. The base plays at once.
    virtual bool playAt(quint32 id, qint64 at)
    {
        Q_UNUSED(at);
        return play(id);
    }
    // True while the buffer is heard; false for an unknown id.
    virtual bool isPlaying(quint32 id) = 0;
};

} // namespace arvella
