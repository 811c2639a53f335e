#pragma once

#include <QString>
#include <QtGlobal>

#include <span>

namespace arvella::platform {

// Windows numbers its languages (LANGID): the primary language in the low 10 bits, the region's
// sublanguage above them. Scripts read the number as computer.languageid, so the engine keeps
// Windows' numbers for the ISO codes Linux names locales by.

// The number Windows gives a locale it has no number for.
inline constexpr quint16 UnspecifiedLanguageId = 0x1000;

// One locale Windows numbers. An empty script matches any script of the language.
struct LanguageIdEntry
{
    const char* language; // ISO 639: "de", "fil"
    const char* script;   // ISO 15924 or empty: "Latn"
    const char* country;  // ISO 3166: "DE"
    quint16 id;
};

// The table, grouped by language, each language's default region first.
std::span<const LanguageIdEntry> languageIdTable();

// The Windows language id of a locale, codes compared without regard to case. The first entry of
// the language and country whose script matches (an empty script on either side matches); else
// the first of the language and country; else the language's first entry of a matching script;
// else its first entry; else UnspecifiedLanguageId.
quint16 windowsLanguageId(const QString& languageCode, const QString& scriptCode,
                          const QString& countryCode);

} // namespace arvella::platform
