#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace arvella {

// The most bytes gzUncompress produces unless its caller sets another limit: enough for any
// script, data file or web page, small enough that a crafted stream cannot exhaust memory.
inline constexpr qint64 DefaultMaxInflatedSize = qint64(512) * 1024 * 1024;

// The bytes in gzip form (default compression). Empty for empty input and on failure, which is
// reported as a script warning ("gzCompress: ...").
QByteArray gzCompress(const QByteArray& bytes);

// The bytes of a gzip or zlib stream, inflated; bytes behind the end of the stream are ignored.
// Empty on failure, which is reported as a script warning ("gzUncompress: ..."): a damaged or
// truncated stream, empty input, or output that would exceed maxInflatedSize bytes.
QByteArray gzUncompress(const QByteArray& bytes, qint64 maxInflatedSize = DefaultMaxInflatedSize);

} // namespace arvella
