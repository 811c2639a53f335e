#pragma once

#include "editor/tools/CaptureLog.h"

#include <QtGlobal>

#include <atomic>
#include <functional>

namespace arvella {
class ParallelPort;
}

// What a capture records: the port, the recording time and the bits.
struct CaptureSettings
{
    int portNumber = 0;
    // Ms from the start of the capture (not from its trigger).
    double recordingTime = 0.0;
    quint8 dataMask = 0xFF;
    quint8 statusMask = 0xF8;
    // A capture with a trigger bit records nothing until the bit is set (in the masked values).
    quint8 dataTriggerMask = 0;
    quint8 statusTriggerMask = 0;
};

// The time in ms on a clock that only goes forward; the capture takes its differences.
using CaptureClock = std::function<double()>;

// The performance counter in ms.
CaptureClock performanceClock();

// The capture loop: polls the port without pause (reading only the registers with a mask),
// appends a sample whenever the masked data or status changes, and stops once the recording time
// has passed (checked on every pass after the trigger fired, so a quiet port stops too) or when
// stop is set. A final sample with the last pass's values closes the recording unless the last
// pass appended one. False when the port is null, the port number 0 or a read fails; the samples
// up to then are kept.
bool runCapture(arvella::ParallelPort* port, const CaptureSettings& settings, const CaptureClock& clock,
                const std::atomic<bool>& stop, CaptureSamples& samples);
