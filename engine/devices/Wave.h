#pragma once

#include "platform/audio/WaveFormat.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace arvella {

class Element;
class SoundPlayerBase;

// One WAV file in memory: its format block and its sample data. A sound file is read once into a
// Wave (kept in the script's WaveCache) and copied into the sound player's buffers from there; the
// voice key makes a Wave of its recording and saves it as a WAV file.
//
// Failures are reported where the file was asked for: while the script is being built and the
// Wave has an owner (the sound stimulus), as script errors of that element; otherwise as execution
// errors. A file that is no WAV file gives "\"%1\" is not a wav file." and then "Unable to open
// file '%1'. %2" (%2 what was wrong); a damaged RIFF structure adds a "Wave File Error" first.
class Wave
{
public:
    // A file that owner (may be null) asked for; load reads it.
    Wave(Element* owner, const QString& fileName);
    // A recording: its format (a PCM format keeps no extra bytes) and its samples.
    Wave(const platform::WaveFormat& format, const QByteArray& samples);
    ~Wave();
    Wave(const Wave&) = delete;
    Wave& operator=(const Wave&) = delete;

    // Reads the file (local, UNC, ftp or http(s)) and takes its format and samples; true when
    // both were read. A data chunk that declares more bytes than the file holds is refused before
    // anything is allocated for it.
    bool load(const QString& fileName);
    // Writes the Wave as a WAV file (PCM formats only; others fail without a message): "RIFF",
    // size, "WAVE", "fmt ", 18, the format block, "data", size, samples. The file is replaced.
    // True on success; a file that cannot be written is reported as a file error.
    bool save(const QString& path);
    // Plays the file through player, synchronously: loads it (volume 0, pan 0), plays it, sleeps
    // 1000 ms and then polls every 1000 ms until it has ended; the result of the final stop. The
    // sound is unloaded in every case. For the authoring tools, outside runs.
    bool play(SoundPlayerBase& player);

    const platform::WaveFormat& format() const { return m_format; }
    const QByteArray& samples() const { return m_samples; }
    quint32 dataSize() const { return quint32(m_samples.size()); }
    const QString& fileName() const { return m_fileName; }
    Element* owner() const { return m_owner; }

    // "Wave File Error %1: %2. \nLine %3, File %4" for a RIFF error code.
    static QString waveFileErrorReport(quint32 code, qint32 line);

private:
    // To the owner while the script is built, else an execution error.
    void report(const QString& text) const;

    Element* m_owner = nullptr;
    QString m_fileName;
    platform::WaveFormat m_format;
    QByteArray m_samples;
};

} // namespace arvella
