#pragma once

#include <QString>

#include <map>
#include <memory>

namespace arvella {

class Element;
class Wave;

// The sound files of a script, each read once: Waves by the file they came from. A local or UNC
// file is known by its canonical path (links and ".." resolved, letter case kept, so that
// "Tone.wav" and "tone.wav" are two files where the file system has two), an address by its text.
// The script owns its cache, so every run reads its files anew.
class WaveCache
{
public:
    WaveCache();
    ~WaveCache();
    WaveCache(const WaveCache&) = delete;
    WaveCache& operator=(const WaveCache&) = delete;

    // The cached Wave of the file; otherwise a new one for owner, loaded and entered. Null when
    // the file cannot be loaded (reported by the load); nothing is entered then, so the next call
    // tries the file again.
    Wave* findOrLoad(Element* owner, const QString& fileName);
    // The cached Wave of the file, or null.
    Wave* find(const QString& fileName) const;
    // Enters wave under the file's key, in place of one entered before.
    void insert(const QString& fileName, std::unique_ptr<Wave> wave);
    void clear();
    int size() const { return int(m_waves.size()); }

    // The key of a file name: the canonical path of an existing local or UNC file (found as the
    // engine finds files, Path::localFileName), the cleaned path of a missing one, an address as
    // written.
    static QString keyOf(const QString& fileName);

private:
    std::map<QString, std::unique_ptr<Wave>> m_waves;
};

} // namespace arvella
