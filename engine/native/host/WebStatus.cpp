/*
 * Judges a web reply's status, reads its body in chunks and reports transfer failures. Both body
 * readers run the same loop and differ only in the container they fill. When a read fails, the
 * error is first stored as the last web error and then reported from there, so a caller can still
 * fetch its code and text afterwards.
 */
#include "engine/native/host/WebStatus.h"

#include "engine/host/EngineReports.h"
#include "engine/native/host/ErrorReports.h"
#include "platform/web/WebError.h"

namespace arvella {

namespace {

constexpr quint32 ChunkBytes = 65536;

// Reads chunks of at most chunk bytes until the end or limit, handing each to append.
template <typename Append> bool readChunks(platform::IWebTransfer& transfer, quint32 limit, quint64& total, Append append)
{
    // The buffer keeps this first size; chunk can only shrink later, so a read never asks for more
    // than the buffer holds.
    quint32 chunk = limit > 0 ? qMin(ChunkBytes, limit) : ChunkBytes;
    std::vector<char> buffer(chunk);
    total = 0;
    for (;;) {
        if (limit > 0 && total >= limit)
            return true;
        const qint64 count = transfer.read(buffer.data(), chunk);
        if (count < 0)
            return false;
        if (count == 0)
            return true;
        append(buffer.data(), count);
        total += quint64(count);
        // Cuts the next request to what is left under the limit. With limit 100000 and a full
        // first read of 65536, the second asks for 34464.
        if (limit > 0)
            chunk = quint32(qMin<quint64>(chunk, limit - total));
    }
}

void reportReadFailure(platform::IWebTransfer& transfer)
{
    platform::WebError error = transfer.error();
    // A transfer that holds no error of its own falls back on the last web error.
    if (!error.failed())
        error = platform::lastWebError();
    // Must come before the report, which reads the error back from there.
    platform::setLastWebError(error);
    reportLastInternetError();
}

} // namespace

qint32 checkHttpStatus(const platform::IWebTransfer& request, quint32& status, QString& text)
{
    const qint32 code = request.status();
    if (code <= 0)
        return hresult::Fail;
    // Redirect codes pass too: 302 returns Ok and leaves status and text untouched.
    if (code < 400)
        return hresult::Ok;
    status = quint32(code);
    const QByteArray statusText = request.statusText().trimmed();
    text = statusText.isEmpty() ? QStringLiteral("HTTP status code %1").arg(code) : QString::fromLatin1(statusText);
    return hresult::Fail;
}

quint32 readInternetData(std::vector<char>& out, platform::IWebTransfer& transfer, quint32 limit)
{
    out.clear();
    quint64 total = 0;
    const bool read = readChunks(transfer, limit, total, [&out](const char* data, qint64 count) {
        out.insert(out.end(), data, data + count);
    });
    if (!read) {
        reportReadFailure(transfer);
        return 0;
    }
    // The zero is not counted: a 5-byte body leaves 6 bytes in out and returns 5. An empty body
    // also returns 0, but leaves the single zero in out.
    out.push_back('\0');
    return quint32(total);
}

quint32 readInternetBytes(QByteArray& out, platform::IWebTransfer& transfer, quint32 limit)
{
    out.clear();
    out.reserve(qsizetype(limit > 0 ? qMin(limit, ChunkBytes) : ChunkBytes));
    quint64 total = 0;
    const bool read = readChunks(transfer, limit, total, [&out](const char* data, qint64 count) {
        out.append(data, qsizetype(count));
    });
    if (!read) {
        reportReadFailure(transfer);
        return 0;
    }
    // No zero byte is added here, so after a good read the array's size is the number of bytes
    // read.
    return quint32(total);
}

quint32 reportLastInternetError()
{
    const platform::WebError error = platform::lastWebError();
    return reports::reportInternetError(error.code, error.text);
}

quint32 internetErrorText(QString& text)
{
    const platform::WebError error = platform::lastWebError();
    if (error.failed())
        text = error.text;
    return error.code;
}

} // namespace arvella
