/*
 * Converts between bytes and QString through a code page or a codec, and finds out which encoding
 * some bytes are in. The search rests on a round trip: canDecode decodes, encodes again and
 * compares, and decodeText takes the first candidate of its order that passes. The encoding list
 * and the two preferred encodings are built on demand in one shared cache. Its mutex is held while
 * the cache is filled or copied from, and the decoding itself works on copies after the lock is
 * gone.
 */
#include "engine/files/TextEncoding.h"

#include "platform/text/CodePageConverter.h"
#include "platform/text/CodePageTable.h"
#include "platform/text/CodecTable.h"
#include "platform/text/LocaleCodePage.h"
#include "platform/text/TextCodecs.h"

#include <QMutex>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <optional>

namespace arvella {

namespace {

// The longest signature a round trip may drop (a UTF-32 byte-order mark).
constexpr qsizetype MaxDroppedSignature = 4;

struct EncodingCache
{
    QMutex mutex;
    QList<TextEncoding> all;
    qsizetype codePageCount = 0;
    std::optional<TextEncoding> utf8;
    std::optional<TextEncoding> locale;
};

EncodingCache& cache()
{
    static EncodingCache instance;
    return instance;
}

// Fills the list when it is empty; the caller holds the lock.
void buildEncodingsLocked(EncodingCache& c)
{
    if (!c.all.isEmpty())
        return;
    c.codePageCount = 0;
    // Code pages must go in before the codecs, because availableCodePages returns the first
    // codePageCount entries.
    for (const platform::CodePageInfo& page : platform::codePageConverter().codePages()) {
        TextEncoding encoding;
        encoding.isCodePage = true;
        encoding.id = page.number;
        encoding.name = page.description;
        c.all.append(encoding);
        ++c.codePageCount;
    }
    for (const platform::CodecInfo& codec : platform::availableCodecs()) {
        TextEncoding encoding;
        encoding.isCodePage = false;
        encoding.id = codec.mib;
        encoding.name = codec.name;
        encoding.aliases = codec.aliases;
        c.all.append(encoding);
    }
}

TextEncoding codecEncoding(qint32 mib)
{
    for (const platform::CodecInfo& codec : platform::availableCodecs()) {
        if (codec.mib == mib) {
            TextEncoding encoding;
            encoding.id = codec.mib;
            encoding.name = codec.name;
            encoding.aliases = codec.aliases;
            return encoding;
        }
    }
    // An unknown MIB number gives an encoding without a name, which tryCandidate passes over.
    return TextEncoding();
}

TextEncoding codePageEncoding(qint32 number)
{
    TextEncoding encoding;
    encoding.isCodePage = true;
    encoding.id = number;
    // A number that the table does not hold keeps an empty name, so tryCandidate passes over it as
    // well.
    if (const platform::CodePageEntry* entry = platform::findCodePage(number))
        encoding.name = QString::fromLatin1(entry->description);
    return encoding;
}

// Decodes with the candidate when it is named and can decode the bytes.
bool tryCandidate(const TextEncoding& candidate, const QByteArray& bytes, QString& text)
{
    // canDecode keeps its decoded text to itself, so an accepted candidate is decoded a second
    // time to fill text.
    if (candidate.name.isEmpty() || !candidate.canDecode(bytes))
        return false;
    return candidate.decode(bytes, text);
}

} // namespace

bool TextEncoding::decode(const QByteArray& bytes, QString& text) const
{
    text.clear();
    if (bytes.isEmpty())
        return true;
    if (isCodePage)
        return platform::codePageConverter().toUnicode(id, bytes, text);
    return platform::codecDecode(id, bytes, text);
}

bool TextEncoding::encode(const QString& text, QByteArray& bytes) const
{
    bytes.clear();
    if (text.isEmpty())
        return true;
    if (isCodePage) {
        // The code-page conversion works on zero-terminated text: a U+0000 would silently cut
        // everything behind it.
        if (text.contains(QChar(0)))
            return false;
        return platform::codePageConverter().fromUnicode(id, text, bytes);
    }
    return platform::codecEncode(id, text, bytes);
}

bool TextEncoding::canDecode(const QByteArray& bytes) const
{
    if (bytes.isEmpty())
        return true;
    QString text;
    if (!decode(bytes, text))
        return false;
    QByteArray again;
    // This also turns down code-page bytes that decode to a U+0000, since encode refuses such
    // text.
    if (!encode(text, again))
        return false;
    const qsizetype given = bytes.size();
    // Only the common tail is compared, so a signature at the start may differ. UTF-8 bytes EF BB
    // BF 41 that come back as 41 give n = 1, which is not below 4 - 4, and the last byte decides.
    // Ten bytes that come back as five fail at once, because 5 is below 10 - 4.
    const qsizetype n = std::min(given, again.size());
    if (n < given - MaxDroppedSignature)
        return false;
    return std::memcmp(bytes.constData() + given - n, again.constData() + again.size() - n, size_t(n)) == 0;
}

QString TextEncoding::displayName() const
{
    if (aliases.isEmpty())
        return name;
    // Both values go into one arg call, so a "%2" inside the name is not taken for a placeholder.
    return QStringLiteral("%1 (%2)").arg(name, aliases.join(QStringLiteral(", ")));
}

QList<TextEncoding> availableEncodings()
{
    EncodingCache& c = cache();
    QMutexLocker lock(&c.mutex);
    buildEncodingsLocked(c);
    return c.all;
}

QList<TextEncoding> availableCodePages()
{
    EncodingCache& c = cache();
    QMutexLocker lock(&c.mutex);
    buildEncodingsLocked(c);
    return c.all.mid(0, c.codePageCount);
}

QList<TextEncoding> encodingsThatDecode(const QByteArray& bytes)
{
    QList<TextEncoding> result;
    // The loop runs over a copy of the list, so the cache is not locked during the trial
    // decodings.
    for (const TextEncoding& encoding : availableEncodings()) {
        if (encoding.canDecode(bytes))
            result.append(encoding);
    }
    return result;
}

TextEncoding utf8Encoding()
{
    EncodingCache& c = cache();
    QMutexLocker lock(&c.mutex);
    // codecEncoding reads the codec table directly; going through availableEncodings would lock
    // the same non-recursive mutex again and deadlock.
    if (!c.utf8)
        c.utf8 = codecEncoding(platform::mib::Utf8);
    return *c.utf8;
}

TextEncoding localeEncoding()
{
    EncodingCache& c = cache();
    QMutexLocker lock(&c.mutex);
    if (!c.locale)
        c.locale = codePageEncoding(platform::localeCodePage());
    return *c.locale;
}

bool decodeText(const QByteArray& bytes, QString& text, int order)
{
    text.clear();
    struct Order
    {
        bool utf8First;
        bool hasSecond;
        bool thenAll;
    };
    // Indexed by the DecodeOrder value, so the rows must stay in the order of those constants.
    static constexpr Order Orders[] = {
        {true, false, false},  // Utf8
        {false, false, false}, // Locale
        {true, true, true},    // Utf8LocaleThenAll
        {false, false, true},  // LocaleThenAll
        {false, true, true},   // LocaleUtf8ThenAll
    };
    if (order < 0 || order >= int(std::size(Orders)))
        return false;
    const Order& o = Orders[order];

    const TextEncoding first = o.utf8First ? utf8Encoding() : localeEncoding();
    if (tryCandidate(first, bytes, text))
        return true;
    if (o.hasSecond) {
        const TextEncoding second = o.utf8First ? localeEncoding() : utf8Encoding();
        if (tryCandidate(second, bytes, text))
            return true;
    }
    if (o.thenAll) {
        for (const TextEncoding& encoding : availableEncodings()) {
            if (tryCandidate(encoding, bytes, text))
                return true;
        }
    }
    text.clear();
    return false;
}

int decodeOrderForPath(const QString& path)
{
    QString name = path;
    // The path of a URL comes without query and fragment, which would otherwise end up in the
    // suffix: "a.arx?v=2" would give "arx?v=2".
    if (path.contains(QLatin1String("://")))
        name = QUrl(path).path();
    // Folders are cut off first, so that a dot in a folder name does not count. Without a
    // separator both searches give -1, and mid(0) keeps the whole name.
    const qsizetype separator = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    name = name.mid(separator + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0) {
        const QString suffix = name.mid(dot + 1).toLower();
        if (suffix == u"arx" || suffix == u"arxc" || suffix == u"ardat" || suffix == u"ardatc")
            return DecodeOrder::Utf8;
    }
    return DecodeOrder::LocaleUtf8ThenAll;
}

void resetTextEncodingsForTesting()
{
    EncodingCache& c = cache();
    QMutexLocker lock(&c.mutex);
    c.all.clear();
    c.codePageCount = 0;
    c.utf8.reset();
    c.locale.reset();
}

} // namespace arvella
