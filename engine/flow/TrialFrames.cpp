// The frame loops of a trial: its frames presented at display-frame times with the response
// collected in between, and the mouse drawing of a trial with a /draw brush.
//
// Frame time runs from the frame origin, a counter reading taken at a vertical blank; frame n is
// due n x frame interval after it, in whole microseconds. Two loops share the work:
// - the presenter loop presents each frame as soon as it is drawn and starts and stamps its
//   stimuli once the next frame's target has come; frames shown before the response window opens
//   are stamped one interval earlier than that moment, those shown while it is open at that
//   moment (the last one, with no next frame to wait for, with the next frame's target);
// - the fallback loop (a renderer without its presentation library) presents, starts and stamps a
//   frame first and draws the next one while it waits.

#include "engine/flow/Trial.h"

#include "engine/attributes/KeywordAttributes.h"
#include "engine/devices/ResponseCollection.h"
#include "engine/display/GraphicsBase.h"
#include "engine/host/RunContext.h"
#include "engine/responses/Response.h"
#include "engine/script/Script.h"
#include "engine/selection/Frame.h"
#include "engine/stimuli/Shape.h"
#include "engine/stimuli/Stimulus.h"
#include "engine/stimuli/VisualStimulus.h"
#include "platform/core/PerformanceCounter.h"

#include <algorithm>
#include <utility>

namespace arvella {

namespace {

constexpr qint64 MicrosPerSecond = 1'000'000;

// What ends an idle turn of a frame wait at once on a clock that blocks: the frame waits are busy
// loops that handle one message per turn. A simulated clock still moves to its next event.
class NextTurn final : public platform::IIdleWake
{
public:
    bool waitForWake(qint64) override { return true; }
};

// A present of a frame as it comes, without waiting for the vertical blank; false when it failed
// and the renderer could not restore its surface.
bool presentFrame(GraphicsBase& display)
{
    return display.present(false, false) || display.primaryRecreated();
}

} // namespace

// ---- Frame time --------------------------------------------------------------------------------

qint64 Trial::frameTimeMicros() const
{
    const qint64 frequency = platform::performanceFrequency();
    if (frequency <= 0)
        return 0;
    const qint64 counts = platform::performanceCounter() - m_frameOrigin;
    return counts / frequency * MicrosPerSecond + counts % frequency * MicrosPerSecond / frequency;
}

qint64 Trial::elapsedMs() const
{
    return frameTimeMicros() / 1000;
}

qint64 Trial::frameTargetMicros(qint64 index) const
{
    return qint64(double(index) * m_frameInterval * 1000.0);
}

void Trial::pumpOrIdle(qint64 deadline)
{
    platform::IClock& clock = platform::clock();
    RunContext* context = runContext();
    if (context != nullptr && context->pumpMessage())
        return;
    NextTurn turn;
    clock.idleUntil(std::min(deadline, clock.counts() + clock.frequency() / 1000), &turn);
}

qint64 Trial::frameTimeReading(qint64 targetMicros) const
{
    const qint64 frequency = platform::performanceFrequency();
    return m_frameOrigin +
           qint64((__int128(targetMicros) * frequency + MicrosPerSecond - 1) / MicrosPerSecond);
}

void Trial::waitForFrameTime(qint64 targetMicros, bool pumping)
{
    const qint64 deadline = frameTimeReading(targetMicros);
    platform::IClock& clock = platform::clock();
    if (!pumping) {
        clock.spinUntil(deadline);
        return;
    }
    RunContext* context = runContext();
    NextTurn turn;
    while (frameTimeMicros() < targetMicros) {
        if (context != nullptr && context->pumpMessage())
            continue;
        clock.idleUntil(deadline, &turn);
    }
}

// ---- Frames ------------------------------------------------------------------------------------

Frame* Trial::frameAt(qint64 index) const
{
    if (index < 0 || index >= m_frames.size())
        return nullptr;
    return dynamic_cast<Frame*>(m_frames.entry(qint32(index + 1)));
}

void Trial::stampFrame(Frame& frame, qint64 onset)
{
    frame.forEachMember(onset);
}

bool Trial::anyStimulusPlaying()
{
    RunContext* context = runContext();
    if (context != nullptr && context->stopFlags().anyRequested())
        return false;
    for (qint32 number = 1; number <= m_frames.size(); ++number) {
        ARSet* set = m_frames.entry(number);
        if (set == nullptr)
            continue;
        for (Element* member : set->members()) {
            const Stimulus* stimulus = Stimulus::fromElement(member);
            if (stimulus != nullptr && stimulus->playthrough() && stimulus->isPlaying())
                return true;
        }
    }
    return false;
}

// ---- The response window -----------------------------------------------------------------------

void Trial::requestSimulatedResponse(ResponseCollection& collection)
{
    // The presenter loop asks once per frame wait, the fallback loop once per trial. The run's
    // collection passes a request on only while no simulated response is on its way, so that
    // asking never holds up the frames.
    if (responseMode() == ResponseModeNoResponse)
        return;
    collection.scheduleSimulatedResponse();
}

bool Trial::waitForResponse(ResponseCollection& collection)
{
    while (anyStimulusPlaying())
        pumpOrIdle(platform::clock().counts() + platform::clock().frequency() / 1000);
    if (!collection.startListening())
        return false;
    // In the simulated run modes the collection asks for the simulated response itself.
    collection.waitForResponse();
    return true;
}

bool Trial::presentAndRespond()
{
    RunContext* context = runContext();
    return runFrames(context == nullptr || context->usesPresenterLoop());
}

bool Trial::runFrames(bool presenterLoop)
{
    ResponseCollection* collection = responseCollection();
    GraphicsBase* display = GraphicsBase::current();
    if (collection == nullptr || display == nullptr)
        return false;
    const bool result =
        presenterLoop ? runPresenterLoop(*display, *collection) : runFallbackLoop(*display, *collection);
    collection->stopListening();
    return result;
}

// ---- The presenter loop ------------------------------------------------------------------------

bool Trial::waitAndPoll(qint64 targetMicros, qint32 index, bool& responded, ResponseCollection& collection)
{
    const qint32 frameCount = m_frames.size();
    // A brush keeps the frames going until a response was collected.
    const auto framesGoOn = [&] { return index < frameCount || (hasDrawing() && !responded); };
    if (!framesGoOn())
        return false;
    const qint64 deadline = frameTimeReading(targetMicros);
    const bool simulated = isSimulatedRun();
    bool checked = false;
    while (framesGoOn()) {
        if (frameTimeMicros() >= targetMicros)
            return false;
        if (responded) {
            pumpOrIdle(deadline);
            continue;
        }
        if (simulated && !checked) {
            checked = true;
            if (collection.handleTimeout()) {
                responded = true;
                return true;
            }
            requestSimulatedResponse(collection);
        }
        if (collection.pollForResponse()) {
            responded = true;
            if (m_responseInterrupt == ResponseInterruptImmediate)
                return true;
            continue;
        }
        pumpOrIdle(deadline);
    }
    return false;
}

bool Trial::runPresenterLoop(GraphicsBase& display, ResponseCollection& collection)
{
    const qint32 frameCount = m_frames.size();
    const qint64 responseFrame = responseStartFrame(std::max(frameCount - 1, 0));
    const bool brush = hasDrawing();

    // The frame origin: a vertical blank. A drawing trial without frames takes one too, so that
    // its frame times count from its own start.
    if (frameCount > 0 || brush) {
        const qint64 before = trialTimeMs();
        display.waitForVerticalBlank();
        m_frameOrigin = platform::performanceCounter();
        const qint64 after = trialTimeMs();
        m_timingCorrection = qint32(after - before - preTrialCorrection());
    }

    // The frames before the response window opens, each presented at once and stamped when its
    // frame time has come, one interval back. In both phases a frame's other stimuli (sounds,
    // ports, the beep) start as soon as it is presented: each times itself to the frame's onset,
    // which the display knows from then on (GraphicsBase::latestFrameOnset).
    m_framesShown = 0;
    if (responseFrame >= 1) {
        for (qint64 n = 0; n <= responseFrame; ++n) {
            Frame* frame = frameAt(n);
            if (frame != nullptr && !frame->drawMembers(true, true))
                return false;
            if (!presentFrame(display))
                return false;
            if (frame != nullptr && !frame->startNonVisual())
                return false;
            waitForFrameTime(frameTargetMicros(n + 1), true);
            if (frame != nullptr) {
                if (!frame->startVisual())
                    return false;
                stampFrame(*frame, qint64(double(elapsedMs()) - m_frameInterval));
            }
            ++m_framesShown;
        }
    }
    if (frameCount > 0 && m_framesShown >= frameCount)
        waitForFrameTime(frameTargetMicros(m_framesShown + 1), true);

    if (m_framesShown < frameCount || brush) {
        // The frames while the response window is open, polled between them.
        if (!collection.startListening())
            return false;
        bool responded = false;
        while (m_framesShown < frameCount || (brush && !responded)) {
            const qint32 n = m_framesShown;
            Frame* frame = frameAt(n);
            if (frame != nullptr && !frame->drawMembers(true, true))
                return false;
            if (brush && !drawingStep())
                return false;
            if ((frame != nullptr || brush) && !presentFrame(display))
                return false;
            if (frame != nullptr && !frame->startNonVisual())
                return false;
            const qint64 target = frameTargetMicros(n + 1);
            if (waitAndPoll(target, n + 1, responded, collection)) {
                // The response ends the frames before this one is started. It was presented all
                // the same, so it keeps the onset it would have been stamped with at its target,
                // as every frame of the response phase is: no response time, and no -1 either.
                if (frame != nullptr)
                    stampFrame(*frame, target / 1000);
                return true;
            }
            if (frame != nullptr) {
                if (!frame->startVisual())
                    return false;
                // The last frame has no next one to wait for: it is on the screen at the next
                // frame's target all the same, and takes that onset as the others do.
                stampFrame(*frame, std::max(elapsedMs(), target / 1000));
            }
            ++m_framesShown;
        }
        if (responded)
            return true;
    } else if (frameCount > 0) {
        // Every frame was shown: the response window opens at its own time.
        waitForFrameTime(responseStartMs() * 1000, false);
    }

    return waitForResponse(collection);
}

// ---- The fallback loop -------------------------------------------------------------------------

bool Trial::runFallbackLoop(GraphicsBase& display, ResponseCollection& collection)
{
    const qint32 frameCount = m_frames.size();
    const qint64 responseFrame = responseStartFrame(std::max(frameCount - 1, 0));
    const bool brush = hasDrawing();

    const qint64 before = trialTimeMs();
    if (frameCount > 0) {
        Frame* first = frameAt(0);
        if (first != nullptr && !first->drawMembers(true, true))
            return false;
    }
    if (frameCount > 0 || brush) {
        display.waitForVerticalBlank();
        const qint64 after = trialTimeMs();
        m_timingCorrection = qint32(after - preTrialCorrection() - before);
        m_frameOrigin = platform::performanceCounter();
    }

    // The frames before the response window opens: each presented, started and stamped, then the
    // next one drawn while the frame time runs to its target.
    m_framesShown = 0;
    for (qint64 n = 0; m_framesShown < responseFrame; ++n) {
        if (Frame* frame = frameAt(n)) {
            display.present(false, false);
            if (!frame->startVisual() || !frame->startNonVisual())
                return false;
            stampFrame(*frame, elapsedMs());
        }
        if (n + 1 < frameCount) {
            Frame* next = frameAt(n + 1);
            if (next != nullptr && !next->drawMembers(true, true))
                return false;
            waitForFrameTime(frameTargetMicros(n + 1), true);
        }
        ++m_framesShown;
    }

    if (m_framesShown < frameCount || brush) {
        if (!collection.startListening())
            return false;
        bool responded = false;
        bool polled = false;
        const bool simulated = isSimulatedRun();
        while (m_framesShown < frameCount || (brush && !responded)) {
            display.present(false, false);
            if (Frame* current = frameAt(m_framesShown)) {
                if (!current->startVisual() || !current->startNonVisual())
                    return false;
                stampFrame(*current, elapsedMs());
            }
            if (Frame* next = frameAt(m_framesShown + 1); next != nullptr && !next->drawMembers(true, true))
                return false;
            if (brush && !drawingStep())
                return false;
            const qint64 index = qint64(m_framesShown) + 1;
            const qint64 target = frameTargetMicros(index);
            const qint64 deadline = frameTimeReading(target);
            while (index < frameCount || (brush && !responded)) {
                if (frameTimeMicros() >= target)
                    break;
                if (responded) {
                    pumpOrIdle(deadline);
                    continue;
                }
                if (!polled) {
                    if (collection.handleTimeout())
                        return true;
                    if (simulated)
                        requestSimulatedResponse(collection);
                    polled = true;
                }
                if (collection.pollForResponse()) {
                    responded = true;
                    if (m_responseInterrupt == ResponseInterruptImmediate)
                        return true;
                    continue;
                }
                pumpOrIdle(deadline);
            }
            ++m_framesShown;
        }
        if (responded)
            return true;
    } else if (frameCount > 0) {
        waitForFrameTime(responseStartMs() * 1000, false);
    }

    return waitForResponse(collection);
}

// ---- Mouse drawing -----------------------------------------------------------------------------

bool Trial::drawingStep()
{
    if (m_drawLastX == -1 || m_drawLastY == -1)
        return true;
    if (m_drawnPoints.isEmpty()) {
        if (!drawPoint(m_drawLastX, m_drawLastY, false))
            return false;
        m_drawnPoints.append(QPoint(m_drawLastX, m_drawLastY));
        return true;
    }
    // A move along one axis draws as well: a straight stroke is a stroke.
    const QPoint last = m_drawnPoints.last();
    if (last == QPoint(m_drawLastX, m_drawLastY))
        return true;
    if (!drawLine(last.x(), last.y(), m_drawLastX, m_drawLastY, false))
        return false;
    m_drawnPoints.append(QPoint(m_drawLastX, m_drawLastY));
    return true;
}

Shape* Trial::ownBrush()
{
    if (!m_ownBrush) {
        m_ownBrush = makeElement<Shape>(this, QStringLiteral("draw"), int(Element::NamedAfterOwner));
        // A shape of no script definition: its item list and the defaults, then its size.
        m_ownBrush->build();
        m_ownBrush->setDrawSize();
    }
    return m_ownBrush.get();
}

bool Trial::drawPoint(qint32 x, qint32 y, bool erase)
{
    auto* brush = dynamic_cast<VisualStimulus*>(m_drawBrush.stimulus);
    if (brush == nullptr)
        return true;
    brush->setPosition(x, y);
    if (!brush->layout() || !brush->placeOnScreen())
        return false;
    return erase ? brush->erase() : brush->draw();
}

bool Trial::drawLine(qint32 x1, qint32 y1, qint32 x2, qint32 y2, bool erase)
{
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    if (x1 == x2) {
        for (qint32 y = std::min(y1, y2); y <= std::max(y1, y2); ++y) {
            if (!drawPoint(x1, y, erase))
                return false;
        }
        return true;
    }
    if (y1 == y2) {
        for (qint32 x = x1; x <= x2; ++x) {
            if (!drawPoint(x, y1, erase))
                return false;
        }
        return true;
    }
    const qint64 dx = qint64(x2) - x1;
    const qint64 dy = y2 > y1 ? qint64(y2) - y1 : qint64(y1) - y2;
    const qint32 stepY = y2 > y1 ? 1 : -1;
    if (dx >= dy) {
        qint64 decision = 2 * dy - dx;
        qint32 y = y1;
        for (qint32 x = x1; x <= x2; ++x) {
            if (!drawPoint(x, y, erase))
                return false;
            if (decision > 0) {
                y += stepY;
                decision -= 2 * dx;
            }
            decision += 2 * dy;
        }
        return true;
    }
    qint64 decision = 2 * dx - dy;
    qint32 x = x1;
    for (qint32 y = y1;; y += stepY) {
        if (!drawPoint(x, y, erase))
            return false;
        if (y == y2)
            break;
        if (decision > 0) {
            ++x;
            decision -= 2 * dy;
        }
        decision += 2 * dx;
    }
    return true;
}

// ---- The preview trial -------------------------------------------------------------------------

bool Trial::setFirstEvent(Element* stimulus)
{
    if (m_frames.size() < 1) {
        reportTwoIntegerError(QStringLiteral("Illegal reference to event %1: Element has only %2 events."), 1,
                              m_frames.size());
        return false;
    }
    if (m_frames.entry(1) != nullptr) {
        reportIntegerError(QStringLiteral("Redefinition of event %1."), 1);
        return false;
    }
    ARSet* set = m_frames.createSet();
    set->appendMember(stimulus);
    m_frames.placeAt(0, set);
    addMember(stimulus);
    return true;
}

} // namespace arvella
