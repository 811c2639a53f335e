/*
 * Turns ISO language, script and country codes into a Windows language id in one pass over the
 * table. An entry that fits all three ends the search at once; weaker fits are remembered, the
 * first of each kind, and tried from closest to loosest after the pass.
 */
#include "platform/system/LanguageIds.h"

namespace arvella::platform {

namespace {

bool sameCode(const char* tableCode, const QString& code)
{
    return code.compare(QLatin1String(tableCode), Qt::CaseInsensitive) == 0;
}

bool scriptMatches(const LanguageIdEntry& entry, const QString& script)
{
    return entry.script[0] == '\0' || script.isEmpty() || sameCode(entry.script, script);
}

} // namespace

quint16 windowsLanguageId(const QString& languageCode, const QString& scriptCode,
                          const QString& countryCode)
{
    if (languageCode.isEmpty())
        return UnspecifiedLanguageId;

    // With "de" and neither script nor country, no entry counts as the same region and each German
    // one matches the script, so languageScript takes the first German entry.
    const LanguageIdEntry* regionAnyScript = nullptr;
    const LanguageIdEntry* languageScript = nullptr;
    const LanguageIdEntry* languageAny = nullptr;
    for (const LanguageIdEntry& entry : languageIdTable()) {
        if (!sameCode(entry.language, languageCode))
            continue;
        const bool sameRegion = !countryCode.isEmpty() && sameCode(entry.country, countryCode);
        const bool sameScript = scriptMatches(entry, scriptCode);
        if (sameRegion && sameScript)
            return entry.id;
        if (sameRegion && !regionAnyScript)
            regionAnyScript = &entry;
        if (sameScript && !languageScript)
            languageScript = &entry;
        if (!languageAny)
            languageAny = &entry;
    }
    for (const LanguageIdEntry* found : {regionAnyScript, languageScript, languageAny}) {
        if (found)
            return found->id;
    }
    return UnspecifiedLanguageId;
}

} // namespace arvella::platform
