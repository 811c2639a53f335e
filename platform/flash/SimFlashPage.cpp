/*
 * Plays the part of the player page without a browser: load() reads the movie's header on the
 * spot, so the outcome is known when the call returns. open() has to succeed first, as load() is
 * ignored while the state is Opening or Failed.
 */
#include "platform/flash/SimFlashPage.h"

#include "platform/flash/SwfHeader.h"

#include <QFile>

namespace arvella::platform {

namespace {

// Enough of a compressed movie to inflate its header.
constexpr qint64 HeaderBytes = 4096;

} // namespace

void SimFlashPage::open(QWidget*, const QString& packageFolder)
{
    if (!isFlashPackageInstalled(packageFolder)) {
        m_state = State::Failed;
        m_error = QStringLiteral("ruffle.js is missing in '%1'.").arg(packageFolder);
        return;
    }
    m_state = m_faults.neverReady ? State::Opening : State::Ready;
}

void SimFlashPage::load(const QString& moviePath)
{
    if (m_state == State::Opening || m_state == State::Failed)
        return;
    m_moviePath = moviePath;
    m_suspended = true;
    // Cleared before the steps that can fail, so the size of the previous movie is not reported
    // for this one.
    m_hasInfo = false;
    QFile file(moviePath);
    if (!file.open(QIODevice::ReadOnly)) {
        // Further calls of load() are ignored after this, until open() sets the state anew.
        m_state = State::Failed;
        m_error = QStringLiteral("Unable to open '%1': %2").arg(moviePath, file.errorString());
        return;
    }
    m_state = State::Loaded;
    SwfHeader header;
    if (m_faults.noMovieInfo || !readSwfHeader(file.read(HeaderBytes), header))
        return;
    // The header's sizes are unsigned; capping them at 2147483647 keeps larger values from turning
    // negative in the signed field.
    m_info.width = qint32(qMin<quint32>(header.width, quint32(INT32_MAX)));
    m_info.height = qint32(qMin<quint32>(header.height, quint32(INT32_MAX)));
    m_info.frameRate = header.frameRate;
    m_info.frameCount = qint32(header.frameCount);
    m_hasInfo = true;
}

bool SimFlashPage::movieInfo(FlashMovieInfo& info) const
{
    if (!m_hasInfo)
        return false;
    info = m_info;
    return true;
}

} // namespace arvella::platform
