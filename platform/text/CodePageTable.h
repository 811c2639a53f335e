#pragma once

#include <QString>
#include <QtGlobal>

#include <span>

namespace arvella::platform {

// Windows code-page numbers the engine keeps.
namespace codepage {
inline constexpr qint32 Windows1252 = 1252; // Western European (Windows)
inline constexpr qint32 Utf8 = 65001;
} // namespace codepage

// One Windows code page and the ICU converter that stands in for it.
struct CodePageEntry
{
    qint32 number;       // the Windows code-page number
    const char* icuName; // the ICU converter's name
    const char* description;
};

// The code pages offered as text encodings, in the order they are offered and tried: the Windows
// ANSI code pages first (the encodings legacy scripts were written in), then Unicode, ISO 8859,
// other national standards, DOS, Macintosh and last EBCDIC, which would otherwise accept almost
// any bytes before the likelier encodings are tried. UTF-16 and UTF-32 are not code pages here:
// the byte conversions of code pages never handled them, and the codecs offer them.
std::span<const CodePageEntry> codePageTable();

// The entry of a code-page number, or null.
const CodePageEntry* findCodePage(qint32 number);

// The code page a user names in a setting: its number ("1251"), optionally prefixed with "cp" or
// "windows-" in any case ("CP1251", "windows-1251"). 0 when the text names no code page of the
// table.
qint32 codePageFromSettingText(const QString& text);

} // namespace arvella::platform
