#include "engine/native/devices/Monkey.h"

#include "engine/host/RunContext.h"
#include "engine/language/KeywordCodes.h"
#include "engine/devices/ResponseCollection.h"
#include "engine/flow/Trial.h"
#include "engine/native/devices/Input.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/window/RunMessage.h"
#include "platform/window/RunQueue.h"

#include <memory>

namespace arvella {

Monkey::Monkey(RunContext& context) : m_context(context) {}

Monkey::~Monkey()
{
    detachFromRun();
}

void Monkey::attachToRun()
{
    m_context.setSimulatedResponder(this);
}

void Monkey::detachFromRun()
{
    waitForResponder();
    if (m_context.simulatedResponder() == this)
        m_context.setSimulatedResponder(nullptr);
}

qint64 Monkey::defaultLatency()
{
    Input* input = Input::current();
    return input != nullptr ? input->simulatedLatency() : 1;
}

void Monkey::waitForResponder()
{
    if (m_responder) {
        // The responder either posts before it sees the signal or never posts.
        m_stop.set();
        m_responder.reset();
        m_stop.reset();
    }
    m_pending = false;
    m_ended = true;
}

void Monkey::joinEnded()
{
    m_responder.reset();
}

void Monkey::pumpUntilResponded()
{
    platform::IClock& clock = platform::clock();
    while (m_responder && !m_ended.load()) {
        if (!m_context.pumpMessage())
            clock.idleUntil(clock.counts() + clock.frequency() / 1000, &platform::runQueue());
    }
    joinEnded();
}

void Monkey::startResponder(const SimulatedResponse& chosen, qint64 latency)
{
    joinEnded();
    auto response = std::make_unique<SimulatedResponse>(chosen);
    // Where it goes: the device's serial port, and the response window it answers.
    if (Input* input = Input::current()) {
        if ((chosen.device == InputDeviceCom || chosen.device == InputDeviceXid) && input->trial() != nullptr
            && input->peers().serialPort)
            response->port = input->peers().serialPort(input->trial()->inputDevice());
        // A text for a TCP listener goes to the listener the trial names.
        if (chosen.device == InputDeviceTcpIpListener && chosen.target == nullptr && input->trial() != nullptr)
            response->target = input->trial()->inputDevice().listener;
    }
    if (ResponseCollection* collection = m_context.responseCollection(); collection != nullptr && chosen.target == nullptr)
        response->windowSerial = collection->responseWindowSerial();
    m_lastResponse = *response;
    m_lastLatency = latency;

    platform::IClock& clock = platform::clock();
    const qint64 deadline = clock.counts() + latency * clock.frequency() / 1000;
    const bool surveyClick = chosen.target != nullptr;
    m_pending = true;
    m_ended = false;
    // Only a response that is not stopped by its deadline is posted (and its flags cleared here);
    // a stopped one is cleared by waitForResponder.
    m_responder = clock.callAt(deadline, m_stop, [this, surveyClick, response = std::shared_ptr<SimulatedResponse>(std::move(response))] {
        platform::RunQueue& queue = platform::runQueue();
        // The survey click carries a copy of its own: each message's payload is freed with it.
        if (surveyClick)
            queue.post(platform::RunMessageId::SimulatedSurveyAnswer, 0, 0, platform::makePayload(SimulatedResponse(*response)));
        queue.post(platform::RunMessageId::SimulatedResponse, 0, 0, platform::makePayload(std::move(*response)));
        m_pending = false;
        m_ended = true;
    });
}

} // namespace arvella
