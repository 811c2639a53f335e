// Gzip and zlib streams inflated with their limits: the engine's gzUncompress (uploads, downloads)
// under a small limit and its default one, and the web transfers' own inflater of concatenated
// members. The first byte chooses the small limit. Properties: no result is larger than its
// limit; what gzCompress made inflates back to the same bytes; a stream that inflates whole under
// the small limit gives the same bytes to both inflaters when it is one gzip member.

#include "tests/fuzz/FuzzSupport.h"

#include "engine/files/Compression.h"
#include "platform/web/GzipInflater.h"

using namespace arvella;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const qint64 smallLimit = qint64(data[0]) * 64 + 1;
    const QByteArray input = fuzz::bytesOf(data + 1, size - 1);
    fuzz::Session session; // gzUncompress reports its failures as script warnings

    const QByteArray bounded = gzUncompress(input, smallLimit);
    fuzz::check(bounded.size() <= smallLimit, "gzUncompress keeps to its limit");
    const QByteArray whole = gzUncompress(input);
    fuzz::check(whole.size() <= DefaultMaxInflatedSize, "gzUncompress keeps to its default limit");
    if (!bounded.isEmpty())
        fuzz::check(whole == bounded, "a stream within the small limit inflates the same under the default");

    QByteArray inflated;
    const platform::GzipInflater::Result result = platform::GzipInflater::inflate(input, smallLimit, inflated);
    fuzz::check(inflated.size() <= smallLimit, "the inflater keeps to its limit");
    if (result == platform::GzipInflater::Result::Inflated && !bounded.isEmpty() && input.startsWith("\x1f\x8b"))
        fuzz::check(inflated.startsWith(bounded), "both inflaters read a gzip member alike");

    if (!input.isEmpty()) {
        const QByteArray packed = gzCompress(input);
        fuzz::check(!packed.isEmpty(), "any bytes compress");
        fuzz::check(gzUncompress(packed) == input, "compressed bytes inflate back to themselves");
        QByteArray again;
        fuzz::check(platform::GzipInflater::inflate(packed, 0, again) == platform::GzipInflater::Result::Inflated
                        && again == input,
                    "the inflater reads what gzCompress wrote");
    }
    return 0;
}
