#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace arvella {

// A picture file's bytes decoded into the renderer's pixel format (premultiplied ARGB, first frame
// only, no orientation applied), or why not.
struct DecodedPicture
{
    enum class Failure
    {
        None,
        UnknownFormat, // no decoder reads these bytes
        Unreadable,    // the decoder refused them
        TooLarge,      // the picture declares more pixels than allowed
        OutOfMemory,   // the decoded picture could not be converted
    };

    QImage image;
    Failure failure = Failure::None;
    QSize declared;  // the size the file declares, when it declares one
    QString detail;  // the decoder's reason for a failure
};

// The most pixels a picture may declare: 256 Mpx (more than any display shows at full size, 1 GB
// decoded), or ARVELLA_MAX_PICTURE_PIXELS when it holds a positive number.
qint64 maxPicturePixels();

// Decodes bytes; a picture declaring more than maxPixels is refused before anything is decoded,
// and the decoder's own allocation is held to the same size for formats whose size shows only
// while decoding.
DecodedPicture decodePicture(const QByteArray& bytes, qint64 maxPixels);

} // namespace arvella
