#pragma once

#include <QtGlobal>

#include <span>

namespace arvella::platform {

// IANA MIB numbers the engine keeps.
namespace mib {
inline constexpr qint32 Latin1 = 4;
inline constexpr qint32 Utf8 = 106;
} // namespace mib

// One codec: its IANA MIB number and its IANA name, which is also the ICU converter's name.
struct CodecEntry
{
    qint32 mib;
    const char* name;
    // A Unicode form of fixed byte order whose leading byte-order mark ICU keeps as text: the
    // engine drops it, as it is a signature. UTF-16 and UTF-32 consume their mark themselves.
    bool dropsSignature;
};

// The codecs offered as text encodings after the code pages, in the order offered: Unicode and
// Latin-1 first, then the other standard encodings.
std::span<const CodecEntry> codecTable();

// The entry of a MIB number, or null.
const CodecEntry* findCodec(qint32 mib);

} // namespace arvella::platform
