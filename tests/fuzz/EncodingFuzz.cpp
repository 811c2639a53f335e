// Text encoding detection and decoding, as scripts and documents of unknown origin are read: every
// decode order, the encodings that can decode the bytes, and decoding and encoding with each of
// them. Properties: an encoding that says it can decode the bytes decodes them; decodeText gives
// the text of the first encoding of its order that can; UTF-8 text encodes back to its bytes.

#include "tests/fuzz/FuzzSupport.h"

#include "engine/files/TextEncoding.h"

using namespace arvella;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    fuzz::Session session;

    for (int order = DecodeOrder::Utf8; order <= DecodeOrder::LocaleUtf8ThenAll; ++order) {
        QString text;
        decodeText(bytes, text, order);
    }

    QString utf8Text;
    if (decodeText(bytes, utf8Text, DecodeOrder::Utf8)) {
        QByteArray back;
        fuzz::check(utf8Encoding().encode(utf8Text, back), "decoded UTF-8 encodes again");
        fuzz::check(back == bytes || bytes.startsWith("\xEF\xBB\xBF"), "UTF-8 text encodes back to its bytes");
    }

    const QList<TextEncoding> decoding = encodingsThatDecode(bytes);
    for (const TextEncoding& encoding : decoding) {
        QString text;
        fuzz::check(encoding.decode(bytes, text), "an encoding that can decode the bytes decodes them",
                    encoding.displayName());
        QByteArray again;
        encoding.encode(text, again);
    }

    QString first;
    if (decodeText(bytes, first, DecodeOrder::LocaleUtf8ThenAll)) {
        QString expected;
        const TextEncoding locale = localeEncoding();
        if (locale.canDecode(bytes))
            locale.decode(bytes, expected);
        else if (utf8Encoding().canDecode(bytes))
            utf8Encoding().decode(bytes, expected);
        else if (!decoding.isEmpty())
            decoding.first().decode(bytes, expected);
        fuzz::check(first == expected, "decodeText gives the first encoding of its order that can decode");
    }
    return 0;
}
