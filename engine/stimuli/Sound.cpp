/*
 * Plays one WAV item through the run's sound player, on top of the item handling and selection of
 * the base stimulus. Setting the items leads to loadItem, which fills the script's wave cache;
 * prepare then lets the base choose an item, evaluates volume and pan, and loads a buffer known by
 * m_soundId. start, erase and isPlaying work through that id, so prepare has to come before them,
 * and release ends the cycle by unloading the buffer. The player is looked up at each use rather
 * than kept, and while skip is set these calls leave it alone.
 */
#include "engine/stimuli/Sound.h"

#include "engine/devices/SoundPlayerBase.h"
#include "engine/devices/WaveCache.h"
#include "engine/display/GraphicsBase.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/host/RunContext.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/AttributeCommand.h"
#include "engine/model/Property.h"
#include "engine/script/Script.h"
#include "platform/core/PerformanceCounter.h"

#include <algorithm>
#include <climits>
#include <exception>

namespace arvella {

namespace {


// Saturates instead of wrapping: 3000000000 becomes 2147483647, where a plain cast would turn it
// into a negative number and so into a quite different volume or pan.
qint32 clampToInt32(qint64 value)
{
    return qint32(std::clamp<qint64>(value, INT_MIN, INT_MAX));
}

} // namespace

Sound::Sound(const QString& name)
    : Stimulus(name, QString(), element::sound),
      m_volume(std::make_unique<ExpressionSetting>(this, ExpressionValue(qint64(0)))),
      m_pan(std::make_unique<ExpressionSetting>(this, ExpressionValue(qint64(0))))
{
    if (Script* script = Script::current())
        script->setSoundRequested(true);
}

Sound::~Sound()
{
    // This has to happen here: once the base destructor runs, a virtual call reaches only
    // Stimulus::release, which knows nothing of the buffer.
    release();
}

SoundPlayerBase* Sound::player() const
{
    const RunContext* context = RunContext::current();
    return context != nullptr ? context->soundPlayer() : nullptr;
}

// ---- PropertyBag -------------------------------------------------------------------------------

void Sound::registerProperties()
{
    Stimulus::registerProperties();
    addProperty(prop::volume, false, -1, -1);
    addProperty(prop::pan, false, -1, -1);
}

bool Sound::getProperty(Property& property, ExpressionValue& value)
{
    switch (property.code()) {
    case prop::volume:
        m_volume->evaluate(value);
        return true;
    case prop::pan:
        m_pan->evaluate(value);
        return true;
    default:
        return Stimulus::getProperty(property, value);
    }
}

bool Sound::setProperty(Property& property, const ExpressionValue& value)
{
    switch (property.code()) {
    case prop::volume:
        return m_volume->setValue(value);
    case prop::pan:
        return m_pan->setValue(value);
    default:
        return Stimulus::setProperty(property, value);
    }
}

// ---- Element -----------------------------------------------------------------------------------

bool Sound::setAttribute(AttributeCommand& command)
{
    const AttributeCode code = command.code;
    // These four are parsed here because their results go into this class's own settings or the
    // base's flags; Stimulus::setAttribute handles none of them itself.
    if (code != attr::erase && code != attr::pan && code != attr::playthrough && code != attr::volume)
        return Stimulus::setAttribute(command);
    return attributes().applyThen(
        *this, command,
        [&](PlainAttributeValue& parsed) {
            switch (code) {
            case attr::erase:
                setEraseMode(parsed.eraseFlag);
                break;
            case attr::pan:
                // Without a parsed expression the earlier setting stays, so m_pan is never null
                // and the readers need no check.
                if (parsed.first)
                    m_pan = std::move(parsed.first);
                break;
            case attr::playthrough:
                setPlaythrough(parsed.scalar.flag);
                break;
            case attr::volume:
                if (parsed.first)
                    m_volume = std::move(parsed.first);
                break;
            default:
                break;
            }
            return true;
        },
        [this](AttributeCommand& passed) { return Stimulus::setAttribute(passed); });
}

// ---- Stimulus ----------------------------------------------------------------------------------

void Sound::loadItem()
{
    Script* script = Script::current();
    if (!script)
        return;
    for (int index = 0; index < itemCount(); ++index) {
        QString path;
        // An item that gives no path is passed over, so the items after it are still read.
        if (!itemPath(index, path))
            continue;
        script->addReferencedPath(path);
        script->waveCache().findOrLoad(this, path);
    }
}

void Sound::clearItems() {}

bool Sound::prepare()
{
    if (isPrepared() || isSkipped())
        return true;
    // The base goes first because it runs the /onprepare statements and chooses the item; volume
    // and pan evaluated afterwards see whatever those statements changed.
    if (!Stimulus::prepare())
        return false;
    const qint32 volume = clampToInt32(m_volume->evaluateInteger());
    const qint32 pan = clampToInt32(m_pan->evaluateInteger());
    QString path;
    // Item numbers start at 1 and positions at 0: number 3 reads position 2, while number 0
    // (nothing chosen) gives -1, which has no item and fails.
    if (!itemPath(currentItemNumber() - 1, path))
        return false;
    SoundPlayerBase* sounds = player();
    return sounds != nullptr && sounds->loadSound(m_soundId, path, volume, pan);
}

void Sound::release()
{
    // The prepared flag is tested before the base's release at the end clears it; in the other
    // order the buffer would never be unloaded.
    if (isPrepared() && !isSkipped() && m_soundId != 0) {
        SoundPlayerBase* sounds = player();
        if (sounds == nullptr) {
            m_soundId = 0;
        } else if (sounds->isPlaying(m_soundId)) {
            // A sound that will not stop stays loaded, and keeps its id.
            if (sounds->stop(m_soundId)) {
                sounds->unloadSound(m_soundId);
                m_soundId = 0;
            }
        } else {
            sounds->unloadSound(m_soundId);
            m_soundId = 0;
        }
    }
    Stimulus::release();
}

bool Sound::start()
{
    if (isSkipped())
        return true;
    SoundPlayerBase* sounds = player();
    if (sounds == nullptr)
        return false;
    // Started as its frame is presented, it is heard when the frame shows, not before.
    const GraphicsBase* display = GraphicsBase::current();
    // Without a display the onset is -1, which is never later than the counter, so the sound plays
    // at once. With an onset of 5000, a counter of 4200 schedules the sound and a counter of 5100
    // plays it immediately.
    const qint64 onset = display != nullptr ? display->latestFrameOnset() : -1;
    if (onset > platform::performanceCounter())
        return sounds->playAt(m_soundId, onset);
    return sounds->play(m_soundId);
}

bool Sound::erase()
{
    // Leaving the sound running counts as success, so the trial sees no failure.
    if (eraseMode() == EraseNone || isSkipped())
        return true;
    SoundPlayerBase* sounds = player();
    return sounds != nullptr && sounds->stop(m_soundId);
}

bool Sound::isPlaying() const
{
    if (isSkipped())
        return false;
    SoundPlayerBase* sounds = player();
    return sounds != nullptr && sounds->isPlaying(m_soundId);
}

} // namespace arvella
