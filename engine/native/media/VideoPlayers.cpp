/*
 * Chooses a player by kind: GIF and Flash are settled in the switch, while media leaves it and
 * goes to the clock-driven player on the simulated backend or to the real one.
 */
#include "engine/native/media/VideoPlayers.h"

#include "engine/display/GraphicsBase.h"
#include "engine/native/media/AnimatedGIFPlayer.h"
#include "engine/native/media/MediaPlayerControl.h"
#include "engine/native/media/SimVideoPlayer.h"
#include "engine/native/media/ShockwaveFlash.h"
#include "platform/core/Platform.h"

namespace arvella {

std::unique_ptr<IVideoControl> VideoPlayers::createPlayer(VideoPlayerKind kind)
{
    switch (kind) {
    case VideoPlayerKind::AnimatedGif: {
        // AnimatedGIFPlayer is built from a dereferenced display, so null has to be turned away
        // first.
        GraphicsBase* display = m_display ? m_display : GraphicsBase::current();
        if (!display)
            return nullptr;
        return std::make_unique<AnimatedGIFPlayer>(*display);
    }
    case VideoPlayerKind::Flash:
        return std::make_unique<ShockwaveFlash>();
    case VideoPlayerKind::Media:
        break;
    }
    if (platform::selectedBackend() == platform::Backend::Sim)
        return std::make_unique<SimVideoPlayer>();
    return std::make_unique<MediaPlayerControl>(m_runWindow);
}

} // namespace arvella
