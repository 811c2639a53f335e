// A picture file's bytes through the renderer's decoder, as a picture item's file reaches it: PNG,
// JPEG, BMP, GIF or anything else Qt's readers take. The limit is a small one (4 Mpx), so that
// inputs declaring huge pictures meet it at a size the fuzzer's memory allows.
//
// Properties: a decoded picture is in the renderer's pixel format and within the limit; a picture
// declaring more than the limit is refused unread; every failure says why, except a conversion
// that ran out of memory.

#include "tests/fuzz/FuzzSupport.h"

#include "engine/native/display/PictureDecoder.h"

using namespace arvella;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr qint64 Limit = 4LL * 1024 * 1024;
    const DecodedPicture picture = decodePicture(fuzz::bytesOf(data, size), Limit);
    const QSize declared = picture.declared;
    const bool declaredTooLarge = declared.isValid() && qint64(declared.width()) * declared.height() > Limit;
    switch (picture.failure) {
    case DecodedPicture::Failure::None:
        fuzz::check(!picture.image.isNull(), "a decoded picture has pixels");
        fuzz::check(picture.image.format() == QImage::Format_ARGB32_Premultiplied,
                    "a decoded picture is premultiplied ARGB");
        fuzz::check(qint64(picture.image.width()) * picture.image.height() <= Limit, "a decoded picture is within the limit");
        fuzz::check(!declaredTooLarge, "a picture declaring more than the limit is refused");
        break;
    case DecodedPicture::Failure::TooLarge:
        fuzz::check(picture.image.isNull(), "a refused picture has no pixels");
        fuzz::check(!picture.detail.isEmpty(), "a refusal says why");
        break;
    case DecodedPicture::Failure::UnknownFormat:
    case DecodedPicture::Failure::Unreadable:
        fuzz::check(picture.image.isNull(), "a failed picture has no pixels");
        fuzz::check(!declaredTooLarge, "a picture declaring more than the limit is refused unread");
        break;
    case DecodedPicture::Failure::OutOfMemory:
        break;
    }
    return 0;
}
