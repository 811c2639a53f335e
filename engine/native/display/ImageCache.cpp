/*
 * Keeps decoded pictures by key and makes their colour-keyed copies on demand. Callers run a name
 * through keyFor first, because the other methods use the key exactly as given. Asking image for a
 * new colour adds a variant to the entry, so even a lookup can change the cache, and the methods
 * take no lock of their own.
 */
#include "engine/native/display/ImageCache.h"

#include "engine/files/Path.h"

#include <QFileInfo>

namespace arvella {

QString ImageCache::keyFor(const QString& name)
{
    switch (Path::kind(name)) {
    case PathKind::Local:
    case PathKind::Unc: {
        const QString local = Path::localFileName(name);
        if (local.isEmpty())
            return name;
        // Empty when the file does not exist; the local path then serves as the key.
        const QString canonical = QFileInfo(local).canonicalFilePath();
        return canonical.isEmpty() ? local : canonical;
    }
    case PathKind::Http:
    case PathKind::Https:
        return Path::normalizeSiteUrl(name);
    default:
        return name;
    }
}

bool ImageCache::contains(const QString& key) const
{
    return m_entries.contains(key);
}

void ImageCache::insert(const QString& key, const QImage& image)
{
    Entry entry;
    entry.original = image.format() == QImage::Format_ARGB32_Premultiplied
                         ? image
                         : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The fresh entry has no variants, so none made from replaced pixels can survive.
    m_entries.insert(key, std::move(entry));
}

QImage ImageCache::image(const QString& key, quint32 transparentColor)
{
    auto found = m_entries.find(key);
    if (found == m_entries.end())
        return QImage();
    Entry& entry = found.value();
    if (transparentColor == NoTransparentColor)
        return entry.original;
    auto variant = entry.variants.find(transparentColor);
    if (variant == entry.variants.end())
        variant = entry.variants
                      .emplace(transparentColor, withTransparentColor(entry.original, transparentColor))
                      .first;
    return variant->second;
}

bool ImageCache::hasVariant(const QString& key, quint32 transparentColor) const
{
    auto found = m_entries.constFind(key);
    if (found == m_entries.constEnd())
        return false;
    // The original counts as made as soon as the key is cached.
    return transparentColor == NoTransparentColor
           || found.value().variants.count(transparentColor) != 0;
}

QImage ImageCache::withTransparentColor(const QImage& image, quint32 color)
{
    QImage result = image.copy();
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            // Alpha must match too: 0xFFFF00FF clears opaque magenta but leaves 0xFFFE00FF as it
            // is.
            if (line[x] == color)
                line[x] = 0;
        }
    }
    return result;
}

} // namespace arvella
