/*
 * Puts injectable faults in front of the ICU code-page converter: each conversion first asks
 * refuses(), and only then goes to ICU.
 */
#include "platform/text/SimCodePageConverter.h"

namespace arvella::platform {

QList<CodePageInfo> SimCodePageConverter::codePages()
{
    {
        // The lock covers only the flag and is released before the ICU listing, which uses none of
        // the guarded state.
        QMutexLocker lock(&m_mutex);
        if (!m_available)
            return {};
    }
    return m_icu.codePages();
}

bool SimCodePageConverter::toUnicode(qint32 codePage, QByteArrayView bytes, QString& text)
{
    text.clear();
    if (refuses(codePage))
        return false;
    return m_icu.toUnicode(codePage, bytes, text);
}

bool SimCodePageConverter::fromUnicode(qint32 codePage, QStringView text, QByteArray& bytes)
{
    bytes.clear();
    if (refuses(codePage))
        return false;
    return m_icu.fromUnicode(codePage, text, bytes);
}

void SimCodePageConverter::setAvailable(bool available)
{
    QMutexLocker lock(&m_mutex);
    m_available = available;
}

void SimCodePageConverter::failCodePage(qint32 codePage)
{
    QMutexLocker lock(&m_mutex);
    m_failing.insert(codePage);
}

void SimCodePageConverter::reset()
{
    QMutexLocker lock(&m_mutex);
    m_available = true;
    m_failing.clear();
}

bool SimCodePageConverter::refuses(qint32 codePage) const
{
    // Takes the mutex itself, and QMutex is not recursive, so callers must not hold it already.
    QMutexLocker lock(&m_mutex);
    return !m_available || m_failing.contains(codePage);
}

} // namespace arvella::platform
