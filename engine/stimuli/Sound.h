#pragma once

#include "engine/stimuli/Stimulus.h"

#include <QString>
#include <QtGlobal>

#include <memory>

namespace arvella {

class ExpressionSetting;
class SoundPlayerBase;

// The <sound> element: a stimulus that plays WAV files (its items, named relative to the script's
// folder or by URL) through the run's sound player; it shows nothing on the screen.
//
// Each file is read into the script's wave cache when the items are set, so that a missing or
// damaged file is reported while the script is built. At prepare the current item is loaded into
// a buffer of the player with /volume (an attenuation in hundredths of a decibel, -10000 silent to
// 0 full) and /pan (-10000 left to 10000 right); start plays it at its frame's onset, erase stops
// it (unless /erase = false: then it plays on after its display ends, until the trial releases
// it), and release stops and unloads it. With /playthrough the trial waits for it to end before
// its response window opens.
//
// Making a Sound tells the script that its run needs the sound player.
class Sound : public Stimulus
{
public:
    explicit Sound(const QString& name);
    // Releases the sound first.
    ~Sound() override;

    // ---- PropertyBag: volume and pan, read as evaluated, written as values.
    bool getProperty(Property& property, ExpressionValue& value) override;
    bool setProperty(Property& property, const ExpressionValue& value) override;
    void registerProperties() override;

    // ---- Element: /erase (false or true), /pan, /playthrough, /volume; the rest to Stimulus.
    bool setAttribute(AttributeCommand& command) override;

    // ---- Stimulus
    // Unless prepared or skipped: the base's prepare, then the current item loaded into the
    // player with the evaluated volume and pan. False when the item has no path, there is no
    // player or the load fails.
    bool prepare() override;
    // Stops and unloads the sound (a sound that will not stop stays loaded); then the base's rule.
    void release() override;
    // Plays the loaded sound from where it stands, heard from the onset of the frame presented
    // last when that is still to come (a frame shows at the vertical blank after its present);
    // true when skipped.
    bool start() override;
    // Stops it, unless /erase is false or it is skipped.
    bool erase() override;
    // Whether it is heard; false when skipped.
    bool isPlaying() const override;
    // Every item's file read into the script's wave cache (reported when it cannot be read) and
    // listed once among the script's referenced paths.
    void loadItem() override;
    // Nothing: a sound keeps its items.
    void clearItems() override;

    // ---- State
    ExpressionSetting& volume() { return *m_volume; }
    ExpressionSetting& pan() { return *m_pan; }
    // The id of the loaded buffer in the sound player; 0 when none.
    quint32 soundId() const { return m_soundId; }

private:
    SoundPlayerBase* player() const;

    std::unique_ptr<ExpressionSetting> m_volume;
    std::unique_ptr<ExpressionSetting> m_pan;
    quint32 m_soundId = 0;
};

} // namespace arvella
