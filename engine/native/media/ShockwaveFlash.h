#pragma once

#include "engine/display/IUpdatable.h"
#include "engine/display/IVideoControl.h"

#include <QPointer>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

namespace arvella {

namespace platform {
class IFlashPage;
} // namespace platform

class RunWindow;

// The player of Flash movies ("swf" items). No Flash control exists on this platform: the player
// shows a page of ours in a web view over the stimulus rectangle (platform::IFlashPage), where the
// player package (npm @ruffle-rs/ruffle) plays the movie. The operations map onto the package's
// player as follows:
//   initialize   the view, the page and the player; the page waits in the run window until shown
//   load         the player's load({url}), held suspended until play
//   play, stop   resume(), suspend()
//   videoSize    the player's metadata width and height; else the movie's header
//   isPlaying    not suspended and, without loop, within frame count / frame rate seconds of play
//                (the player tells nothing of its timeline)
//   setLoop      no counterpart: a movie loops as its own timeline does; with loop off the player
//                is suspended at that estimated end (on isPlaying, and on the run's updates)
//   setRect, rect, show, hide, close   act on the view (rectangles in run-window client pixels)
// Waits for the page pump the run's messages on the clock.
class ShockwaveFlash final : public IVideoControl, public IUpdatable
{
public:
    // How long the page may take to start, or a movie to load, on the clock.
    static constexpr qint64 PageWaitMs = 30000;

    ShockwaveFlash();
    ~ShockwaveFlash() override;
    ShockwaveFlash(const ShockwaveFlash&) = delete;
    ShockwaveFlash& operator=(const ShockwaveFlash&) = delete;

    // True when the page exists already. Without the package, or when the page does not start:
    // "Failed to load the Macromedia Shockwave Flash Control. Make sure the control is
    // installed.\nInternal error message: %1" as an execution error (%1 empty without the package,
    // whose folder the log names; else what the page said), and false.
    bool initialize() override;
    // False when the page does not take the movie.
    bool load(const QString& path, bool loop) override;
    bool play() override;
    bool stop() override;
    bool isPlaying(bool& playing) override;
    bool videoSize(qint32& width, qint32& height) override;
    bool setLoop(bool loop) override;
    bool show() override;
    bool hide() override;
    bool setRect(qint32 x, qint32 y, qint32 width, qint32 height) override;
    bool rect(PixelRect& rect) override;
    // Ends the page and its view; the next display initializes again.
    bool close() override;

    // Suspends the movie at its estimated end when it does not loop; changes nothing on the frame.
    bool update() override;

    // The stored movie path (normalised).
    QString moviePath() const { return m_moviePath; }

private:
    // Pumps the run's messages until done() answers true or limitMs pass on the clock.
    static bool waitFor(const std::function<bool()>& done, qint64 limitMs);
    // Seconds from play to the end of the movie's timeline; 0 when unknown.
    double estimatedDuration() const;
    void suspendAtEnd();
    void stopWatching();

    QString m_moviePath;
    QString m_localPath;
    std::unique_ptr<platform::IFlashPage> m_page;
    PixelRect m_rect{0, 0, 0, 0};
    bool m_loop = false;
    bool m_playing = false;
    qint64 m_playStart = 0;
    double m_duration = 0;
    QPointer<RunWindow> m_watchingWindow;
};

} // namespace arvella
