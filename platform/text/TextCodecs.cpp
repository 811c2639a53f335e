/*
 * Offers the codec table's encodings through ICU, keyed by MIB number. Listing skips rows ICU
 * cannot open. Conversions are strict: one byte or character that does not fit fails the whole
 * call and leaves the output empty.
 */
#include "platform/text/TextCodecs.h"

#include "platform/text/CodecTable.h"
#include "platform/text/IcuConverter.h"

namespace arvella::platform {

namespace {

constexpr QChar ByteOrderMark(0xFEFF);

} // namespace

QList<CodecInfo> availableCodecs()
{
    QList<CodecInfo> codecs;
    for (const CodecEntry& entry : codecTable()) {
        if (!IcuConverter(entry.name).isValid())
            continue;
        CodecInfo info;
        info.mib = entry.mib;
        info.name = QString::fromLatin1(entry.name);
        for (const QString& alias : IcuConverter::ianaNames(entry.name)) {
            // ICU may list the codec's own name among the aliases, possibly in other case, so it
            // is left out, as is a repeat.
            if (alias.compare(info.name, Qt::CaseInsensitive) != 0 && !info.aliases.contains(alias))
                info.aliases.append(alias);
        }
        codecs.append(info);
    }
    return codecs;
}

bool codecDecode(qint32 mib, QByteArrayView bytes, QString& text)
{
    text.clear();
    const CodecEntry* entry = findCodec(mib);
    if (!entry)
        return false;
    if (!IcuConverter(entry->name).toUnicode(bytes, text, IcuConverter::Errors::Fail))
        return false;
    // ICU keeps the mark for the forms with a fixed byte order; a script's first tag must not
    // start behind an invisible character.
    if (entry->dropsSignature && text.startsWith(ByteOrderMark))
        text.remove(0, 1);
    return true;
}

bool codecEncode(qint32 mib, QStringView text, QByteArray& bytes)
{
    bytes.clear();
    const CodecEntry* entry = findCodec(mib);
    if (!entry)
        return false;
    // A signature that codecDecode() removed is not put back: the UTF-8 bytes EF BB BF 41 decode
    // to "A", which encodes as 41 alone.
    return IcuConverter(entry->name).fromUnicode(text, bytes, IcuConverter::Errors::Fail);
}

} // namespace arvella::platform
