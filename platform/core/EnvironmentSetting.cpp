/*
 * Reads environment variables and prints a warning once for each pair of variable and unusable
 * value.
 */
#include "platform/core/EnvironmentSetting.h"

#include "platform/core/ConsoleWriter.h"

#include <QMutex>
#include <QSet>
#include <QtGlobal>

namespace arvella::platform {

QByteArray environmentSetting(const char* variable)
{
    return qgetenv(variable);
}

void warnAboutEnvironmentSetting(const char* variable, const QByteArray& value, const QString& message)
{
    static QMutex mutex;
    static QSet<QByteArray> reported; // "VARIABLE=value" of every report made
    {
        const QByteArray key = QByteArray(variable) + '=' + value;
        // One lock spans the look-up and the insert, so of two threads with the same pair only one
        // reports it. The console write happens after its release.
        QMutexLocker lock(&mutex);
        if (reported.contains(key))
            return;
        reported.insert(key);
    }
    ConsoleWriter().writeLine(ConsoleColour::BrightYellow,
                              message.arg(QLatin1String(variable), QString::fromLocal8Bit(value)));
}

} // namespace arvella::platform
