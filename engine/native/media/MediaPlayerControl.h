#pragma once

#include "engine/display/IUpdatable.h"
#include "engine/display/IVideoControl.h"
#include "engine/native/media/MediaErrors.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <QtGlobal>

typedef struct _GstElement GstElement;
typedef struct _GstBus GstBus;
typedef struct _GstMessage GstMessage;
typedef struct _GError GError;

namespace arvella {

// Plays movies and sound files on GStreamer's playbin. load prerolls the file (paused, with a
// bounded wait), so the natural size is known from the negotiated caps and the first picture is
// ready before the trial shows it; a file without a video stream plays as sound only (size 0 x 0,
// window operations succeed without effect). The picture goes through the video overlay into a
// native child widget of the run window, hidden until show, scaled in software to fill the
// stimulus rectangle (so also where the X server has no video scaler). Sound goes to ALSA on
// ARVELLA_AUDIO_DEVICE ("default", which mixes with the engine's own sounds, when unset).
//
// The player is on the run window's update list from load to close: update takes the bus's
// messages without waiting, notices the end of the media (restarting a looping one) and reports
// errors, which end the playback. Every failure is reported as "Arvella Media Error: %1 line %2:
// file %3" with the text of the nearest code and GStreamer's own words. Everything runs on the
// run thread; GStreamer's threads are never called back into the engine.
class MediaPlayerControl final : public IVideoControl, public IUpdatable
{
public:
    // How long load waits for the file to preroll.
    static constexpr int PrerollTimeoutMs = 10'000;

    // runWindow: the parent of the picture's widget (null: none; a movie's picture then fails).
    explicit MediaPlayerControl(QWidget* runWindow);
    // Closes the player.
    ~MediaPlayerControl() override;
    MediaPlayerControl(const MediaPlayerControl&) = delete;
    MediaPlayerControl& operator=(const MediaPlayerControl&) = delete;

    // ---- IVideoControl
    // Opens and prerolls the file; the load failure is reported after the media error.
    bool load(const QString& path, bool loop) override;
    // Not finished: true until the end of a media that does not loop, or an error.
    bool isPlaying(bool& playing) override;
    // The first play after a load logs when the first picture went to the screen beside the frames
    // (GraphicsBase::noteMediaPicture).
    bool play() override;
    // Pauses where it is.
    bool stop() override;
    // The pipeline; true when it exists already.
    bool initialize() override;
    bool hide() override;
    // The picture's widget shows the prerolled picture at once.
    bool show() override;
    // Releases the pipeline and the widget and leaves the update list; true also when closed.
    bool close() override;
    // Stores the flag and joins the run window's update list.
    bool setLoop(bool loop) override;
    bool videoSize(qint32& width, qint32& height) override;
    // The widget's geometry, and the picture scaled to its size.
    bool setRect(qint32 x, qint32 y, qint32 width, qint32 height) override;
    bool rect(PixelRect& rect) override;

    // ---- IUpdatable: the bus drained; false (the run window needs no frame for it).
    bool update() override;

    // "Arvella Media Error: %1 line %2: file %3", detail after the code's text.
    void reportError(qint32 code, qint32 line, const QString& detail = QString());
    // The code of a GStreamer error: unsupported format, no decoder, missing file, else unknown.
    static qint32 errorCode(const GError* error);

    // ---- State
    bool audioOnly() const { return m_audioOnly; }
    // Times a looping media restarted at its end since it was loaded.
    qint32 restarts() const { return m_restarts; }
    QWidget* pictureWidget() const { return m_widget; }

private:
    // Waits (at most timeoutMs) for the state change in progress; false after a reported error.
    bool waitForState(int timeoutMs);
    // Reports an error message of the bus; answers its code.
    qint32 reportBusError(GstMessage* message);
    // The natural size from the video pad's caps; false without a video stream.
    bool readVideoSize();
    // Makes the scaling sink into the picture widget, made on first need.
    GstElement* makeVideoSink();
    // Back to the start of the media, paused or playing as it is.
    bool seekToStart();

    QPointer<QWidget> m_runWindow;
    QPointer<QWidget> m_widget;
    GstElement* m_pipeline = nullptr;
    GstElement* m_scaleFilter = nullptr;
    GstElement* m_imageSink = nullptr;
    GstBus* m_bus = nullptr;
    QString m_path;
    bool m_loop = false;
    bool m_finished = false;
    bool m_audioOnly = false;
    bool m_listed = false;
    bool m_pictureNoted = false;
    // When the first picture after the load went to the screen; -1 before.
    qint64 m_pictureShownAt = -1;
    qint32 m_restarts = 0;
    qint32 m_width = 0;
    qint32 m_height = 0;
    PixelRect m_rect{0, 0, 0, 0};
};

} // namespace arvella
