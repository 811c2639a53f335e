/*
 * Decodes picture bytes into a premultiplied ARGB image, or reports why it could not. The pixel
 * limit is applied to the declared size before reading, to the reader's memory during it and to
 * the real size afterwards.
 */
#include "engine/native/display/PictureDecoder.h"

#include <QBuffer>
#include <QImageReader>
#include <QtGlobal>

#include <algorithm>
#include <limits>

namespace arvella {

namespace {

constexpr qint64 DefaultMaxPicturePixels = 256LL * 1024 * 1024;

} // namespace

qint64 maxPicturePixels()
{
    bool ok = false;
    // An unset or non-numeric variable leaves ok false; zero and negative values also give the
    // default.
    const qint64 configured = qEnvironmentVariable("ARVELLA_MAX_PICTURE_PIXELS").toLongLong(&ok);
    return ok && configured > 0 ? configured : DefaultMaxPicturePixels;
}

DecodedPicture decodePicture(const QByteArray& bytes, qint64 maxPixels)
{
    DecodedPicture result;
    QByteArray data = bytes; // the reader's buffer needs a device of its own
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    if (!reader.canRead()) {
        result.failure = DecodedPicture::Failure::UnknownFormat;
        result.detail = reader.errorString();
        return result;
    }
    result.declared = reader.size();
    // An invalid declared size skips this check and is left to the one after decoding. The product
    // is 64-bit because 50000 x 50000 would overflow an int.
    if (result.declared.isValid() && qint64(result.declared.width()) * result.declared.height() > maxPixels) {
        result.failure = DecodedPicture::Failure::TooLarge;
        result.detail = QStringLiteral("the picture declares %1x%2 pixels, more than the %3 a picture may have.")
                            .arg(result.declared.width())
                            .arg(result.declared.height())
                            .arg(maxPixels);
        return result;
    }
    // The reader's limit is process-wide: set for this read and put back after it.
    const int savedLimit = QImageReader::allocationLimit();
    // Four bytes per pixel, rounded up to whole megabytes: 268435456 pixels give 1024, and 1000
    // pixels give 1. It must not reach 0, which Qt takes as no limit.
    const qint64 limitMegabytes = std::max<qint64>(1, (maxPixels * 4 + (1 << 20) - 1) >> 20);
    QImageReader::setAllocationLimit(int(std::min<qint64>(limitMegabytes, std::numeric_limits<int>::max())));
    QImage decoded = reader.read();
    // Restored before the result is examined, so the failure returns below cannot skip it.
    QImageReader::setAllocationLimit(savedLimit);
    if (decoded.isNull()) {
        result.failure = DecodedPicture::Failure::Unreadable;
        result.detail = reader.errorString();
        return result;
    }
    if (qint64(decoded.width()) * decoded.height() > maxPixels) {
        result.failure = DecodedPicture::Failure::TooLarge;
        result.detail = QStringLiteral("the picture has %1x%2 pixels, more than the %3 a picture may have.")
                            .arg(decoded.width())
                            .arg(decoded.height())
                            .arg(maxPixels);
        return result;
    }
    result.image = decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The conversion allocates a new image when the format differs, and yields a null one if that
    // fails.
    if (result.image.isNull())
        result.failure = DecodedPicture::Failure::OutOfMemory;
    return result;
}

} // namespace arvella
