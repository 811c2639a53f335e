/*
 * Stands in for a decoder by doing arithmetic on the platform clock: no media file is opened, and
 * what a name means comes from a mutex-guarded table shared by the process. load copies the
 * table's entry into the player, play notes where a run begins, stop adds that run to the total,
 * and advance compares the total with the entry's length and fault time. Nothing happens by
 * itself: an end or a fault is noticed only when isPlaying or stop calls advance.
 */
#include "engine/native/media/SimVideoPlayer.h"

#include "engine/display/GraphicsBase.h"
#include "engine/host/EngineReports.h"
#include "engine/native/media/MediaErrors.h"
#include "platform/core/PerformanceCounter.h"

#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <algorithm>
#include <set>

namespace arvella {

namespace {

const QString Source = reports::sourceName(__FILE__);

struct MediaTable
{
    QMutex mutex;
    QHash<QString, SimMedia> files;
    std::set<SimVideoPlayer::Operation> failing;
};

MediaTable& table()
{
    static MediaTable instance;
    return instance;
}

// Takes the table's lock itself, and QMutex is not recursive, so calling this with the lock held
// would deadlock.
bool failing(SimVideoPlayer::Operation operation)
{
    MediaTable& media = table();
    QMutexLocker lock(&media.mutex);
    return media.failing.count(operation) > 0;
}

// Multiplies before dividing so that parts of a second survive: 1500 ms at 1000000 counts a second
// gives 1500000, where dividing first would give 1000000.
qint64 toCounts(qint64 ms)
{
    return ms * platform::clock().frequency() / 1000;
}

} // namespace

void SimVideoPlayer::setMedia(const QString& fileName, const SimMedia& media)
{
    MediaTable& files = table();
    QMutexLocker lock(&files.mutex);
    files.files.insert(QFileInfo(fileName).fileName().toLower(), media);
}

void SimVideoPlayer::clearMedia()
{
    MediaTable& files = table();
    QMutexLocker lock(&files.mutex);
    files.files.clear();
    files.failing.clear();
}

void SimVideoPlayer::failOperation(Operation operation, bool fail)
{
    MediaTable& files = table();
    QMutexLocker lock(&files.mutex);
    if (fail)
        files.failing.insert(operation);
    else
        files.failing.erase(operation);
}

QList<QPair<QString, SimMedia>> SimVideoPlayer::parseMediaList(const QString& text)
{
    QList<QPair<QString, SimMedia>> entries;
    for (const QString& entry : text.split(u';', Qt::SkipEmptyParts)) {
        const QStringList fields = entry.trimmed().split(u':');
        const QStringList size = fields.value(1).split(u'x');
        bool widthOk = false;
        bool heightOk = false;
        bool durationOk = false;
        SimMedia media;
        media.width = size.value(0).toInt(&widthOk);
        media.height = size.value(1).toInt(&heightOk);
        media.durationMs = fields.value(2).toLongLong(&durationOk);
        if (fields.size() == 3 && !fields[0].isEmpty() && size.size() == 2 && widthOk && heightOk && durationOk &&
            media.width >= 0 && media.height >= 0 && media.durationMs >= 0)
            entries.append({fields[0], media});
    }
    return entries;
}

bool SimVideoPlayer::initialize()
{
    return !failing(Operation::Initialize);
}

bool SimVideoPlayer::load(const QString& path, bool loop)
{
    // Closing before any check means a failed load leaves the player unloaded, not with its former
    // media.
    close();
    if (failing(Operation::Load))
        return false;
    bool known = false;
    {
        MediaTable& files = table();
        QMutexLocker lock(&files.mutex);
        const QString name = QFileInfo(path).fileName().toLower();
        auto found = files.files.constFind(name);
        if (found == files.files.cend()) {
            // Read only for a name the table lacks, so setMedia wins over the environment; a match
            // is stored and later loads find it there.
            for (const auto& [file, media] : parseMediaList(qEnvironmentVariable("ARVELLA_SIM_MEDIA"))) {
                if (QFileInfo(file).fileName().toLower() == name)
                    found = files.files.insert(name, media);
            }
        }
        known = found != files.files.cend();
        if (known)
            m_media = *found;
    }
    if (!known || m_media.unsupported) {
        media::reportError(media::UnsupportedStream, __LINE__, Source);
        media::reportLoadFailure(path);
        return false;
    }
    m_loaded = true;
    return setLoop(loop);
}

void SimVideoPlayer::advance()
{
    if (!m_loaded || m_finished)
        return;
    // The run's start may lie ahead at a coming frame onset, hence the floor of 0. With 1500
    // counts from earlier runs and 600 in this one, played is 2100.
    const qint64 played = m_played + (m_running ? std::max<qint64>(platform::performanceCounter() - m_runStart, 0) : 0);
    // Tested before the end, so a fault due at the very end is still reported, and regardless of
    // looping.
    if (m_media.errorAtMs >= 0 && played >= toCounts(m_media.errorAtMs)) {
        media::reportError(media::Unknown, __LINE__, Source, QStringLiteral("The simulated decoder failed."));
        m_finished = true;
        m_running = false;
        return;
    }
    if (!m_loop && played >= toCounts(m_media.durationMs)) {
        m_finished = true;
        m_running = false;
    }
}

bool SimVideoPlayer::isPlaying(bool& playing)
{
    advance();
    playing = m_loaded && !m_finished;
    return true;
}

bool SimVideoPlayer::play()
{
    if (!m_loaded || failing(Operation::Play))
        return false;
    if (m_running)
        return true;
    // Started as its frame is presented, it plays from that frame's onset.
    const qint64 now = platform::performanceCounter();
    const GraphicsBase* display = GraphicsBase::current();
    const qint64 onset = display ? display->latestFrameOnset() : -1;
    m_runStart = std::max(now, onset);
    m_running = true;
    if (!m_pictureNoted && m_media.width > 0 && m_media.height > 0) {
        // Shown before a frame was presented, the picture came with that frame.
        m_pictureNoted = true;
        // Shown at 1000 with a frame at 1200 and play called at 1500, the picture is noted at
        // 1200, though the run starts at 1500.
        if (GraphicsBase* current = GraphicsBase::current())
            current->noteMediaPicture(m_visible && onset >= m_shownAt ? onset : m_runStart);
    }
    return true;
}

bool SimVideoPlayer::stop()
{
    if (failing(Operation::Stop))
        return false;
    // Must precede the sum: a run of unlooped media past its end is finished here and m_running
    // cleared, so it is not added.
    advance();
    if (m_running)
        m_played += std::max<qint64>(platform::performanceCounter() - m_runStart, 0);
    m_running = false;
    return true;
}

bool SimVideoPlayer::hide()
{
    if (failing(Operation::Hide))
        return false;
    m_visible = false;
    return true;
}

bool SimVideoPlayer::show()
{
    if (failing(Operation::Show))
        return false;
    if (!m_visible)
        m_shownAt = platform::performanceCounter();
    m_visible = m_loaded && m_media.width > 0;
    return true;
}

bool SimVideoPlayer::close()
{
    m_media = SimMedia();
    m_loaded = false;
    m_visible = false;
    m_running = false;
    m_finished = false;
    m_pictureNoted = false;
    m_played = 0;
    m_runStart = 0;
    m_rect = PixelRect{0, 0, 0, 0};
    return true;
}

bool SimVideoPlayer::setLoop(bool loop)
{
    // Turning looping off after 5000 ms of a 2000 ms clip ends it at the next advance, as played
    // time is never wrapped.
    m_loop = loop;
    return true;
}

bool SimVideoPlayer::videoSize(qint32& width, qint32& height)
{
    if (!m_loaded)
        return false;
    width = m_media.width;
    height = m_media.height;
    return true;
}

bool SimVideoPlayer::setRect(qint32 x, qint32 y, qint32 width, qint32 height)
{
    if (failing(Operation::SetRect))
        return false;
    // Width is 0 for sound and also after close, so the rectangle is then ignored with success.
    if (m_media.width > 0)
        m_rect = PixelRect{x, y, width, height};
    return true;
}

bool SimVideoPlayer::rect(PixelRect& rect)
{
    if (m_media.width > 0)
        rect = m_rect;
    return true;
}

} // namespace arvella
