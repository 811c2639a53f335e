#pragma once

#include <QHash>
#include <QImage>
#include <QString>
#include <QtGlobal>

#include <map>

namespace arvella {

// The renderer's decoded pictures. Each is held once in 32-bit premultiplied ARGB under the
// canonical form of its name (keyFor), so names that reach one file share it and names of
// different files never do, whatever their letter case. A picture made transparent in one colour
// is a variant of its own beside the decoded original: other users of the same file keep its
// opaque pixels. Entries live as long as the cache.
class ImageCache
{
public:
    // The key of an image name: for a local or UNC file the canonical path of the file this system
    // finds for it (links resolved); for a URL the address as written, with the maker's web site
    // in lower case; any other name (a frame of an animation) as it is.
    static QString keyFor(const QString& name);

    // The packed colour value (alpha, red, green, blue from the high byte down) that stands for
    // "no transparent colour": transparent black, which no pixel changes by.
    static constexpr quint32 NoTransparentColor = 0;

    bool contains(const QString& key) const;
    // Stores the picture (converted to premultiplied ARGB) under key, replacing an earlier one and
    // its variants.
    void insert(const QString& key, const QImage& image);
    // The picture; with a colour other than NoTransparentColor, its variant in which every pixel
    // of exactly that colour is transparent, made on first use. Null when key is not cached.
    QImage image(const QString& key, quint32 transparentColor = NoTransparentColor);
    // Whether the variant for the colour was made.
    bool hasVariant(const QString& key, quint32 transparentColor) const;
    int size() const { return int(m_entries.size()); }
    void clear() { m_entries.clear(); }

    // image with every pixel whose 32-bit value equals color set to 0.
    static QImage withTransparentColor(const QImage& image, quint32 color);

private:
    struct Entry
    {
        QImage original;
        std::map<quint32, QImage> variants;
    };
    QHash<QString, Entry> m_entries;
};

} // namespace arvella
