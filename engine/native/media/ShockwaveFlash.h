#pragma once

#include "engine/display/IVideoControl.h"

namespace arvella {

// The player of Flash movies ("swf" items). No Flash runtime exists on this platform: the player
// stands in for one that is not installed, so initialize reports the missing control and every
// opening of a Flash movie fails as the video stimulus expects (it then reports that it cannot
// load the media).
class ShockwaveFlash final : public IVideoControl
{
public:
    // "Failed to load the Macromedia Shockwave Flash Control. Make sure the control is
    // installed.\nInternal error message: " as an execution error; false.
    bool initialize() override;
    // Nothing can be loaded, played or sized: false.
    bool load(const QString& path, bool loop) override;
    bool play() override;
    bool videoSize(qint32& width, qint32& height) override;
    // Not playing; true.
    bool isPlaying(bool& playing) override;
    // Nothing to stop, show, hide or close: true.
    bool stop() override;
    bool hide() override;
    bool show() override;
    bool close() override;
    bool setLoop(bool loop) override;
    bool setRect(qint32 x, qint32 y, qint32 width, qint32 height) override;
    bool rect(PixelRect& rect) override;

private:
    PixelRect m_rect{0, 0, 0, 0};
};

} // namespace arvella
