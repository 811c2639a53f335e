/*
 * Turns a wave file error code into its English text by looking it up in a table that must stay in
 * the order of the codes, without gaps.
 */
#include "engine/devices/WaveFileErrors.h"

#include "platform/audio/RiffWave.h"

#include <iterator>

namespace arvella {

namespace {

// Indexed by the code minus the first code, 257.
const char* const WaveFileErrorTexts[] = {
    "File not found.",
    "Out of memory.",
    "Cannot open.",
    "Cannot close.",
    "Cannot read.",
    "Cannot write.",
    "Cannot seek.",
    "Cannot expand file.",
    "Chunk not found.",
    "Unbuffered.",
    "Path incorrect.",
    "File was protected.",
    "File in use.",
    "Network not responding.",
    "No more file handles .",
    "Default error file error.",
};

constexpr quint32 FirstCode = platform::RiffError::FileNotFound;

} // namespace

QString waveFileErrorText(quint32 code)
{
    // With 257 as the first code, 265 gives index 8, "Chunk not found."; 273 gives 16, one past
    // the end, and so the general text.
    if (code < FirstCode || code - FirstCode >= std::size(WaveFileErrorTexts))
        return QStringLiteral("Unspecified error.");
    return QString::fromLatin1(WaveFileErrorTexts[code - FirstCode]);
}

} // namespace arvella
