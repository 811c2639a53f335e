/*
 * Plays one movie or sound file through a GStreamer playbin and draws its picture into a child
 * window of the run window. initialize builds the pipeline once, load opens a file in it and holds
 * it paused at the first picture, and setRect, show, play and stop then act on that pipeline until
 * close tears it down. No result comes back by callback: waitForState blocks for a state change,
 * and update empties the bus, whose end and error messages set m_finished, the flag isPlaying
 * answers from.
 */
#include "engine/native/media/MediaPlayerControl.h"

#include "engine/display/GraphicsBase.h"
#include "engine/host/EngineReports.h"
#include "engine/host/RunContext.h"
#include "engine/native/window/RunWindow.h"
#include "platform/core/PerformanceCounter.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>

#include <gst/gst.h>
#include <gst/video/videooverlay.h>

// Last: Xlib's macros would rename Qt's and GStreamer's names.
#include <X11/Xlib.h>

namespace arvella {

namespace {

const QString Source = reports::sourceName(__FILE__);

// How long a failed state change waits for its error message.
constexpr GstClockTime ErrorMessageWaitMs = 2000;

// GStreamer is set up once per process; false (with the reason) when it cannot be.
bool initializeGStreamer(QString& reason)
{
    static QString failure;
    // The lambda runs on the first call only. A failure is kept as well, so each later call gets
    // the same false and the same reason without a second attempt.
    static const bool ready = [] {
        GError* error = nullptr;
        const bool done = gst_init_check(nullptr, nullptr, &error);
        if (!done)
            failure = error ? QString::fromUtf8(error->message) : QStringLiteral("GStreamer did not start.");
        if (error)
            g_error_free(error);
        return done;
    }();
    reason = failure;
    return ready;
}

// The X server has done what was asked of it (the picture's window is mapped).
void syncWithDisplay()
{
    if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        XSync(x11->display(), 0);
}

} // namespace

MediaPlayerControl::MediaPlayerControl(QWidget* runWindow) : m_runWindow(runWindow) {}

MediaPlayerControl::~MediaPlayerControl()
{
    close();
}

void MediaPlayerControl::reportError(qint32 code, qint32 line, const QString& detail)
{
    media::reportError(code, line, Source, detail);
}

// The domain is tested before the code because GStreamer numbers the codes of each domain on their
// own, so a bare number could match errors of several kinds. A file that is there but cannot be
// opened for reading counts as missing too; what no branch picks stays Other.
qint32 MediaPlayerControl::errorCode(const GError* error)
{
    if (!error)
        return media::failureCode(media::Failure::Other);
    media::Failure failure = media::Failure::Other;
    if (error->domain == GST_RESOURCE_ERROR) {
        if (error->code == GST_RESOURCE_ERROR_NOT_FOUND || error->code == GST_RESOURCE_ERROR_OPEN_READ)
            failure = media::Failure::MissingFile;
    } else if (error->domain == GST_STREAM_ERROR) {
        switch (error->code) {
        case GST_STREAM_ERROR_TYPE_NOT_FOUND:
        case GST_STREAM_ERROR_WRONG_TYPE:
        case GST_STREAM_ERROR_DEMUX:
        case GST_STREAM_ERROR_FORMAT:
            failure = media::Failure::UnsupportedFormat;
            break;
        case GST_STREAM_ERROR_CODEC_NOT_FOUND:
            failure = media::Failure::NoDecoder;
            break;
        default:
            break;
        }
    } else if (error->domain == GST_CORE_ERROR && error->code == GST_CORE_ERROR_MISSING_PLUGIN) {
        failure = media::Failure::NoDecoder;
    }
    return media::failureCode(failure);
}

qint32 MediaPlayerControl::reportBusError(GstMessage* message)
{
    GError* error = nullptr;
    gchar* debug = nullptr;
    gst_message_parse_error(message, &error, &debug);
    const qint32 code = errorCode(error);
    reportError(code, __LINE__, error ? QString::fromUtf8(error->message) : QString());
    if (error)
        g_error_free(error);
    g_free(debug);
    return code;
}

bool MediaPlayerControl::initialize()
{
    if (m_pipeline)
        return true;
    QString reason;
    if (!initializeGStreamer(reason)) {
        reportError(media::Unknown, __LINE__, reason);
        return false;
    }
    // The overlay draws into an X11 window, so another platform or no run window ends here. No
    // file is known yet, so a sound without a picture needs the window just the same.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !m_runWindow) {
        reportError(media::Unknown, __LINE__,
                    QStringLiteral("Movies are shown in a window of the X11 display (QT_QPA_PLATFORM=xcb)."));
        return false;
    }
    m_pipeline = gst_element_factory_make("playbin", nullptr);
    GstElement* audioSink = gst_element_factory_make("alsasink", nullptr);
    GstElement* videoSink = m_pipeline && audioSink ? makeVideoSink() : nullptr;
    if (!m_pipeline || !audioSink || !videoSink) {
        if (audioSink)
            gst_object_unref(audioSink);
        reportError(media::failureCode(media::Failure::NoDecoder), __LINE__,
                    QStringLiteral("GStreamer's playbin, alsasink, videoconvert, videoscale or ximagesink is missing."));
        // Part of the set may exist by now. close drops the pipeline, so the next call builds it
        // anew; a half-made one left in m_pipeline would pass for ready at the top of this method.
        close();
        return false;
    }
    QString device = qEnvironmentVariable("ARVELLA_AUDIO_DEVICE").trimmed();
    if (device.isEmpty())
        device = QStringLiteral("default");
    g_object_set(audioSink, "device", device.toUtf8().constData(), nullptr);
    // No subtitles: only pictures and sound.
    guint flags = 0;
    // Read first, so that just one bit is cleared and playbin's other flags stay: 0x17 would
    // become 0x13.
    g_object_get(m_pipeline, "flags", &flags, nullptr);
    g_object_set(m_pipeline, "flags", flags & ~guint(0x4), "audio-sink", audioSink, "video-sink", videoSink,
                 nullptr);
    // A reference of our own, given back in close. The two sinks belong to playbin from here on.
    m_bus = gst_element_get_bus(m_pipeline);
    return true;
}

// The picture passes from videoconvert to videoscale, the caps filter and ximagesink. The X sink
// takes the display's pixel format, hence the conversion, and the caps that setRect puts on the
// filter make videoscale produce that size. Null when an element is missing, with nothing left
// behind.
GstElement* MediaPlayerControl::makeVideoSink()
{
    GstElement* bin = gst_bin_new(nullptr);
    GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
    GstElement* scale = gst_element_factory_make("videoscale", nullptr);
    GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
    GstElement* sink = gst_element_factory_make("ximagesink", nullptr);
    if (!convert || !scale || !filter || !sink) {
        // No bin owns the elements yet, so each one made is dropped by hand; after
        // gst_bin_add_many the bin would do it.
        for (GstElement* element : {convert, scale, filter, sink}) {
            if (element)
                gst_object_unref(element);
        }
        gst_object_unref(bin);
        return nullptr;
    }
    gst_bin_add_many(GST_BIN(bin), convert, scale, filter, sink, nullptr);
    gst_element_link_many(convert, scale, filter, sink, nullptr);
    GstPad* pad = gst_element_get_static_pad(convert, "sink");
    gst_element_add_pad(bin, gst_ghost_pad_new("sink", pad));
    gst_object_unref(pad);
    // Key and mouse events over the picture are the run window's.
    g_object_set(sink, "handle-events", FALSE, nullptr);

    m_widget = new QWidget(m_runWindow);
    m_widget->setObjectName(QStringLiteral("mediaPicture"));
    m_widget->setAttribute(Qt::WA_NativeWindow);
    // winId below makes a native window, and without this attribute the widget's ancestors would
    // turn native with it.
    m_widget->setAttribute(Qt::WA_DontCreateNativeAncestors);
    // Qt is kept from painting here, background or contents, or it would cover what the sink
    // draws.
    m_widget->setAttribute(Qt::WA_NoSystemBackground);
    m_widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_widget->setFocusPolicy(Qt::NoFocus);
    m_widget->setUpdatesEnabled(false);
    m_widget->hide();
    // winId creates the window now, so the sink has its target before the first state change;
    // without a handle it would open a window of its own.
    gst_video_overlay_set_window_handle(GST_VIDEO_OVERLAY(sink), guintptr(m_widget->winId()));
    m_scaleFilter = filter;
    m_imageSink = sink;
    return bin;
}

bool MediaPlayerControl::waitForState(int timeoutMs)
{
    // GStreamer counts in nanoseconds: 10,000 ms becomes 10,000,000,000, more than 32 bits hold,
    // hence the 64-bit cast before the product. A timeout of 0 merely reads the result, yet a
    // failed change may still hold the caller up to 2000 ms for its message.
    const GstStateChangeReturn result =
        gst_element_get_state(m_pipeline, nullptr, nullptr, GstClockTime(timeoutMs) * GST_MSECOND);
    if (result == GST_STATE_CHANGE_FAILURE) {
        // The element that failed posts its error from its own thread: it may reach the bus a
        // moment after the state change has failed.
        GstMessage* message = gst_bus_timed_pop_filtered(m_bus, ErrorMessageWaitMs * GST_MSECOND, GST_MESSAGE_ERROR);
        if (message) {
            reportBusError(message);
            gst_message_unref(message);
        } else {
            reportError(media::Unknown, __LINE__, QStringLiteral("The media did not open."));
        }
        return false;
    }
    if (result == GST_STATE_CHANGE_ASYNC) {
        reportError(media::failureCode(media::Failure::Other), __LINE__,
                    QStringLiteral("The media was not ready within %1 ms.").arg(timeoutMs));
        return false;
    }
    return true;
}

// The pad has caps only once the stream's format is negotiated, so this has to follow the preroll.
// The members change only when both numbers were read; a failure leaves the 0 and 0 that load has
// set.
bool MediaPlayerControl::readVideoSize()
{
    GstPad* pad = nullptr;
    g_signal_emit_by_name(m_pipeline, "get-video-pad", 0, &pad);
    if (!pad)
        return false;
    GstCaps* caps = gst_pad_get_current_caps(pad);
    gst_object_unref(pad);
    if (!caps)
        return false;
    gint width = 0;
    gint height = 0;
    const GstStructure* structure = gst_caps_get_structure(caps, 0);
    const bool sized = structure && gst_structure_get_int(structure, "width", &width) &&
                       gst_structure_get_int(structure, "height", &height);
    gst_caps_unref(caps);
    if (!sized)
        return false;
    m_width = width;
    m_height = height;
    return true;
}

bool MediaPlayerControl::load(const QString& path, bool loop)
{
    m_finished = false;
    m_pictureNoted = false;
    m_pictureShownAt = -1;
    m_restarts = 0;
    m_path = path;
    if (!m_pipeline && !initialize()) {
        media::reportLoadFailure(path);
        return false;
    }
    const auto failed = [this, &path] {
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        media::reportLoadFailure(path);
        return false;
    };
    // Back to NULL, so that the new uri opens from a stopped pipeline. The bus is emptied after
    // that, or an end or error of the previous file would count against this one.
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    while (GstMessage* stale = gst_bus_pop(m_bus))
        gst_message_unref(stale);
    if (m_scaleFilter)
        g_object_set(m_scaleFilter, "caps", nullptr, nullptr);
    // An absolute path, percent-encoded, since a file URL needs both: a space becomes %20, and a #
    // in a name would otherwise begin a fragment.
    const QByteArray uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded();
    g_object_set(m_pipeline, "uri", uri.constData(), nullptr);
    // Prerolled: the first picture waits in the sink, and the streams are known.
    gst_element_set_state(m_pipeline, GST_STATE_PAUSED);
    if (!waitForState(PrerollTimeoutMs))
        return failed();
    gint videoStreams = 0;
    g_object_get(m_pipeline, "n-video", &videoStreams, nullptr);
    m_audioOnly = videoStreams == 0;
    m_width = 0;
    m_height = 0;
    if (!m_audioOnly && !readVideoSize()) {
        reportError(media::failureCode(media::Failure::NoDecoder), __LINE__,
                    QStringLiteral("The picture's size is unknown."));
        return failed();
    }
    return setLoop(loop);
}

bool MediaPlayerControl::isPlaying(bool& playing)
{
    // The end may have come since the run window's last update.
    update();
    // stop does not touch m_finished, so a paused media still counts as playing.
    playing = !m_finished;
    return true;
}

bool MediaPlayerControl::play()
{
    // Logged once the frame the picture came with is in the log: the picture is shown as that
    // frame is drawn, before it is presented.
    if (!m_pictureNoted && m_pictureShownAt >= 0) {
        m_pictureNoted = true;
        if (GraphicsBase* display = GraphicsBase::current())
            display->noteMediaPicture(m_pictureShownAt);
    }
    if (!m_pipeline || gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        if (m_pipeline)
            waitForState(0);
        else
            reportError(media::Unknown, __LINE__, QStringLiteral("Nothing is loaded."));
        return false;
    }
    return true;
}

bool MediaPlayerControl::stop()
{
    if (!m_pipeline)
        return true;
    if (gst_element_set_state(m_pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
        waitForState(0);
        return false;
    }
    return true;
}

bool MediaPlayerControl::hide()
{
    if (m_audioOnly || !m_widget)
        return true;
    m_widget->hide();
    return true;
}

bool MediaPlayerControl::show()
{
    if (m_audioOnly || !m_widget)
        return true;
    // The cursor hides over the picture unless the run shows it.
    const auto* runWindow = dynamic_cast<const RunWindow*>(m_runWindow.data());
    m_widget->setCursor(runWindow && runWindow->cursorVisible() ? Qt::ArrowCursor : Qt::BlankCursor);
    m_widget->show();
    m_widget->raise();
    // Mapped first, then the prerolled picture drawn into it.
    syncWithDisplay();
    if (m_imageSink)
        gst_video_overlay_expose(GST_VIDEO_OVERLAY(m_imageSink));
    // Only the first show after a load takes the time, which play later hands on once; hiding and
    // showing again leaves it.
    if (m_pictureShownAt < 0)
        m_pictureShownAt = platform::performanceCounter();
    return true;
}

bool MediaPlayerControl::close()
{
    if (m_listed) {
        const RunContext* context = RunContext::current();
        if (AnimationList* list = context ? context->animationList() : nullptr)
            list->removeAnimation(this);
        m_listed = false;
    }
    if (m_pipeline) {
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        gst_object_unref(m_pipeline);
        m_pipeline = nullptr;
    }
    if (m_bus) {
        gst_object_unref(m_bus);
        m_bus = nullptr;
    }
    // Borrowed pointers: the pipeline's bin owned both elements, so they are cleared without an
    // unref.
    m_scaleFilter = nullptr;
    m_imageSink = nullptr;
    // After the pipeline, whose sink draws into this window. The QPointer turns null by itself,
    // and is null already when the run window deleted its child first.
    delete m_widget.data();
    m_audioOnly = false;
    m_finished = false;
    m_width = 0;
    m_height = 0;
    m_rect = PixelRect{0, 0, 0, 0};
    return true;
}

bool MediaPlayerControl::setLoop(bool loop)
{
    m_loop = loop;
    const RunContext* context = RunContext::current();
    if (AnimationList* list = context ? context->animationList() : nullptr) {
        list->addAnimation(this);
        m_listed = true;
    }
    return true;
}

bool MediaPlayerControl::videoSize(qint32& width, qint32& height)
{
    width = m_audioOnly ? 0 : m_width;
    height = m_audioOnly ? 0 : m_height;
    return true;
}

bool MediaPlayerControl::setRect(qint32 x, qint32 y, qint32 width, qint32 height)
{
    if (m_audioOnly || !m_widget)
        return true;
    m_rect = PixelRect{x, y, width, height};
    m_widget->setGeometry(x, y, width, height);
    // An empty rectangle moves the widget only: caps cannot ask for a picture of no size.
    if (!m_scaleFilter || width <= 0 || height <= 0)
        return true;
    GstCaps* caps = gst_caps_new_simple("video/x-raw", "width", G_TYPE_INT, width, "height", G_TYPE_INT, height,
                                        "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1, nullptr);
    g_object_set(m_scaleFilter, "caps", caps, nullptr);
    gst_caps_unref(caps);
    // Prerolled again, so that the picture waiting in the sink has the new size.
    gint64 position = 0;
    // The seek goes to where the media stands, so a resize at 2.5 s returns to 2,500,000,000 ns
    // and not to the start. ACCURATE aims at that very position, where a key-frame seek could jump
    // back.
    if (!gst_element_query_position(m_pipeline, GST_FORMAT_TIME, &position))
        position = 0;
    if (!gst_element_seek_simple(m_pipeline, GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                 position)) {
        reportError(media::Unknown, __LINE__, QStringLiteral("The picture could not be sized."));
        return false;
    }
    return waitForState(PrerollTimeoutMs);
}

bool MediaPlayerControl::rect(PixelRect& rect)
{
    if (m_audioOnly)
        return true;
    rect = m_rect;
    return true;
}

// After the end of the stream the pipeline takes no more data until a flush, which this seek
// brings. play then asks for PLAYING, and a failure in either step ends the drain in update.
bool MediaPlayerControl::seekToStart()
{
    if (gst_element_seek_simple(m_pipeline, GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT), 0))
        return play();
    reportError(media::Unknown, __LINE__, QStringLiteral("The media could not return to its start."));
    return false;
}

bool MediaPlayerControl::update()
{
    if (!m_bus)
        return false;
    // Messages of other types are taken off and dropped by the filtered pop, so they do not pile
    // up on the bus.
    while (GstMessage* message =
               gst_bus_pop_filtered(m_bus, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR))) {
        const bool error = GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR;
        bool goOn = true;
        if (error) {
            // A decoder that fails ends the playback: a trial that plays through goes on.
            if (!m_finished)
                reportBusError(message);
            // Set after the report: of two errors in one drain, only the first finds it false and
            // is reported.
            m_finished = true;
            gst_element_set_state(m_pipeline, GST_STATE_PAUSED);
        } else {
            m_finished = true;
            if (m_loop) {
                m_finished = false;
                ++m_restarts;
                goOn = seekToStart();
            }
        }
        gst_message_unref(message);
        if (!goOn)
            break;
    }
    return false;
}

} // namespace arvella
