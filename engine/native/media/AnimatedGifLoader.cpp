/*
 * Fetches a GIF file, decodes it in one go and hands out the result: pictures to the renderer's
 * cache, the animation to the caller. Both happen only after the whole decode has succeeded, so a
 * failed load caches nothing and leaves the caller's pointer as it was.
 */
#include "engine/native/media/AnimatedGifLoader.h"

#include "engine/display/AnimatedGif.h"
#include "engine/files/Path.h"
#include "engine/host/EngineReports.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/native/display/Direct2DGraphics.h"

#include <QByteArray>

namespace arvella {

namespace {

void reportDecodingError(qint32 code, const QString& detail, qint32 line)
{
    // The unsigned cast and the padding give eight hex digits without a sign: BadImageCode appears
    // as 0x88982f60.
    const QString text = QStringLiteral("WIC Error: 0x%1\n%2\nLine %3, File %4")
                             .arg(QString::number(quint32(code), 16).rightJustified(8, u'0'),
                                  direct2DErrorText(code) + QStringLiteral(" (") + detail + u')',
                                  QString::number(line), reports::sourceName(__FILE__));
    if (reports::scriptIsBuilding())
        notifyDebug(text);
    else
        notifyExecutionError(text);
}

} // namespace

bool AnimatedGifLoader::load(const QString& path, std::shared_ptr<AnimatedGif>& animation,
                             Direct2DGraphics& display)
{
    const QString normalized = Path::normalizeSiteUrl(path);
    if (normalized.isEmpty())
        return false;
    auto made = std::make_shared<AnimatedGif>();
    // Only the name is lowered; fetching and messages keep the path's own case.
    made->name = normalized.toLower();

    QByteArray bytes;
    if (!Path::fetch(bytes, normalized)) {
        notifyExecutionError(QStringLiteral("Unable to open file '%1'. %2").arg(normalized, reports::lastErrorDetail()));
        return false;
    }
    DecodedGifPictures decoded;
    if (!decodeAnimatedGif(bytes, *made, decoded)) {
        reportDecodingError(BadImageCode, QStringLiteral("%1: %2").arg(normalized, decoded.failure), __LINE__);
        return false;
    }
    // Pictures and frames are matched by position, so the decoder must deliver them in the same
    // order.
    for (qsizetype index = 0; index < decoded.pictures.size(); ++index)
        display.cacheImage(made->frames[index].name, decoded.pictures[index]);
    animation = std::move(made);
    return true;
}

} // namespace arvella
