// The player a video item gets, chosen by the lower-cased suffix of its file name.

#include "engine/display/VideoPlayerFactory.h"

#include <gtest/gtest.h>

using namespace arvella;

TEST(VideoPlayerFactoryTest, ThePlayerKindFollowsTheFileNamesSuffix)
{
    const struct
    {
        const char* path;
        VideoPlayerKind kind;
    } cases[] = {
        {"/stimuli/clip.MOV", VideoPlayerKind::Media},
        {"/stimuli/anim.GIF", VideoPlayerKind::AnimatedGif},
        {"/stimuli/movie.swf", VideoPlayerKind::Flash},
        {"movie.qt", VideoPlayerKind::Media},
        {"C:\\stimuli\\Anim.Gif", VideoPlayerKind::AnimatedGif},
        {"http://example.org/media/intro.SWF", VideoPlayerKind::Flash},
        {"/folder.gif/clip", VideoPlayerKind::Media}, // a full stop in a folder is no suffix
        {"/stimuli/archive.swf.mp4", VideoPlayerKind::Media},
        {"", VideoPlayerKind::Media},
    };
    for (const auto& c : cases)
        EXPECT_EQ(videoPlayerKindFor(QString::fromUtf8(c.path)), c.kind) << c.path;
}
