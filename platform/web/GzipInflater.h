#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace arvella::platform {

// Inflates gzip bodies ourselves (the transfer library is never asked to decode), so that the
// engine decides the limits: a small reply must not expand into gigabytes.
class GzipInflater
{
public:
    enum class Result
    {
        Inflated,     // the whole stream, within the limit
        LimitReached, // the stream holds more than limit bytes; out holds the first limit
        Corrupt,      // not gzip, damaged or cut short; out holds what came before the damage
    };

    // Inflates one or more concatenated gzip members. limit > 0 bounds the output.
    static Result inflate(const QByteArray& compressed, qint64 limit, QByteArray& out);
};

} // namespace arvella::platform
