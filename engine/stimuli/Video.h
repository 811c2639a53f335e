#pragma once

#include "engine/display/VideoPlayerFactory.h"
#include "engine/stimuli/VisualStimulus.h"

#include <QString>
#include <QtGlobal>

#include <memory>

namespace arvella {

class IVideoControl;

// The <video> element: a visual stimulus whose items are movies, sound files, animated GIFs or
// Flash movies, named relative to the script's folder or by URL. The media plays in a player
// chosen by the suffix of the item on show (VideoPlayerFactory): movies and sounds in a window of
// their own over the stimulus rectangle, GIFs drawn frame by frame by a thread of the renderer,
// Flash movies in the Flash control. The run context's factory makes each kind once per video
// (on first need); the players are kept until the video is destroyed.
//
// At build every item is resolved, remote movies are copied to local files (each address
// downloaded once per script) and GIFs are decoded into the renderer. At prepare the current item
// is opened in its player, sized (fitted into /width x /height when both are given) and placed;
// start shows and plays it and clears its rectangle of the frame to transparent so the player's
// window shows through; erase stops it, paints the rectangle over and hides the player; release
// closes the player and forgets it, so that the next item chooses again.
class Video : public VisualStimulus
{
public:
    explicit Video(const QString& name);
    // Releases the display and the players.
    ~Video() override;

    // ---- PropertyBag: loop, read as a boolean and written from the value's truth.
    bool getProperty(Property& property, ExpressionValue& value) override;
    bool setProperty(Property& property, const ExpressionValue& value) override;
    void registerProperties() override;

    // ---- Element
    // /loop and /playthrough (false or true); the rest to the visual stimulus.
    bool setAttribute(AttributeCommand& command) override;
    // The base's checks, then every item's file: "Unable to open file '%1'." for an item without
    // a resolved path ("unknown") or a file that is not there. Items of a list that is reloaded
    // while the experiment runs are checked when they are shown.
    void validate() override;

    // ---- Stimulus
    // Unless skipped: stop, paint the rectangle over (the visual stimulus's erase), hide. Nothing
    // without an erase mode.
    bool erase() override;
    // Unless prepared or skipped: the base's prepare, then the current item opened in its player,
    // sized and placed.
    bool prepare() override;
    // When prepared and not skipped: erase, close the player and forget it. Then the base's.
    void release() override;
    // Shows the player's picture, once per display: drawn with the frame that holds the video, the
    // picture goes to the screen with that frame (the trial starts its visual stimuli a refresh
    // after their frame is presented). Nothing is drawn into the frame.
    bool draw() override;
    // show (unless draw did), play, then the player's rectangle cleared on the frame so that its
    // window shows through (not for a GIF, which draws into the frame itself). True when skipped.
    bool start() override;
    // The player's answer; false when skipped or without a player.
    bool isPlaying() const override;
    // Every item resolved, remote movies copied locally (downloaded once per script), GIFs
    // decoded by the renderer; the resolved paths in itemPaths.
    void loadItem() override;

    // ---- State
    bool loop() const { return m_loop; }
    void setLoop(bool loop) { m_loop = loop; }
    qint32 videoWidth() const { return m_videoWidth; }
    qint32 videoHeight() const { return m_videoHeight; }
    // The player of the item on show; null before an item is opened and after release.
    IVideoControl* currentPlayer() const { return m_current; }
    // The player of a kind, when this video made one.
    IVideoControl* player(VideoPlayerKind kind) const;

private:
    // The player for the path's suffix, made on first need by the run's factory; becomes the
    // current player. Null when there is no factory or it makes none.
    IVideoControl* createPlayer(const QString& path);
    // The current item opened in its player, sized and placed.
    bool openItem();

    IVideoControl* m_current = nullptr;
    VideoPlayerKind m_currentKind = VideoPlayerKind::Media;
    std::unique_ptr<IVideoControl> m_flashPlayer;
    std::unique_ptr<IVideoControl> m_mediaPlayer;
    std::unique_ptr<IVideoControl> m_gifPlayer;
    // The factory that made the players: players of another run's factory are let go.
    VideoPlayerFactory* m_factory = nullptr;
    qint32 m_videoWidth = 0;
    qint32 m_videoHeight = 0;
    bool m_loop = false;
    // The player was shown for the current display.
    bool m_shown = false;
};

} // namespace arvella
