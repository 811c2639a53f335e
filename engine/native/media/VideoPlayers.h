#pragma once

#include "engine/display/VideoPlayerFactory.h"

#include <QPointer>
#include <QWidget>

namespace arvella {

class GraphicsBase;

// The platform's video players: movies and sound files on GStreamer (MediaPlayerControl), or on
// the simulated platform (ARVELLA_PLATFORM=sim) the simulated player on the clock
// (SimVideoPlayer); animated GIFs on the renderer's frame thread (AnimatedGIFPlayer); Flash movies
// through the stand-in for the missing control (ShockwaveFlash).
class VideoPlayers final : public VideoPlayerFactory
{
public:
    // display null: the current display (GraphicsBase::current) when a player is made.
    // runWindow: the parent of the movies' pictures.
    explicit VideoPlayers(GraphicsBase* display = nullptr, QWidget* runWindow = nullptr)
        : m_display(display), m_runWindow(runWindow)
    {
    }

    // Null for a GIF player without a display.
    std::unique_ptr<IVideoControl> createPlayer(VideoPlayerKind kind) override;

private:
    GraphicsBase* m_display;
    QPointer<QWidget> m_runWindow;
};

} // namespace arvella
