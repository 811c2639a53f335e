#pragma once

// Recordings of spoken words for the recogniser's tests, made by espeak-ng at test time and
// converted to 16 kHz mono 16-bit: the rate the recogniser hears.

#include "platform/audio/RiffWave.h"
#include "platform/audio/WaveFormat.h"
#include "platform/speech/RecognizerAudio.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <vector>

namespace arvella::testsupport {

// The words spoken by espeak-ng as 16 kHz mono samples; empty when espeak-ng cannot be run.
inline std::vector<qint16> spokenWords(const QString& words)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        return {};
    const QString path = folder.filePath(QStringLiteral("spoken.wav"));
    QProcess espeak;
    espeak.start(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), path, words});
    if (!espeak.waitForFinished(30000) || espeak.exitStatus() != QProcess::NormalExit || espeak.exitCode() != 0)
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    platform::WaveFormat format;
    QByteArray data;
    std::vector<qint16> samples;
    if (!platform::readWave(file.readAll(), format, data).ok() || !platform::toRecognizerAudio(format, data, samples))
        return {};
    return samples;
}

// ms of silence at 16 kHz.
inline std::vector<qint16> silence(int ms)
{
    return std::vector<qint16>(size_t(ms) * 16, 0);
}

inline std::vector<qint16> joined(std::initializer_list<std::vector<qint16>> parts)
{
    std::vector<qint16> all;
    for (const std::vector<qint16>& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Writes the samples as a 16 kHz mono 16-bit WAV file; whether it was written.
inline bool writeSpokenWave(const QString& path, const std::vector<qint16>& samples)
{
    QByteArray data(reinterpret_cast<const char*>(samples.data()), qsizetype(samples.size() * sizeof(qint16)));
    QByteArray bytes;
    if (platform::writeWave(platform::WaveFormat::pcm(1, 16000, 16), data, bytes) != 0)
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The index of the first sample whose magnitude reaches level: where the speech of a recording
// begins (samples.size() when none does).
inline size_t firstLoudSample(const std::vector<qint16>& samples, int level = 300)
{
    for (size_t i = 0; i < samples.size(); ++i) {
        if (samples[i] >= level || samples[i] <= -level)
            return i;
    }
    return samples.size();
}

} // namespace arvella::testsupport
