#pragma once

#include <QMap>
#include <QString>

// The kinds of document the shell opens.
namespace FileType {
inline constexpr int Unknown = -1;
inline constexpr int Data = 0;
inline constexpr int Script = 1;
inline constexpr int Log = 2;
inline constexpr int Package = 3;
} // namespace FileType

// The document kind of each file suffix, with exact (case-sensitive) keys: "exp", "arv", "arx",
// "arxc" scripts; "dat", "ardat", "ardatc" data tables; "log" logs; "arzip" packages.
const QMap<QString, int>& fileTypeTable();

// The suffix is "arzip", ignoring case.
bool isPackageFile(const QString& suffix);

// Whether a decrypted text is a data table (FileType::Data) or a script (FileType::Script): a
// table when four consecutive lines, each ended by a line feed, carry the same number of tabs,
// not zero, counting from the first line with tabs; anything else is a script. Carriage returns
// count as ordinary characters.
int detectTextKind(const QString& text);
