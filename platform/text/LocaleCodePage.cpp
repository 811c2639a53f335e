#include "platform/text/LocaleCodePage.h"

#include "platform/core/ConsoleWriter.h"
#include "platform/text/CodePageTable.h"

#include <QByteArray>
#include <QMutex>
#include <QSet>
#include <QString>

namespace arvella::platform {

namespace {

// Bad values already reported, so each is reported once however often the setting is read.
void warnAboutUnknownCodePage(const QByteArray& value)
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
                              QStringLiteral("Arvella: %1 has the value \"%2\", which names no known "
                                             "code page. Using code page %3.")
                                  .arg(QLatin1String(LocaleCodePageVariable), QString::fromLocal8Bit(value),
                                       QString::number(DefaultLocaleCodePage)));
}

} // namespace

qint32 localeCodePage()
{
    const QByteArray value = qgetenv(LocaleCodePageVariable);
    if (value.trimmed().isEmpty())
        return DefaultLocaleCodePage;
    const qint32 codePage = codePageFromSettingText(QString::fromLocal8Bit(value));
    if (codePage != 0)
        return codePage;
    warnAboutUnknownCodePage(value);
    return DefaultLocaleCodePage;
}

} // namespace arvella::platform
