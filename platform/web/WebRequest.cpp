/*
 * Shares one set of web settings across threads, copied whole under a mutex, and looks up headers.
 */
#include "platform/web/WebRequest.h"

#include <QMutex>
#include <QMutexLocker>

namespace arvella::platform {

namespace {

QMutex g_settingsMutex;
WebSettings g_settings;

} // namespace

WebSettings webSettings()
{
    QMutexLocker lock(&g_settingsMutex);
    return g_settings;
}

void setWebSettings(const WebSettings& settings)
{
    QMutexLocker lock(&g_settingsMutex);
    g_settings = settings;
}

// Ignores case; the first of several equal names wins, and a missing header gives an empty value.
QByteArray findHeader(const WebHeaders& headers, const QByteArray& name)
{
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return QByteArray();
}

} // namespace arvella::platform
