#pragma once

#include <QtGlobal>

namespace arvella::platform {

// The environment variable that sets the "locale encoding": the Windows ANSI code page in which
// legacy scripts and data files are read and written. Linux locales are UTF-8 and would garble
// such files, so the code page is a setting of its own.
inline constexpr char LocaleCodePageVariable[] = "ARVELLA_LOCALE_CODEPAGE";

// The code page used when the variable is unset, empty or invalid.
inline constexpr qint32 DefaultLocaleCodePage = 1252;

// The locale encoding's code page: the value of ARVELLA_LOCALE_CODEPAGE as
// codePageFromSettingText reads it ("1251", "cp1251", "windows-1251"), else 1252. A value that
// names no code page of the table is reported once on stderr and 1252 is used. Reads the
// environment on every call; the engine keeps the first answer.
qint32 localeCodePage();

} // namespace arvella::platform
