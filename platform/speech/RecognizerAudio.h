#pragma once

#include "platform/audio/WaveFormat.h"

#include <QByteArray>
#include <QtGlobal>

#include <vector>

namespace arvella::platform {

// The samples of a WAV recording as a recogniser hears them: 16 kHz, one channel (the channels
// averaged), 16 bits, converted by libsamplerate. PCM of 8, 16, 24 or 32 bits and 32-bit float are
// read; false for any other format.
bool toRecognizerAudio(const WaveFormat& format, const QByteArray& data, std::vector<qint16>& samples);

} // namespace arvella::platform
