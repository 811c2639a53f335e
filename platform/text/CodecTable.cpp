/*
 * Lists the codecs by IANA MIB number and looks one up by that number. The table is constant and
 * its row order is the order codecTable() offers. Its declared size must equal the number of rows,
 * since spare elements would be zeroed entries with a null name.
 */
#include "platform/text/CodecTable.h"

#include <array>

namespace arvella::platform {

namespace {

// clang-format off
constexpr std::array<CodecEntry, 44> Table{{
    {106, "UTF-8", true},
    {4, "ISO-8859-1", false},
    {1015, "UTF-16", false},
    {1013, "UTF-16BE", true},
    {1014, "UTF-16LE", true},
    {1017, "UTF-32", false},
    {1018, "UTF-32BE", true},
    {1019, "UTF-32LE", true},
    {3, "US-ASCII", false},
    {5, "ISO-8859-2", false},
    {6, "ISO-8859-3", false},
    {7, "ISO-8859-4", false},
    {8, "ISO-8859-5", false},
    {9, "ISO-8859-6", false},
    {10, "ISO-8859-7", false},
    {11, "ISO-8859-8", false},
    {12, "ISO-8859-9", false},
    {13, "ISO-8859-10", false},
    {109, "ISO-8859-13", false},
    {110, "ISO-8859-14", false},
    {111, "ISO-8859-15", false},
    {2250, "windows-1250", false},
    {2251, "windows-1251", false},
    {2252, "windows-1252", false},
    {2253, "windows-1253", false},
    {2254, "windows-1254", false},
    {2255, "windows-1255", false},
    {2256, "windows-1256", false},
    {2257, "windows-1257", false},
    {2258, "windows-1258", false},
    {2084, "KOI8-R", false},
    {2088, "KOI8-U", false},
    {2011, "IBM437", false},
    {2009, "IBM850", false},
    {2086, "IBM866", false},
    {17, "Shift_JIS", false},
    {18, "EUC-JP", false},
    {39, "ISO-2022-JP", false},
    {38, "EUC-KR", false},
    {2025, "GB2312", false},
    {113, "GBK", false},
    {114, "GB18030", false},
    {2026, "Big5", false},
    {2259, "TIS-620", false},
}};
// clang-format on

} // namespace

std::span<const CodecEntry> codecTable()
{
    return Table;
}

// MIB numbers are not Windows code-page numbers: windows-1252 is 2252 here, and findCodec(1252)
// gives null. The pointer refers to the constant table, so callers may keep it but do not own it.
const CodecEntry* findCodec(qint32 mib)
{
    for (const CodecEntry& entry : Table) {
        if (entry.mib == mib)
            return &entry;
    }
    return nullptr;
}

} // namespace arvella::platform
