#pragma once

#include "platform/tobii/SimTobiiScenario.h"
#include "platform/tobii/TobiiSdk.h"

#include <QStringList>

#include <memory>

namespace tobiisdk {

// The simulated SDK: the trackers of a scenario (SimScenario), found by address, host name or
// browsing, reporting their unit facts and frame rates, playing their gaze timeline while they
// track, measuring calibration points and computing calibrations with the scripted results, losing
// their connection and raising scripted SDK errors.
//
// Time: every delay is a wait on the platform clock (arvella::platform::clock()): the main loop
// waits for its next happening there, so on the simulated clock gaze items, browser events and
// calibration completions come at exact virtual instants (the loop's thread takes part in
// simulated time while anything is scheduled) and a run with a tracker takes no real time.
//
// Every call and event goes to a journal ("<product id>: setFrameRate 120"), readable here and,
// when the scenario names a file, appended to it line by line.
//
// Scripted faults by operation name: the SDK's "initialize", "createMainLoop", "createBrowser",
// "startBrowser", "createFactory"; a tracker's "factory" (its browser description), and every
// EyeTracker operation by its name ("createEyeTracker", "setFrameRate", "frameRates",
// "startTracking", "addCalibrationPoint", "calibration"...).
class SimTobiiSdk final : public Sdk
{
public:
    // Codes of the failures the simulation raises by itself.
    enum Code : quint32
    {
        ConnectionFailed = 0x20000402,  // no tracker answers at the address
        ConnectionLost = 0x20000403,    // a call after the connection was lost
        InvalidFrameRate = 0x20000501,  // a frame rate the tracker does not offer
        InvalidMode = 0x20000502,       // an illumination mode it does not offer
        NotCalibrating = 0x20000601,    // a calibration point outside calibration
        CalibrationFailed = 0x20000602, // computing without points
        ForeignLoop = 0x20000701,       // a main loop of another SDK
    };

    explicit SimTobiiSdk(SimScenario scenario);
    ~SimTobiiSdk() override;

    void initialize() override;
    MainLoop::pointer_t createMainLoop() override;
    EyeTrackerBrowser::pointer_t createBrowser(MainLoop& loop) override;
    EyeTrackerFactory::pointer_t createFactory(const QString& addressOrHostName) override;

    QStringList journal() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace tobiisdk
