/*
 * Reads the locale code page from the environment and falls back to the default, silently for a
 * blank value and with a warning for one that names no known page.
 */
#include "platform/text/LocaleCodePage.h"

#include "platform/core/EnvironmentSetting.h"
#include "platform/text/CodePageTable.h"

#include <QByteArray>
#include <QString>

namespace arvella::platform {

qint32 localeCodePage()
{
    const QByteArray value = environmentSetting(LocaleCodePageVariable);
    if (value.trimmed().isEmpty())
        return DefaultLocaleCodePage;
    const qint32 codePage = codePageFromSettingText(QString::fromLocal8Bit(value));
    if (codePage != 0)
        return codePage;
    // Putting %1 and %2 back as themselves leaves them in the text; a lone arg(number) would
    // replace %1, the lowest marker, instead of %3.
    warnAboutEnvironmentSetting(LocaleCodePageVariable, value,
                                QStringLiteral("Arvella: %1 has the value \"%2\", which names no known "
                                               "code page. Using code page %3.")
                                    .arg(QStringLiteral("%1"), QStringLiteral("%2"),
                                         QString::number(DefaultLocaleCodePage)));
    return DefaultLocaleCodePage;
}

} // namespace arvella::platform
