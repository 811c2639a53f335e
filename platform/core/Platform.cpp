#include "platform/core/Platform.h"

#include "platform/core/ConsoleWriter.h"

#include <QByteArray>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QtGlobal>

namespace arvella::platform {

namespace {

// Bad values already reported, so each is reported once however often the backend is asked for.
void warnAboutUnknownBackend(const QByteArray& value)
{
    static QMutex mutex;
    static QSet<QByteArray> reported;
    {
        QMutexLocker lock(&mutex);
        if (reported.contains(value))
            return;
        reported.insert(value);
    }
    ConsoleWriter().writeLine(ConsoleColour::BrightYellow,
                              QStringLiteral("Arvella: ARVELLA_PLATFORM has the unknown value \"%1\"; "
                                             "expected \"real\" or \"sim\". Using the real platform.")
                                  .arg(QString::fromLocal8Bit(value)));
}

} // namespace

Backend selectedBackend()
{
    const QByteArray value = qgetenv("ARVELLA_PLATFORM");
    if (value.isEmpty() || value.compare("real", Qt::CaseInsensitive) == 0)
        return Backend::Real;
    if (value.compare("sim", Qt::CaseInsensitive) == 0)
        return Backend::Sim;
    warnAboutUnknownBackend(value);
    return Backend::Real;
}

} // namespace arvella::platform
