#pragma once

#include "engine/devices/InputDevice.h"
#include "engine/devices/SimulatedResponder.h"
#include "engine/devices/SimulatedResponse.h"
#include "engine/model/Element.h"
#include "engine/responses/LatencyDistribution.h"

#include <QString>
#include <QtGlobal>

#include <functional>

namespace arvella {

class RandomGenerator;
class ResponseValues;
class Trial;

// The <monkey> element (one built-in per script): the simulated participant of the monkey and
// fast run modes. For each trial it chooses a response the trial can accept (correct as often as
// /percentcorrect says), draws a latency from /latencydistribution (or from the trial's response
// mode) and hands both to its responder, which delivers the response to the run thread once the
// latency has passed. The responder (a thread that waits and posts) is the derived class's:
// waitForResponder, pumpUntilResponded and startResponder.
//
// Every random draw takes a fresh generator seeded from the run's seed generator, so a seeded run
// repeats its choices and latencies exactly. Run thread only.
class MonkeyBase : public Element, public SimulatedResponder
{
public:
    MonkeyBase();
    ~MonkeyBase() override;

    // ---- Element
    bool setAttribute(AttributeCommand& command) override;
    bool getProperty(Property& property, ExpressionValue& value) override;
    bool setProperty(Property& property, const ExpressionValue& value) override;
    void registerProperties() override;

    // ---- The responder
    // Cancels the pending responder and waits until it has ended; nothing without one.
    virtual void waitForResponder() = 0;
    // Handles the run thread's messages until the responder (one that has posted or is about to)
    // has ended.
    virtual void pumpUntilResponded() = 0;
    // Starts a responder on a copy of the response: it posts it after response latency ms.
    virtual void startResponder(const SimulatedResponse& response, qint64 latency) = 0;

    // ---- SimulatedResponder
    // Chooses the response; when one is chosen, lets an earlier responder finish and starts a
    // new one with a latency from simulatedLatency.
    void scheduleResponse(Trial* trial, const InputDeviceSetting& inputDevice,
                          ValidResponseValues* validValues) override;
    void cancelPending() override { waitForResponder(); }

    // ---- The choices, each with fresh draws
    // The response for the trial's device: its /monkeyresponse value when that gives one, else a
    // correct or a valid value (or none: false). A trial that accepts no response draws among its
    // values plus "no response", which answers false.
    bool chooseResponse(Trial* trial, const InputDeviceSetting& inputDevice, ValidResponseValues* validValues,
                        SimulatedResponse& response);
    // Whether this response is to be correct: percent correct >= a draw from 1 to 100.
    bool answerCorrectly();
    // The event a /monkeyresponse value stands for on the device; false when it stands for none.
    bool evaluateMonkeyResponse(const QString& value, Trial* trial, const InputDeviceSetting& inputDevice,
                                SimulatedResponse& response);
    // The latency in ms by the distribution; without one, fallback (the response collection's
    // latency for the trial's mode). At least 1.
    qint64 simulatedLatency(const std::function<qint64()>& fallback = {});

    // ---- Settings
    const LatencyDistribution& distribution() const { return m_distribution; }
    void setDistribution(const LatencyDistribution& distribution) { m_distribution = distribution; }
    qint32 percentCorrect() const { return m_percentCorrect; }
    void setPercentCorrect(qint32 percent) { m_percentCorrect = percent; }

    // A uniform draw scaled to 0..32767, rounded (the monkey's dice).
    static qint32 drawScaled(RandomGenerator& generator);

protected:
    // The latency without a distribution of the monkey's own (1 here; the run's monkey asks the
    // response collection for the trial's mode).
    virtual qint64 defaultLatency();

private:
    LatencyDistribution m_distribution;
    qint32 m_percentCorrect = 50;
};

} // namespace arvella
