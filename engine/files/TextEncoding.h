#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace arvella {

// The orders in which decodeText tries encodings.
namespace DecodeOrder {
inline constexpr int Utf8 = 0;              // UTF-8 only: files of the current formats
inline constexpr int Locale = 1;            // the locale encoding only
inline constexpr int Utf8LocaleThenAll = 2; // UTF-8, the locale encoding, then every encoding
inline constexpr int LocaleThenAll = 3;     // the locale encoding, then every encoding
inline constexpr int LocaleUtf8ThenAll = 4; // the locale encoding, UTF-8, then every encoding
} // namespace DecodeOrder

// One text encoding: a Windows code page (converted leniently, as the Windows conversions are)
// or a codec (converted strictly). A value record, copied freely.
class TextEncoding
{
public:
    bool isCodePage = false; // true: a Windows code page; false: a codec
    qint32 id = 0;           // the code-page number, or the codec's MIB number
    QString name;            // the code page's description, or the codec's name
    QStringList aliases;     // the codec's other names; empty for code pages

    // Bytes to text; text is emptied first and stays empty on failure. Empty bytes give true.
    // A code page fails only when it cannot be converted at all (its unreadable bytes become
    // U+FFFD); a codec fails on any byte sequence it cannot read.
    bool decode(const QByteArray& bytes, QString& text) const;
    // Text to bytes; bytes is emptied first and stays empty on failure. An empty text gives true.
    // A code page fails when it cannot be converted or the text holds U+0000 (which would end its
    // bytes early); a codec fails on any character it cannot write.
    bool encode(const QString& text, QByteArray& bytes) const;
    // Whether the bytes are text of this encoding: they decode, the text encodes again, and the
    // bytes end with the re-encoded bytes, allowing a signature of up to 4 bytes that the round
    // trip drops, or one that it adds at the start. Empty bytes: true.
    bool canDecode(const QByteArray& bytes) const;
    // The name, followed by the aliases joined by ", " in parentheses when there are any.
    QString displayName() const;

    bool operator==(const TextEncoding& other) const = default;
};

// Every encoding offered: the code pages first, then the codecs. Built on first use and kept
// while it is not empty.
QList<TextEncoding> availableEncodings();
// The leading part of availableEncodings that holds the code pages.
QList<TextEncoding> availableCodePages();
// Every encoding, in the order of availableEncodings, that can decode the bytes.
QList<TextEncoding> encodingsThatDecode(const QByteArray& bytes);

// The codec named "UTF-8".
TextEncoding utf8Encoding();
// The code page of the locale encoding setting (platform::localeCodePage(), by default
// windows-1252), read on first use and kept.
TextEncoding localeEncoding();

// Decodes bytes by the first encoding of the order (a DecodeOrder value) that can decode them;
// text is emptied first. False, with an empty text, when none can, and for orders outside 0-4.
bool decodeText(const QByteArray& bytes, QString& text, int order);

// The order for reading a file: DecodeOrder::Utf8 for the current formats (".arx", ".arxc",
// ".ardat", ".ardatc", in any case), DecodeOrder::LocaleUtf8ThenAll for everything else. Takes a
// local path or a URL.
int decodeOrderForPath(const QString& path);

// Forgets the encoding lists and the locale encoding, so the next use builds them again from the
// current converter and setting.
void resetTextEncodingsForTesting();

} // namespace arvella
