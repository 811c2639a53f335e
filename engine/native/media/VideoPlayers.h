#pragma once

#include "engine/display/VideoPlayerFactory.h"

namespace arvella {

class GraphicsBase;

// The platform's video players: animated GIFs on the renderer's frame thread (AnimatedGIFPlayer),
// Flash movies through the stand-in for the missing control (ShockwaveFlash). Movies have no
// player yet: createPlayer answers null for them.
class VideoPlayers final : public VideoPlayerFactory
{
public:
    // display null: the current display (GraphicsBase::current) when a player is made.
    explicit VideoPlayers(GraphicsBase* display = nullptr) : m_display(display) {}

    // Null for a GIF player without a display.
    std::unique_ptr<IVideoControl> createPlayer(VideoPlayerKind kind) override;

private:
    GraphicsBase* m_display;
};

} // namespace arvella
