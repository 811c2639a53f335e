// WAV files as a sound stimulus or the voice key meets them: the RIFF reader on the input's bytes,
// and the engine's Wave loading the same bytes from a file. Properties: the Wave takes what the
// reader takes (or refuses what it refuses, with a message); what reads as a PCM file is written
// again by the writer as a file that reads back to the same format and samples, and that file
// is written byte for byte the same once more; a file the writer refuses is not PCM.

#include "tests/fuzz/FuzzSupport.h"

#include "engine/devices/Wave.h"
#include "platform/audio/RiffWave.h"

using namespace arvella;
using platform::WaveFormat;
using platform::WaveReadResult;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    fuzz::Session session; // the Wave reports what it cannot open as execution errors

    WaveFormat format;
    QByteArray samples;
    const WaveReadResult result = platform::readWave(bytes, format, samples);
    fuzz::check(result.ok() == result.detail.isEmpty(), "a failed read says what was wrong, a good one nothing",
                result.detail);
    if (!result.ok())
        fuzz::check(samples.isEmpty(), "a failed read gives no samples");
    fuzz::check(samples.size() <= bytes.size(), "the samples are never more than the file");

    // The same bytes loaded from a file by the engine.
    fuzz::Folder folder;
    if (folder.isValid() && folder.write(QStringLiteral("sound.wav"), bytes)) {
        Wave wave(nullptr, QString());
        const bool loaded = wave.load(folder.filePath(QStringLiteral("sound.wav")));
        fuzz::check(loaded == result.ok(), "a Wave loads what the reader reads", result.detail);
        if (loaded) {
            fuzz::check(wave.format() == format && wave.samples() == samples, "a Wave holds what the reader read");
        } else {
            fuzz::check(!fuzz::messages().empty(), "a file a Wave cannot open is reported");
        }
    }
    if (!result.ok())
        return 0;

    // Written again, read again.
    QByteArray written;
    const quint32 error = platform::writeWave(format, samples, written);
    if (format.formatTag != platform::WaveFormatTag::Pcm) {
        fuzz::check(error == platform::RiffError::Unspecified && written.isEmpty(), "only PCM is written");
        return 0;
    }
    fuzz::check(error == 0, "a PCM file that was read can be written", QString::number(error));
    WaveFormat again;
    QByteArray againSamples;
    const WaveReadResult reread = platform::readWave(written, again, againSamples);
    fuzz::check(reread.ok(), "a written file reads back", reread.detail);
    fuzz::check(again == format, "a written file has the format it was written with");
    fuzz::check(againSamples == samples, "a written file has the samples it was written with");
    QByteArray twice;
    fuzz::check(platform::writeWave(again, againSamples, twice) == 0 && twice == written,
                "writing what was read back writes the same file");
    return 0;
}
