/*
 * Picks the player kind for a media path from its file name alone.
 */
#include "engine/display/VideoPlayerFactory.h"

#include <algorithm>

namespace arvella {

VideoPlayerKind videoPlayerKindFor(const QString& path)
{
    // Without a separator both searches give -1, so mid(0) keeps the whole path; cutting folders
    // first stops "a.gif/clip" from counting as a GIF.
    const qsizetype separator = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    const QString fileName = path.mid(separator + 1);
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString suffix = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
    if (suffix == QLatin1String("swf"))
        return VideoPlayerKind::Flash;
    if (suffix == QLatin1String("gif"))
        return VideoPlayerKind::AnimatedGif;
    return VideoPlayerKind::Media;
}

} // namespace arvella
