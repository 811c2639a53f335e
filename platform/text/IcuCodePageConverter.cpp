/*
 * Joins the code-page table to ICU: a number is looked up to get a converter name, and a converter
 * opened for that single call does the work.
 */
#include "platform/text/IcuCodePageConverter.h"

#include "platform/text/CodePageTable.h"
#include "platform/text/IcuConverter.h"

namespace arvella::platform {

QList<CodePageInfo> IcuCodePageConverter::codePages()
{
    QList<CodePageInfo> pages;
    for (const CodePageEntry& entry : codePageTable()) {
        // Each row is opened once as a test, so a page ICU lacks is left out of the list.
        if (IcuConverter(entry.icuName).isValid())
            pages.append(CodePageInfo{entry.number, QString::fromLatin1(entry.description)});
    }
    return pages;
}

bool IcuCodePageConverter::toUnicode(qint32 codePage, QByteArrayView bytes, QString& text)
{
    // Cleared before the lookup, because an unknown code page returns without reaching
    // IcuConverter, which clears it otherwise.
    text.clear();
    const CodePageEntry* entry = findCodePage(codePage);
    if (!entry)
        return false;
    return IcuConverter(entry->icuName).toUnicode(bytes, text, IcuConverter::Errors::Substitute);
}

bool IcuCodePageConverter::fromUnicode(qint32 codePage, QStringView text, QByteArray& bytes)
{
    bytes.clear();
    const CodePageEntry* entry = findCodePage(codePage);
    if (!entry)
        return false;
    return IcuConverter(entry->icuName).fromUnicode(text, bytes, IcuConverter::Errors::Substitute);
}

} // namespace arvella::platform
