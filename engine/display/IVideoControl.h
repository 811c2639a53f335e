#pragma once

#include "engine/display/PixelRect.h"

#include <QString>
#include <QtGlobal>

namespace arvella {

// A player of one kind of media behind a video stimulus: a movie, an animated GIF or a Flash
// movie. Every operation answers true on success.
class IVideoControl
{
public:
    virtual ~IVideoControl() = default;

    // Opens the media; the player then knows its natural size. loop as by setLoop.
    virtual bool load(const QString& path, bool loop) = 0;
    // Whether playback still runs.
    virtual bool isPlaying(bool& playing) = 0;
    virtual bool play() = 0;
    virtual bool stop() = 0;
    // Makes the player's machinery; true when it exists already.
    virtual bool initialize() = 0;
    virtual bool hide() = 0;
    virtual bool show() = 0;
    // Stops and releases the media; the player can load again afterwards.
    virtual bool close() = 0;
    // Restart at the end of the media when true.
    virtual bool setLoop(bool loop) = 0;
    // The natural size of the picture, in pixels.
    virtual bool videoSize(qint32& width, qint32& height) = 0;
    // Where the picture is shown, in run-window client pixels.
    virtual bool setRect(qint32 x, qint32 y, qint32 width, qint32 height) = 0;
    virtual bool rect(PixelRect& rect) = 0;
};

} // namespace arvella
