#pragma once

#include "engine/display/IVideoControl.h"

#include <QString>

#include <memory>

namespace arvella {

// The three kinds of player a video stimulus chooses among by the file's suffix.
enum class VideoPlayerKind
{
    Media,       // movies and sound files: every suffix but the two below
    AnimatedGif, // "gif"
    Flash,       // "swf"
};

// The kind for a path: the text after the last full stop of its file name, in lower case.
VideoPlayerKind videoPlayerKindFor(const QString& path);

// Makes the players of the video stimuli; the run manager installs the platform's in the run
// context (RunContext::videoPlayers) for as long as it exists.
class VideoPlayerFactory
{
public:
    virtual ~VideoPlayerFactory() = default;
    // A new player of the kind; null when none can be made.
    virtual std::unique_ptr<IVideoControl> createPlayer(VideoPlayerKind kind) = 0;
};

} // namespace arvella
