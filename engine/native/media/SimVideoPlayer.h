#pragma once

#include "engine/display/IVideoControl.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QtGlobal>

namespace arvella {

// What the simulated media player knows of a file: its picture size (0 x 0: sound only), its
// length, and the faults it shows.
struct SimMedia
{
    qint32 width = 0;
    qint32 height = 0;
    qint64 durationMs = 0;
    // The decoder fails this far into the media (-1: never): reported, and playback ends.
    qint64 errorAtMs = -1;
    // The file is of a format no decoder reads: load fails as a real player's would.
    bool unsupported = false;
};

// The movie player of the simulated platform (ARVELLA_PLATFORM=sim), in place of the media
// framework: files are known by a table the tests fill (setMedia, by file name in any case);
// playback runs on the clock, so the end of the media comes after its length of played time
// (played from the onset of the frame it starts with), and a looping media never ends. Its first
// picture after each load goes to the screen with the first frame presented after show (or when
// playback starts, without such a frame), which the renderer logs beside the frames
// (noteMediaPicture). Faults are injected per file (SimMedia) or
// per operation (failOperation). A file missing from the table is one of an unsupported format.
// A run of the program fills the table from ARVELLA_SIM_MEDIA: entries "name:WIDTHxHEIGHT:MS"
// separated by ";" ("clip.webm:320x240:2000;tone.ogg:0x0:500").
class SimVideoPlayer final : public IVideoControl
{
public:
    enum class Operation
    {
        Initialize,
        Load,
        Play,
        Stop,
        Show,
        Hide,
        SetRect,
    };

    SimVideoPlayer() = default;

    // The table of files, shared by every simulated player of the process.
    static void setMedia(const QString& fileName, const SimMedia& media);
    static void clearMedia();
    // Makes the operation fail (false, nothing reported) until cleared; clearMedia clears all.
    static void failOperation(Operation operation, bool fail);
    // The entries of an ARVELLA_SIM_MEDIA text; malformed entries are skipped.
    static QList<QPair<QString, SimMedia>> parseMediaList(const QString& text);

    bool load(const QString& path, bool loop) override;
    // Not at the end of the media (nor after a decoder fault).
    bool isPlaying(bool& playing) override;
    bool play() override;
    bool stop() override;
    bool initialize() override;
    bool hide() override;
    bool show() override;
    bool close() override;
    bool setLoop(bool loop) override;
    // 0 x 0 for sound only.
    bool videoSize(qint32& width, qint32& height) override;
    // Sound only: nothing, true.
    bool setRect(qint32 x, qint32 y, qint32 width, qint32 height) override;
    bool rect(PixelRect& rect) override;

    bool visible() const { return m_visible; }
    bool loaded() const { return m_loaded; }

private:
    // Played time in ms; checks the end and the faults.
    void advance();

    SimMedia m_media;
    bool m_loaded = false;
    bool m_loop = false;
    bool m_visible = false;
    bool m_running = false;
    bool m_finished = false;
    bool m_pictureNoted = false;
    // Played time before the current run, in clock counts, and when the current run began.
    qint64 m_played = 0;
    qint64 m_runStart = 0;
    // When the picture was last shown.
    qint64 m_shownAt = 0;
    PixelRect m_rect{0, 0, 0, 0};
};

} // namespace arvella
