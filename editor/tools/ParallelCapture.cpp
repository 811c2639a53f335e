/*
 * Records the changes of a parallel port by polling it, and supplies the clock for the time
 * stamps. A pass reads the masked registers, takes the time, waits for the trigger if there is
 * one, and stores the values when they differ from the last stored sample. The loop blocks its
 * caller, so another thread has to set the stop flag.
 */
#include "editor/tools/ParallelCapture.h"

#include "engine/devices/ParallelPort.h"
#include "platform/core/PerformanceCounter.h"

CaptureClock performanceClock()
{
    return [] { return arvella::platform::countsToMs(arvella::platform::performanceCounter()); };
}

bool runCapture(arvella::ParallelPort* port, const CaptureSettings& settings, const CaptureClock& clock,
                const std::atomic<bool>& stop, CaptureSamples& samples)
{
    bool success = true;
    // No byte equals -1, so the first pass after the trigger is stored even when both values are
    // 0.
    int lastData = -1;
    int lastStatus = -1;
    quint8 data = 0;
    quint8 status = 0;
    double time = 0.0;
    bool waitingForTrigger = settings.dataTriggerMask != 0 || settings.statusTriggerMask != 0;
    bool lastPassAppended = false;

    samples.clear();
    if (port == nullptr || settings.portNumber == 0) {
        success = false;
    } else {
        // Room for two samples per ms, 30000 for 15000 ms; a negative time reserves nothing.
        samples.reserve(std::size_t(2 * qMax(0, int(settings.recordingTime))));
        const double start = clock();
        while (!stop.load(std::memory_order_relaxed)) {
            lastPassAppended = false;
            // A pass that fails leaves the values of the pass before it.
            quint8 passData = 0;
            quint8 passStatus = 0;
            if (settings.dataMask != 0) {
                quint32 value = 0;
                if (!port->readData(settings.portNumber, value, 0)) {
                    success = false;
                    break;
                }
                passData = quint8(value) & settings.dataMask;
            }
            if (settings.statusMask != 0) {
                quint32 value = 0;
                if (!port->readStatus(settings.portNumber, value, 0)) {
                    success = false;
                    break;
                }
                passStatus = quint8(value) & settings.statusMask;
            }
            data = passData;
            status = passStatus;
            time = clock() - start;
            if (waitingForTrigger) {
                // One set bit in either trigger mask is enough. The continue also skips the time
                // check: a trigger at 1500 ms with a recording time of 1000 ms stores one sample
                // and then ends.
                if ((data & settings.dataTriggerMask) == 0 && (status & settings.statusTriggerMask) == 0)
                    continue;
                waitingForTrigger = false;
            }
            if (data != lastData || status != lastStatus) {
                samples.push_back(CaptureSample{time, data, status});
                lastData = data;
                lastStatus = status;
                lastPassAppended = true;
            }
            if (time >= settings.recordingTime)
                break;
        }
    }
    // The final sample closes the recording; it carries no change.
    if (!lastPassAppended)
        samples.push_back(CaptureSample{time, data, status});
    return success;
}
