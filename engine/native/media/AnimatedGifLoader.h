#pragma once

#include <QString>

#include <memory>

namespace arvella {

class AnimatedGif;
class Direct2DGraphics;

// Reads an animated GIF (a local, UNC, ftp or http(s) file) and decodes all its frames at once
// (decodeAnimatedGif): the frames' pictures go into the renderer's image cache under their names,
// the animation to the caller, who hands it to the renderer's animation map. The loader keeps
// nothing between loads.
class AnimatedGifLoader
{
public:
    virtual ~AnimatedGifLoader() = default;

    // The GIF error code under which a file giflib refuses is reported.
    static constexpr qint32 BadImageCode = qint32(0x88982F60u);

    // Loads the file into the renderer's cache and animation out, named by the normalised path
    // in lower case. False for an empty path; for a file that cannot be read ("Unable to open
    // file '%1'. %2", an execution error); for a file that is no GIF, has no frames or is too
    // large ("WIC Error: ...", a debug message while the script is being built, else an
    // execution error).
    bool load(const QString& path, std::shared_ptr<AnimatedGif>& animation, Direct2DGraphics& display);
};

} // namespace arvella
