/*
 * Maps Windows code-page numbers to ICU converter names, and a user's setting text to one of those
 * numbers. One table, fixed at compile time, serves listing, lookup and the check of settings, so
 * a new row is picked up by all three functions. Its declared size must match the number of rows:
 * a larger size would add zeroed rows with a null converter name.
 */
#include "platform/text/CodePageTable.h"

#include <array>

namespace arvella::platform {

namespace {

// clang-format off
constexpr std::array<CodePageEntry, 62> Table{{
    // Windows ANSI code pages
    {1252, "windows-1252", "Western European (Windows)"},
    {1250, "windows-1250", "Central European (Windows)"},
    {1251, "windows-1251", "Cyrillic (Windows)"},
    {1253, "windows-1253", "Greek (Windows)"},
    {1254, "windows-1254", "Turkish (Windows)"},
    {1255, "windows-1255", "Hebrew (Windows)"},
    {1256, "windows-1256", "Arabic (Windows)"},
    {1257, "windows-1257", "Baltic (Windows)"},
    {1258, "windows-1258", "Vietnamese (Windows)"},
    {874, "windows-874-2000", "Thai (Windows)"},
    {932, "ibm-943_P15A-2003", "Japanese (Shift-JIS)"},
    {936, "windows-936-2000", "Chinese Simplified (GB2312)"},
    {949, "windows-949-2000", "Korean"},
    {950, "windows-950-2000", "Chinese Traditional (Big5)"},
    // Unicode
    {65001, "UTF-8", "Unicode (UTF-8)"},
    {65000, "UTF-7", "Unicode (UTF-7)"},
    // ISO 8859
    {28591, "ISO-8859-1", "Western European (ISO)"},
    {28592, "ISO-8859-2", "Central European (ISO)"},
    {28593, "ISO-8859-3", "Latin 3 (ISO)"},
    {28594, "ISO-8859-4", "Baltic (ISO)"},
    {28595, "ISO-8859-5", "Cyrillic (ISO)"},
    {28596, "ISO-8859-6", "Arabic (ISO)"},
    {28597, "ISO-8859-7", "Greek (ISO)"},
    {28598, "ISO-8859-8", "Hebrew (ISO-Visual)"},
    {38598, "ISO-8859-8-I", "Hebrew (ISO-Logical)"},
    {28599, "ISO-8859-9", "Turkish (ISO)"},
    {28603, "ISO-8859-13", "Estonian (ISO)"},
    {28605, "ISO-8859-15", "Latin 9 (ISO)"},
    // Other national standards
    {20866, "KOI8-R", "Cyrillic (KOI8-R)"},
    {21866, "KOI8-U", "Cyrillic (KOI8-U)"},
    {20127, "US-ASCII", "US-ASCII"},
    {51932, "EUC-JP", "Japanese (EUC)"},
    {50220, "ISO-2022-JP", "Japanese (JIS)"},
    {51949, "EUC-KR", "Korean (EUC)"},
    {50225, "ISO-2022-KR", "Korean (ISO)"},
    {54936, "GB18030", "Chinese Simplified (GB18030)"},
    {52936, "HZ-GB-2312", "Chinese Simplified (HZ)"},
    // DOS
    {437, "ibm-437", "OEM United States"},
    {737, "ibm-737", "Greek (DOS)"},
    {775, "ibm-775", "Baltic (DOS)"},
    {850, "ibm-850", "Western European (DOS)"},
    {852, "ibm-852", "Central European (DOS)"},
    {855, "ibm-855", "OEM Cyrillic"},
    {857, "ibm-857", "Turkish (DOS)"},
    {858, "ibm-858", "OEM Multilingual Latin I"},
    {860, "ibm-860", "Portuguese (DOS)"},
    {861, "ibm-861", "Icelandic (DOS)"},
    {862, "ibm-862", "Hebrew (DOS)"},
    {863, "ibm-863", "French Canadian (DOS)"},
    {864, "ibm-864", "Arabic (864)"},
    {865, "ibm-865", "Nordic (DOS)"},
    {866, "ibm-866", "Cyrillic (DOS)"},
    {869, "ibm-869", "Greek, Modern (DOS)"},
    // Macintosh
    {10000, "macintosh", "Western European (Mac)"},
    {10029, "x-mac-centraleurroman", "Central European (Mac)"},
    {10007, "x-mac-cyrillic", "Cyrillic (Mac)"},
    {10006, "x-mac-greek", "Greek (Mac)"},
    {10081, "x-mac-turkish", "Turkish (Mac)"},
    // EBCDIC
    {37, "ibm-37", "IBM EBCDIC (US-Canada)"},
    {500, "ibm-500", "IBM EBCDIC (International)"},
    {875, "ibm-875", "IBM EBCDIC (Greek Modern)"},
    {1026, "ibm-1026", "IBM EBCDIC (Turkish Latin-5)"},
}};
// clang-format on

} // namespace

std::span<const CodePageEntry> codePageTable()
{
    // The array has static storage, so the span and the pointers from findCodePage() stay valid
    // for the whole run.
    return Table;
}

const CodePageEntry* findCodePage(qint32 number)
{
    // Rows stand in offering order, not numeric order, so the search is linear: 1250 follows 1252.
    for (const CodePageEntry& entry : Table) {
        if (entry.number == number)
            return &entry;
    }
    return nullptr;
}

qint32 codePageFromSettingText(const QString& text)
{
    // Space is trimmed only around the whole text; in "cp 1251" the space behind the prefix
    // remains and the digit test rejects it.
    QStringView digits = QStringView(text).trimmed();
    if (digits.startsWith(u"windows-", Qt::CaseInsensitive))
        digits = digits.mid(8);
    else if (digits.startsWith(u"cp", Qt::CaseInsensitive))
        digits = digits.mid(2);
    if (digits.isEmpty())
        return 0;
    // toInt would also take a sign, so "+1251" or "cp-1251" must be stopped here. The ICU name
    // "windows-874-2000" is refused too, as a hyphen remains in "874-2000".
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return 0;
    }
    bool ok = false;
    const qint32 number = digits.toInt(&ok);
    // toInt fails for numbers beyond 32 bits, such as 99999999999; a readable number like 1200 is
    // refused because the table has no such row. 0 can stand for failure as no row has that
    // number.
    if (!ok || !findCodePage(number))
        return 0;
    return number;
}

} // namespace arvella::platform
