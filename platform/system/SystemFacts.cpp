/*
 * Turns kernel release text and a Qt locale into plain value structs. Neither function reports
 * failure: numbers that cannot be read stay 0, and a locale without a territory gets an empty
 * country code. The locale's Windows id is derived after the three codes it is looked up from.
 */
#include "platform/system/SystemFacts.h"

#include "platform/system/LanguageIds.h"

#include <QLocale>

#include <array>

namespace arvella::platform {

OsVersion makeOsVersion(const QString& systemName, const QString& release, const QString& machine)
{
    OsVersion version;
    version.systemName = systemName;
    version.release = release;
    version.machine = machine;

    std::array<qint32*, 3> numbers{&version.major, &version.minor, &version.build};
    qsizetype at = 0;
    for (qint32* number : numbers) {
        const qsizetype start = at;
        qint64 value = 0;
        // isDigit also accepts digits of other scripts, for which subtracting u'0' would give a
        // wrong number, so only ASCII passes.
        while (at < release.size() && release.at(at).isDigit() && release.at(at).unicode() < 128) {
            // A release is written by people; an absurd number is held at the 32-bit limit.
            value = qMin<qint64>(value * 10 + (release.at(at).unicode() - u'0'), 0x7FFFFFFF);
            ++at;
        }
        if (at == start)
            break;
        *number = qint32(value);
        // Goes on only when a full stop has a digit behind it: "6.8" ends here with build still 0,
        // and "6.1.0-18-amd64" never gets as far as the 18.
        if (at + 1 >= release.size() || release.at(at) != u'.' || !release.at(at + 1).isDigit())
            break;
        ++at; // the full stop
    }
    return version;
}

LocaleFacts localeFacts(const QLocale& locale)
{
    const QLocale described = locale.language() == QLocale::C
                                  ? QLocale(QLocale::English, QLocale::UnitedStates)
                                  : locale;
    LocaleFacts facts;
    facts.languageName = QLocale::languageToString(described.language());
    facts.languageCode = QLocale::languageToCode(described.language());
    facts.scriptCode = QLocale::scriptToCode(described.script());
    facts.countryCode = described.territory() == QLocale::AnyTerritory
                            ? QString()
                            : QLocale::territoryToCode(described.territory());
    facts.languageId = windowsLanguageId(facts.languageCode, facts.scriptCode, facts.countryCode);
    facts.rightToLeft = described.textDirection() == Qt::RightToLeft;
    return facts;
}

} // namespace arvella::platform
