/*
 * Plays a Flash movie in a page laid over the run window and works out by the clock when it ends.
 * initialize opens the page and load gives it a movie, both pumping messages in waitFor until the
 * page answers or time runs out. play starts the movie, notes the count and puts the player on the
 * run window's update list; update and isPlaying both go through suspendAtEnd, which compares the
 * time since play with the estimated duration. m_playing is true only while a page exists, and
 * close keeps that by stopping before it drops the page.
 */
#include "engine/native/media/ShockwaveFlash.h"

#include "engine/files/Path.h"
#include "engine/host/Logger.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/native/window/RunWindow.h"
#include "platform/core/IClock.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/flash/IFlashPage.h"
#include "platform/flash/SwfHeader.h"

#include <QFile>
#include <QRect>

#include <limits>

namespace arvella {

namespace {

const char* const InitializeFailure =
    "Failed to load the Macromedia Shockwave Flash Control. Make sure the control is installed.\nInternal error message: %1";
// The longest internal message passed on, and the text when the page gave none.
constexpr qsizetype MaximumErrorText = 6000;
// The header bytes read for the frame size when the player cannot tell it.
constexpr qint64 HeaderBytes = 200;
// Enough of a compressed movie to inflate its frame rate and count.
constexpr qint64 TimelineBytes = 4096;
// One pumping step of a wait for the page.
constexpr qint64 PollMs = 10;

// Larger values stop at the limit instead of turning negative: 4,000,000,000 becomes
// 2,147,483,647.
qint32 toInt32(quint32 value)
{
    return qint32(qMin<quint32>(value, quint32(std::numeric_limits<qint32>::max())));
}

} // namespace

ShockwaveFlash::ShockwaveFlash() = default;

// Defined here, where IFlashPage is complete, since destroying the unique_ptr needs its
// destructor. The window was given this object's address in play, so the player has to leave its
// list first.
ShockwaveFlash::~ShockwaveFlash()
{
    stopWatching();
}

bool ShockwaveFlash::waitFor(const std::function<bool()>& done, qint64 limitMs)
{
    platform::IClock& clock = platform::clock();
    // Multiplied before divided, so that no part of a second is lost: 30,000 ms at 1,000,000
    // counts per second make 30,000,000 counts. done is asked before the clock, so a condition
    // that already holds costs no pumping.
    const qint64 deadline = clock.counts() + limitMs * clock.frequency() / 1000;
    while (!done()) {
        if (clock.counts() >= deadline)
            return false;
        waitMsPumping(PollMs);
    }
    return true;
}

bool ShockwaveFlash::initialize()
{
    if (m_page)
        return true;
    const QString folder = platform::flashPackageFolder();
    if (!platform::isFlashPackageInstalled(folder)) {
        // The control was merely not made: the message's internal part stays empty, and the log
        // says where the player's package was looked for.
        if (Logger* logger = Logger::instance())
            logger->log(QStringLiteral("The Flash player package is not in '%1' (scripts/setup installs it).").arg(folder));
        notifyExecutionError(QString::fromLatin1(InitializeFailure), QString());
        return false;
    }
    // Kept in a local until it is ready: m_page never holds a page that is still opening or did
    // not open, and on failure this one goes away by itself.
    std::unique_ptr<platform::IFlashPage> page = platform::createFlashPage();
    page->open(RunWindow::current(), folder);
    using State = platform::IFlashPage::State;
    const bool answered = waitFor([&page] { return page->state() != State::Opening; }, PageWaitMs);
    if (!answered || page->state() == State::Failed) {
        QString error = answered ? page->errorText() : QStringLiteral("The player page did not start.");
        if (error.isEmpty())
            error = QStringLiteral("None.");
        notifyExecutionError(QString::fromLatin1(InitializeFailure), error.left(MaximumErrorText));
        return false;
    }
    m_page = std::move(page);
    // A rectangle set before the page existed, or kept from before a close, is applied now.
    if (!m_rect.isEmpty())
        m_page->setGeometry(QRect(m_rect.left, m_rect.top, m_rect.width, m_rect.height));
    return true;
}

bool ShockwaveFlash::load(const QString& path, bool loop)
{
    // Stored even without a page, since videoSize can still read the size from the movie's header.
    m_moviePath = Path::normalizeSiteUrl(path);
    m_playing = false;
    stopWatching();
    if (!m_page)
        return false;
    // Remote movies were copied to local files when the script was built.
    m_localPath = Path::localFileName(m_moviePath);
    if (m_localPath.isEmpty())
        m_localPath = m_moviePath;
    m_page->load(m_localPath);
    using State = platform::IFlashPage::State;
    if (!waitFor([this] { return m_page->state() != State::Loading; }, PageWaitMs) ||
        m_page->state() != State::Loaded)
        return false;
    return setLoop(loop);
}

bool ShockwaveFlash::play()
{
    if (!m_page || m_page->state() != platform::IFlashPage::State::Loaded)
        return false;
    m_page->resume();
    m_playing = true;
    m_playStart = platform::clock().counts();
    m_duration = estimatedDuration();
    // A duration of 0 means unknown: the movie is not watched and runs until stop. A looping one
    // is watched as well, so that setLoop(false) during play takes effect.
    if (RunWindow* window = RunWindow::current(); window != nullptr && m_duration > 0) {
        m_watchingWindow = window;
        window->addAnimation(this);
    }
    return true;
}

bool ShockwaveFlash::stop()
{
    if (m_page && m_playing)
        m_page->suspend();
    m_playing = false;
    stopWatching();
    return true;
}

bool ShockwaveFlash::isPlaying(bool& playing)
{
    suspendAtEnd();
    playing = m_playing;
    return true;
}

bool ShockwaveFlash::update()
{
    suspendAtEnd();
    return false;
}

bool ShockwaveFlash::videoSize(qint32& width, qint32& height)
{
    platform::FlashMovieInfo info;
    using State = platform::IFlashPage::State;
    // The wait also ends on a failed page, so movieInfo is asked once more. A size of 0 counts as
    // no answer.
    if (m_page && waitFor([this, &info] { return m_page->movieInfo(info) || m_page->state() == State::Failed; },
                          PageWaitMs) &&
        m_page->movieInfo(info) && info.width > 0 && info.height > 0) {
        width = info.width;
        height = info.height;
        return true;
    }
    // The player could not tell: the frame rectangle of an uncompressed movie's header.
    QByteArray bytes;
    if (m_moviePath.isEmpty() || !Path::fetch(bytes, m_moviePath, QString(), QString(), HeaderBytes))
        return false;
    quint32 headerWidth = 0;
    quint32 headerHeight = 0;
    if (!platform::swfFrameSize(bytes, headerWidth, headerHeight))
        return false;
    width = toInt32(headerWidth);
    height = toInt32(headerHeight);
    return true;
}

bool ShockwaveFlash::setLoop(bool loop)
{
    m_loop = loop;
    return true;
}

bool ShockwaveFlash::show()
{
    if (!m_page)
        return false;
    m_page->setVisible(true);
    return true;
}

bool ShockwaveFlash::hide()
{
    if (m_page)
        m_page->setVisible(false);
    return true;
}

bool ShockwaveFlash::setRect(qint32 x, qint32 y, qint32 width, qint32 height)
{
    m_rect = PixelRect{x, y, width, height};
    if (m_page)
        m_page->setGeometry(QRect(x, y, width, height));
    return true;
}

bool ShockwaveFlash::rect(PixelRect& rect)
{
    if (m_page) {
        const QRect geometry = m_page->geometry();
        rect = PixelRect{geometry.x(), geometry.y(), geometry.width(), geometry.height()};
    } else {
        rect = m_rect;
    }
    return true;
}

bool ShockwaveFlash::close()
{
    stop();
    m_page.reset();
    return true;
}

double ShockwaveFlash::estimatedDuration() const
{
    // The page's figures come first, then those of the local file's header. 120 frames at 24 per
    // second give 5 s.
    platform::FlashMovieInfo info;
    if (m_page && m_page->movieInfo(info) && info.frameRate > 0 && info.frameCount > 0)
        return info.frameCount / info.frameRate;
    QFile file(m_localPath);
    platform::SwfHeader header;
    if (file.open(QIODevice::ReadOnly) && platform::readSwfHeader(file.read(TimelineBytes), header) &&
        header.frameRate > 0 && header.frameCount > 0)
        return header.frameCount / header.frameRate;
    return 0;
}

void ShockwaveFlash::suspendAtEnd()
{
    // m_page needs no test below, as m_playing implies it. With an estimate of 5 s, a call at 4.99
    // s returns and one at 5.0 s suspends.
    if (!m_playing || m_loop || m_duration <= 0)
        return;
    platform::IClock& clock = platform::clock();
    const double elapsed = double(clock.counts() - m_playStart) / double(clock.frequency());
    if (elapsed < m_duration)
        return;
    m_page->suspend();
    m_playing = false;
    stopWatching();
}

void ShockwaveFlash::stopWatching()
{
    // The window may have been destroyed since; the QPointer is then null and there is no list to
    // leave. A call while nothing is watched changes nothing.
    if (m_watchingWindow)
        m_watchingWindow->removeAnimation(this);
    m_watchingWindow.clear();
}

} // namespace arvella
