/*
 * Keeps each loaded Wave under a key made from its file name, so that different spellings of one
 * existing file share one Wave. The cache owns the Waves; the pointers it hands out hold until
 * clear or until insert replaces the entry.
 */
#include "engine/devices/WaveCache.h"

#include "engine/devices/Wave.h"
#include "engine/files/Path.h"

#include <QFileInfo>

namespace arvella {

WaveCache::WaveCache() = default;

WaveCache::~WaveCache() = default;

QString WaveCache::keyOf(const QString& fileName)
{
    const PathKind kind = Path::kind(fileName);
    if (kind != PathKind::Local && kind != PathKind::Unc)
        return fileName;
    const QString local = Path::localFileName(fileName);
    if (local.isEmpty())
        return Path::clean(fileName);
    const QString canonical = QFileInfo(local).canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist, so the path as found serves as
    // the key.
    return canonical.isEmpty() ? local : canonical;
}

Wave* WaveCache::find(const QString& fileName) const
{
    const auto found = m_waves.find(keyOf(fileName));
    return found == m_waves.end() ? nullptr : found->second.get();
}

Wave* WaveCache::findOrLoad(Element* owner, const QString& fileName)
{
    const QString key = keyOf(fileName);
    if (const auto found = m_waves.find(key); found != m_waves.end())
        return found->second.get();
    auto wave = std::make_unique<Wave>(owner, fileName);
    if (!wave->load(fileName))
        return nullptr;
    // Taken before the move, which leaves wave null.
    Wave* loaded = wave.get();
    m_waves[key] = std::move(wave);
    return loaded;
}

void WaveCache::insert(const QString& fileName, std::unique_ptr<Wave> wave)
{
    m_waves[keyOf(fileName)] = std::move(wave);
}

void WaveCache::clear()
{
    m_waves.clear();
}

} // namespace arvella
