// Matching collected responses against a value set, and enumerating its members for simulated
// responses.

#include "engine/display/GraphicsBase.h"
#include "engine/expressions/RandomGenerator.h"
#include "engine/eyetracking/GazeAreas.h"
#include "engine/flow/Trial.h"
#include "engine/language/KeywordTables.h"
#include "engine/responses/ResponseValues.h"
#include "engine/script/Script.h"
#include "engine/stimuli/Stimulus.h"

#include <algorithm>

namespace arvella {

namespace {

// Shared by valueRange and anyValueAt, so the range reported for a set that accepts any response
// and the wrap of a drawn index stay equal.
constexpr qint32 JoystickRange = 65;
constexpr qint32 InstructButtonCode = 5003;
constexpr qint32 SurveyItemCode = 5005;
// The quotation marks are part of the answer text itself.
const QString MonkeyText = QStringLiteral("\"monkey\"");

// Devices whose response is a single code looked up in the press and release flags.
// ResponseValues::matches lists the same five devices in its own switch, so a new key device has
// to be added in both places.
bool isKeyDevice(int device)
{
    switch (device) {
    case InputDeviceCom:
    case InputDeviceKeyboard:
    case InputDeviceLpt:
    case InputDeviceLptData:
    case InputDeviceXid:
        return true;
    default:
        return false;
    }
}

bool isSpokenDevice(int device)
{
    return device == InputDeviceSpeech || device == InputDeviceVoice;
}

// Survey pages and the TCP/IP listener are left out on purpose of this group: their text is
// compared with listed texts only, never with the items of a stimulus.
bool isTextAnswerDevice(int device)
{
    return device == InputDeviceOpenEnded || isSpokenDevice(device);
}

// Texts compare ignoring letter case; spoken answers compare normalised listed texts.
bool sameText(const QString& listed, const QString& response, bool normalize)
{
    // Only the listed side is normalised, so a spoken response must arrive in normalised form. A
    // listed " Red  Car" then equals "red car", but a response that still has two spaces inside
    // does not match.
    return (normalize ? normalizeResponseText(listed) : listed).compare(response, Qt::CaseInsensitive) == 0;
}

// Any item of the stimulus will do, which is the test for a valid answer; currentItemIs is the
// stricter one for a correct answer. With the items red and blue and blue current, "red" is valid
// but not correct.
bool stimulusHasItem(Element* element, const QString& response, bool normalize)
{
    const Stimulus* stimulus = Stimulus::fromElement(element);
    if (!stimulus)
        return false;
    const int count = stimulus->itemCount();
    for (int i = 0; i < count; ++i) {
        QString item;
        if (stimulus->item(i, item) && sameText(item, response, normalize))
            return true;
    }
    return false;
}

bool currentItemIs(Element* element, const QString& response, bool normalize)
{
    const Stimulus* stimulus = Stimulus::fromElement(element);
    QString item;
    return stimulus && stimulus->currentItemText(item) && sameText(item, response, normalize);
}

// The centre of a stimulus's rectangle.
void centerOf(Element* element, qint32& x, qint32& y)
{
    // The element must be a stimulus, since the result is not tested here. pointAt gets its
    // elements from visibleStimuli or from the filtered list in valueAt, and both have made that
    // check. Odd sizes round down: a left edge of 10 and a width of 5 give 12.
    const PixelRect rect = Stimulus::fromElement(element)->rect();
    x = rect.left + rect.width / 2;
    y = rect.top + rect.height / 2;
}

// A pointing response at the stimulus's centre: a gaze sample for the eye tracker, else a left
// button press.
InputEventRecord pointAt(Element* stimulus, int device)
{
    qint32 x = 0;
    qint32 y = 0;
    centerOf(stimulus, x, y);
    return device == InputDeviceEyeTracker ? makeGazeSample(x, y) : makeMouseEvent(x, y, MouseLeftDown);
}

qint32 randomCoordinate(RandomGenerator& generator, qint32 extent)
{
    // Without a display the callers pass 0, and leaving early keeps the upper bound below from
    // becoming -1.
    if (extent <= 0)
        return 0;
    // randomIndex may answer extent itself, one past the last pixel.
    return qint32(std::min<qint64>(randomIndex(generator, extent), extent - 1));
}

qint32 setFlagCount(const bool* flags, int count)
{
    qint32 n = 0;
    for (int i = 0; i < count; ++i)
        n += flags[i] ? 1 : 0;
    return n;
}

} // namespace

QString normalizeResponseText(const QString& text)
{
    QString result = text.trimmed().toLower();
    // One pass only halves a run of spaces, so it repeats until no pair is left: four spaces
    // become two, then one. Only spaces are collapsed; a tab inside the text stays.
    while (result.contains(QLatin1String("  ")))
        result.replace(QLatin1String("  "), QLatin1String(" "));
    return result;
}

// ---- Helpers -----------------------------------------------------------------------------------

QList<Element*> ResponseValues::visibleStimuli(Trial* trial)
{
    QList<Element*> visible;
    if (!trial)
        return visible;
    QList<Element*> gathered;
    trial->gatherStimuli(gathered, Trial::GatherFrames);
    for (Element* element : gathered) {
        const Stimulus* stimulus = Stimulus::fromElement(element);
        // An element gathered from several frames counts once, at its first position. One without
        // an area has no place to point at. valueRange and anyValueAt both use this list, so a
        // range and the index drawn from it refer to the same stimuli.
        if (stimulus && stimulus->isVisual() && stimulus->hasArea() && !visible.contains(element))
            visible.append(element);
    }
    return visible;
}

qint32 ResponseValues::numberOfPoints(Trial* trial)
{
    return trial ? trial->numberOfPoints() : 0;
}

qint32 ResponseValues::listedKeyCount() const
{
    // A code listed for both press and release counts twice, as keyCodeAt also enumerates it
    // twice.
    return setFlagCount(m_press.data(), int(m_press.size())) + setFlagCount(m_release.data(), int(m_release.size()));
}

bool ResponseValues::keyCodeAt(qint32 index, qint32& code) const
{
    // The counter advances only on listed flags, because the && skips the increment for the
    // others. With presses 10 and 20 and release 10 listed, index 0 gives 10, index 1 gives -10
    // and index 2 gives 20. The order must agree with listedKeyCount, so that each index below the
    // count finds a code.
    qint32 seen = 0;
    for (int c = 0; c <= KeyCodeLimit; ++c) {
        if (m_press[c] && seen++ == index) {
            code = c;
            return true;
        }
        if (m_release[c] && seen++ == index) {
            code = -c;
            return true;
        }
    }
    return false;
}

bool ResponseValues::hitsListedStimulus(const ResponseEvent& event) const
{
    // These are the values of a cleared ResponseEvent, meaning that nobody responded. It has to be
    // tested before the press check, which would reject it.
    if (event.eventIndex == MouseEventNone && event.x == 0 && event.y == 0 && acceptsNoResponse())
        return true;
    if (!isMousePressEvent(event.eventIndex))
        return false;
    for (Element* element : m_stimuli) {
        const Stimulus* stimulus = Stimulus::fromElement(element);
        if (stimulus && stimulus->contains(event.x, event.y))
            return true;
    }
    return false;
}

// ---- Matching ----------------------------------------------------------------------------------

bool ResponseValues::matches(Trial* trial, const ResponseEvent& event, int device) const
{
    Q_UNUSED(trial);
    if (acceptsAnyResponse())
        return true;
    switch (device) {
    case InputDeviceEyeTracker: {
        // A validity above 1 in both eyes counts as no gaze, so the default of GazeValidityNone
        // for each eye passes. One eye at 0 or 1 is enough to send the gaze point to the area
        // test.
        if (acceptsNoResponse() && event.leftValidity > 1 && event.rightValidity > 1)
            return true;
        const Script* script = Script::current();
        auto* areas = script ? dynamic_cast<GazeAreas*>(script->eyeTracker()) : nullptr;
        // Without a running script, or with a tracker that offers no GazeAreas, nothing can be hit
        // and the response does not match.
        return areas && areas->testAreasOfInterest(m_stimuli, event.gazeX, event.gazeY);
    }
    // These devices have nothing to choose between, so any response from them matches.
    case InputDeviceInstruct:
    case InputDeviceSurveyItem:
    case InputDeviceVoiceKey:
    case InputDeviceVoiceRecord:
        return true;
    case InputDeviceJoystick:
        if (event.code == 0 && acceptsNoResponse())
            return true;
        return isJoystickControlListed(event.code);
    // Scale answers depend on the kind of set, so both subclasses judge them before they call this
    // method.
    case InputDeviceLikert:
        return false;
    case InputDeviceMouse:
    case InputDeviceMouseKey:
        switch (valueKind()) {
        case ResponseValueNone:
        case ResponseValueCodes:
            // For mouse devices the absence of a response shows in the event index, not in the
            // code.
            if (event.eventIndex == MouseEventNone)
                return acceptsNoResponse();
            return isMouseEventListed(event.eventIndex);
        case ResponseValueStimuli:
            return hitsListedStimulus(event);
        default:
            return false;
        }
    case InputDeviceMouseOver:
    case InputDeviceTouchScreen:
        return hitsListedStimulus(event);
    case InputDeviceOpenEnded:
    case InputDeviceSurveyPage:
    case InputDeviceTcpIpListener:
    case InputDeviceSpeech:
    case InputDeviceVoice: {
        // Empty text means no response. Testing it before the value kind lets a set without listed
        // texts still accept the absence of an answer.
        if (event.text.isEmpty())
            return acceptsNoResponse();
        if (valueKind() != ResponseValueTexts)
            return false;
        const bool normalize = isSpokenDevice(device);
        for (const QString& listed : m_texts) {
            if (sameText(listed, event.text, normalize))
                return true;
        }
        return false;
    }
    case InputDeviceCom:
    case InputDeviceKeyboard:
    case InputDeviceLpt:
    case InputDeviceLptData:
    case InputDeviceXid:
        // Code 0 stands for no key at all. A release arrives negated, so -65 is looked up as the
        // release of code 65.
        if (event.code == 0 && acceptsNoResponse())
            return true;
        if (event.code < 0)
            return isReleaseListed(-event.code);
        return isPressListed(event.code);
    default:
        return false;
    }
}

bool ValidResponseValues::isAcceptedMouseEvent(const ResponseEvent& event) const
{
    return isMousePressEvent(event.eventIndex);
}

bool ValidResponseValues::isPlausible(Trial* trial, const ResponseEvent& event, int device) const
{
    // Negative codes fail, so a valid set that accepts any response still ignores key releases.
    if (isKeyDevice(device))
        return event.code >= 0 && event.code <= KeyCodeLimit;
    switch (device) {
    case InputDeviceJoystick:
        return event.code >= 0 && event.code < JoystickControlCount;
    case InputDeviceLikert:
        // Answer 0, the unanswered scale, passes as well: on a scale of 7 points 0 to 7 are
        // plausible and 8 is not.
        return event.code >= 0 && event.code <= numberOfPoints(trial);
    case InputDeviceMouse:
    case InputDeviceMouseKey:
        // With a stimulus list only presses count, as they need a place to hit. Otherwise each
        // known mouse event passes, including moves.
        if (valueKind() != ResponseValueStimuli)
            return event.eventIndex >= 0 && event.eventIndex < MouseEventCount;
        return isAcceptedMouseEvent(event);
    case InputDeviceMouseOver:
    case InputDeviceTouchScreen:
        return isAcceptedMouseEvent(event);
    case InputDeviceVoiceKey:
    case InputDeviceVoiceRecord:
        return event.code == 1;
    default:
        return true;
    }
}

bool ValidResponseValues::matches(Trial* trial, const ResponseEvent& event, int device) const
{
    // Accepting anything still requires a value the device can produce. The fallback is not
    // consulted in this case.
    if (acceptsAnyResponse())
        return isPlausible(trial, event, device);
    // The fallback can only add responses: a match there settles it, and a miss leaves the
    // decision to this set's own values.
    if (m_fallback && m_fallback->matches(trial, event, device))
        return true;
    if (device == InputDeviceLikert) {
        if (event.code < 0 || event.code > numberOfPoints(trial))
            return false;
        // Answers are stored as press flags; 0 is the unanswered scale.
        return isPressListed(event.code) || (event.code == 0 && acceptsNoResponse());
    }
    // Empty text is passed over here and reaches the base method, which knows whether no response
    // is accepted.
    if (isTextAnswerDevice(device) && !event.text.isEmpty()) {
        switch (valueKind()) {
        case ResponseValueStimuli:
            for (Element* stimulus : stimuli()) {
                if (stimulusHasItem(stimulus, event.text, isSpokenDevice(device)))
                    return true;
            }
            return false;
        case ResponseValueTexts:
            return ResponseValues::matches(trial, event, device);
        default:
            return false;
        }
    }
    return ResponseValues::matches(trial, event, device);
}

bool CorrectResponseValues::matches(Trial* trial, const ResponseEvent& event, int device) const
{
    // Unlike the valid set, this one does not check the value against the device's range.
    if (acceptsAnyResponse())
        return true;
    if (device == InputDeviceLikert) {
        if (event.code == 0 && acceptsNoResponse())
            return true;
        return isPressListed(event.code);
    }
    // Only the item a stimulus currently shows is correct. Its other items are not, even when the
    // valid set accepts them.
    if (isTextAnswerDevice(device) && valueKind() == ResponseValueStimuli && !event.text.isEmpty()) {
        for (Element* stimulus : stimuli()) {
            if (currentItemIs(stimulus, event.text, isSpokenDevice(device)))
                return true;
        }
        return false;
    }
    return ResponseValues::matches(trial, event, device);
}

// ---- Counting ----------------------------------------------------------------------------------

qint32 ResponseValues::valueRange(Trial* trial, int device) const
{
    // Key codes and port bytes run 1-255: a range of 256 would reach code 256, which no key has.
    if (isKeyDevice(device))
        return KeyCodeLimit;
    switch (device) {
    case InputDeviceJoystick:
        return JoystickRange;
    case InputDeviceLikert:
        return numberOfPoints(trial);
    case InputDeviceMouse:
        return valueKind() == ResponseValueStimuli ? qint32(visibleStimuli(trial).size()) : MouseEventCount;
    case InputDeviceMouseKey:
        return MouseEventCount;
    case InputDeviceEyeTracker:
    case InputDeviceMouseOver:
    case InputDeviceTouchScreen:
        return qint32(visibleStimuli(trial).size());
    case InputDeviceOpenEnded:
    case InputDeviceSpeech:
    case InputDeviceSurveyPage:
    case InputDeviceTcpIpListener:
    case InputDeviceVoice:
        // Free text has no countable range. As -1 is not 0, ValidResponseValues::count returns it
        // as its own count and does not turn to the fallback.
        return -1;
    case InputDeviceSurveyItem:
        return 2;
    case InputDeviceVoiceKey:
    case InputDeviceVoiceRecord:
        return 1;
    default:
        return 0;
    }
}

qint32 ResponseValues::count(Trial* trial, int device) const
{
    if (acceptsAnyResponse())
        return valueRange(trial, device);
    if (isKeyDevice(device))
        return listedKeyCount();
    switch (device) {
    case InputDeviceInstruct:
    case InputDeviceSurveyItem:
    case InputDeviceVoiceKey:
    case InputDeviceVoiceRecord:
        return 1;
    case InputDeviceJoystick:
        return setFlagCount(m_joystick.data(), int(m_joystick.size()));
    case InputDeviceMouse:
    case InputDeviceMouseKey:
        if (valueKind() == ResponseValueCodes)
            return setFlagCount(m_mouse.data(), int(m_mouse.size()));
        return valueKind() == ResponseValueStimuli ? qint32(m_stimuli.size()) : 0;
    case InputDeviceEyeTracker:
    case InputDeviceMouseOver:
    case InputDeviceTouchScreen:
        return qint32(m_stimuli.size());
    case InputDeviceSurveyPage:
    case InputDeviceTcpIpListener:
        return qint32(m_texts.size());
    // Scales, open-ended answers and speech give 0 here; the subclasses count those themselves.
    default:
        return 0;
    }
}

qint32 ValidResponseValues::ownCount(Trial* trial, int device) const
{
    if (device == InputDeviceLikert)
        return numberOfPoints(trial);
    if (isTextAnswerDevice(device)) {
        if (valueKind() == ResponseValueStimuli) {
            const Stimulus* first = stimuli().isEmpty() ? nullptr : Stimulus::fromElement(stimuli().first());
            return first ? first->itemCount() : 0;
        }
        return valueKind() == ResponseValueTexts ? qint32(texts().size()) : 0;
    }
    if (device == InputDeviceTcpIpListener)
        return qint32(texts().size());
    return ResponseValues::count(trial, device);
}

qint32 ValidResponseValues::count(Trial* trial, int device) const
{
    const qint32 own = ownCount(trial, device);
    // The fallback's count is not added to the own one; it is used only when this set has nothing
    // of its own to offer.
    if (own != 0 || !m_fallback)
        return own;
    // A set defined to accept no response is empty on purpose, and the fallback must not fill it
    // with answers. valueAt makes the same test, so count and enumeration agree.
    if (isDefined() && acceptsNoResponse())
        return 0;
    if (acceptsAnyResponse())
        return m_fallback->valueRange(trial, device);
    return m_fallback->count(trial, device);
}

qint32 CorrectResponseValues::count(Trial* trial, int device) const
{
    if (acceptsAnyResponse())
        return valueRange(trial, device);
    if (device == InputDeviceLikert) {
        qint32 n = 0;
        // Answers are stored as press flags, so the loop must not run past the last flag. On a
        // scale of 7 points with 2, 5 and 9 listed the count is 2. valueAt walks the same bounds
        // in the same order.
        const qint32 points = std::min(numberOfPoints(trial), KeyCodeLimit);
        for (qint32 answer = 1; answer <= points; ++answer)
            n += isPressListed(answer) ? 1 : 0;
        return n;
    }
    if (isTextAnswerDevice(device)) {
        // Each stimulus contributes one answer, its current item, so the number of items does not
        // matter.
        if (valueKind() == ResponseValueStimuli)
            return qint32(stimuli().size());
        return valueKind() == ResponseValueTexts ? qint32(texts().size()) : 0;
    }
    return ResponseValues::count(trial, device);
}

// ---- Enumerating -------------------------------------------------------------------------------

bool ResponseValues::anyValueAt(qint32 index, Trial* trial, int device, InputEventRecord& event,
                                QString& text) const
{
    // A negative index would stay negative through the remainders below and give codes or list
    // positions that do not exist.
    if (index < 0)
        index = 0;
    switch (device) {
    case InputDeviceInstruct:
        event = makeInstructEvent(InstructButtonCode);
        return true;
    case InputDeviceLikert:
        // Scale answers start at 1, so index 0 is the first point. Widening before the addition
        // keeps the largest index from overflowing.
        event = makeLikertEvent(qint64(index) + 1);
        return true;
    case InputDeviceMouse:
    case InputDeviceMouseKey:
        if (valueKind() != ResponseValueStimuli) {
            qint32 code = index % MouseEventCount;
            // A move or a wheel turn is no answer: a double-click stands in for them.
            if (code == MouseMoved || code == MouseWheelTurned)
                code = MouseLeftDoubleClick;
            event = makeMouseEvent(0, 0, code);
            return true;
        }
        [[fallthrough]];
    case InputDeviceEyeTracker:
    case InputDeviceMouseOver:
    case InputDeviceTouchScreen: {
        const QList<Element*> visible = visibleStimuli(trial);
        // Besides reporting failure, this keeps the remainder below from dividing by zero.
        if (visible.isEmpty())
            return false;
        event = pointAt(visible.at(index % visible.size()), device);
        return true;
    }
    case InputDeviceOpenEnded:
    case InputDeviceSpeech:
    case InputDeviceSurveyPage:
    case InputDeviceTcpIpListener:
    case InputDeviceVoice:
        // The answer travels in the text argument, and the event is blanked so that no earlier
        // content remains in it.
        event = InputEventRecord();
        text = MonkeyText;
        return true;
    case InputDeviceSurveyItem:
        event = makeSurveyEvent(SurveyItemCode);
        return true;
    case InputDeviceVoiceKey:
    case InputDeviceVoiceRecord:
        event = makeVoiceEvent();
        event.wParam = 1;
        return true;
    case InputDeviceJoystick:
        event = makeCodeEvent(index % JoystickRange + 1);
        return true;
    default:
        // Keys and port bytes 1-255, whatever index the caller drew.
        event = makeCodeEvent(index % KeyCodeLimit + 1);
        return true;
    }
}

bool ResponseValues::valueAt(qint32 index, Trial* trial, int device, InputEventRecord& event, QString& text,
                             RandomGenerator& generator) const
{
    if (acceptsAnyResponse())
        return anyValueAt(index, trial, device, event, text);
    // The qualified call asks for the values listed in this set alone, not for a count that a
    // subclass takes from its fallback. The index has no upper check here; the branches below deal
    // with one that is too large.
    if (index < 0 || ResponseValues::count(trial, device) == 0)
        return false;
    if (isKeyDevice(device)) {
        qint32 code = 0;
        if (!keyCodeAt(index, code))
            return false;
        event = makeCodeEvent(code);
        return true;
    }
    switch (device) {
    case InputDeviceInstruct:
        event = makeInstructEvent(InstructButtonCode);
        return true;
    case InputDeviceSurveyItem:
        event = makeSurveyEvent(SurveyItemCode);
        return true;
    case InputDeviceJoystick:
        for (qint32 code = 0, seen = 0; code < JoystickControlCount; ++code) {
            // As in keyCodeAt, only listed controls advance the counter: with 2 and 5 listed,
            // index 1 gives 5.
            if (m_joystick[code] && seen++ == index) {
                event = makeCodeEvent(code);
                return true;
            }
        }
        return false;
    case InputDeviceMouse:
    case InputDeviceMouseKey:
        if (valueKind() == ResponseValueCodes) {
            for (qint32 code = 0, seen = 0; code < MouseEventCount; ++code) {
                if (m_mouse[code] && seen++ == index) {
                    const GraphicsBase* display = GraphicsBase::current();
                    // The position is free because a listed mouse event matches by its index
                    // alone. x is drawn before y; swapping them would change the outcome of a run
                    // with the same generator state.
                    const qint32 x = randomCoordinate(generator, display ? display->windowWidth() : 0);
                    const qint32 y = randomCoordinate(generator, display ? display->windowHeight() : 0);
                    event = makeMouseEvent(x, y, code);
                    return true;
                }
            }
            return false;
        }
        // Only stimulus lists get this far: for the remaining value kinds the count tested above
        // is 0.
        [[fallthrough]];
    case InputDeviceEyeTracker:
    case InputDeviceMouseOver:
    case InputDeviceTouchScreen: {
        QList<Element*> shown;
        for (Element* element : m_stimuli) {
            const Stimulus* stimulus = Stimulus::fromElement(element);
            // Stimuli without an area are dropped here although count includes them, which is why
            // the index wraps. With three listed and one dropped, index 2 gives the first of the
            // remaining two. Being on screen is not required, unlike in visibleStimuli.
            if (stimulus && stimulus->hasArea())
                shown.append(element);
        }
        if (shown.isEmpty())
            return false;
        event = pointAt(shown.at(index % shown.size()), device);
        return true;
    }
    case InputDeviceSurveyPage:
    case InputDeviceTcpIpListener:
        if (index >= m_texts.size())
            return false;
        event = InputEventRecord();
        text = m_texts.at(index);
        return true;
    case InputDeviceVoiceKey:
    case InputDeviceVoiceRecord:
        event = makeVoiceEvent();
        return true;
    default:
        return false;
    }
}

bool ValidResponseValues::valueAt(qint32 index, Trial* trial, int device, InputEventRecord& event, QString& text,
                                  RandomGenerator& generator) const
{
    if (acceptsAnyResponse())
        return anyValueAt(index, trial, device, event, text);
    if (index < 0)
        return false;
    // The tests follow the order used in count, so an index drawn from a fallback's count is also
    // resolved by that fallback. The generator is passed on for the mouse positions.
    if (ownCount(trial, device) == 0) {
        if (!m_fallback || (isDefined() && acceptsNoResponse()))
            return false;
        return m_fallback->valueAt(index, trial, device, event, text, generator);
    }
    if (device == InputDeviceLikert) {
        // All points of the scale are enumerated whether listed or not, in line with ownCount: 7
        // points map indices 0 to 6 to answers 1 to 7.
        event = makeLikertEvent(qint64(index) + 1);
        return true;
    }
    if (isTextAnswerDevice(device) || device == InputDeviceTcpIpListener) {
        event = InputEventRecord();
        if (device != InputDeviceTcpIpListener && valueKind() == ResponseValueStimuli) {
            // The items of all stimuli form one sequence. With 3 items in the first stimulus and 2
            // in the second, index 4 passes the first and takes item 1 of the second.
            qint32 seen = 0;
            for (Element* element : stimuli()) {
                const Stimulus* stimulus = Stimulus::fromElement(element);
                const int items = stimulus ? stimulus->itemCount() : 0;
                if (index < seen + items) {
                    QString item;
                    // The stimulus is not null here: a null one has 0 items, and the index is
                    // never below the number already passed.
                    stimulus->item(index - seen, item);
                    text = normalizeResponseText(item);
                    return true;
                }
                seen += items;
            }
            return false;
        }
        if (index >= texts().size())
            return false;
        text = texts().at(index);
        return true;
    }
    return ResponseValues::valueAt(index, trial, device, event, text, generator);
}

bool CorrectResponseValues::valueAt(qint32 index, Trial* trial, int device, InputEventRecord& event,
                                    QString& text, RandomGenerator& generator) const
{
    if (acceptsAnyResponse())
        return anyValueAt(index, trial, device, event, text);
    if (index < 0)
        return false;
    if (device == InputDeviceLikert) {
        const qint32 points = std::min(numberOfPoints(trial), KeyCodeLimit);
        // The counter runs over listed answers only: with 2 and 5 listed, index 0 gives 2 and
        // index 1 gives 5. An index past the last one fails.
        for (qint32 answer = 1, seen = 0; answer <= points; ++answer) {
            if (isPressListed(answer) && seen++ == index) {
                event = makeLikertEvent(answer);
                return true;
            }
        }
        return false;
    }
    if (isTextAnswerDevice(device) || device == InputDeviceTcpIpListener) {
        event = InputEventRecord();
        if (device != InputDeviceTcpIpListener && valueKind() == ResponseValueStimuli) {
            // The index selects a stimulus, not an item, as each has one correct answer at a time.
            // A stimulus without a current item gives no answer.
            if (index >= stimuli().size())
                return false;
            const Stimulus* stimulus = Stimulus::fromElement(stimuli().at(index));
            QString item;
            if (!stimulus || !stimulus->currentItemText(item))
                return false;
            text = normalizeResponseText(item);
            return true;
        }
        if (valueKind() != ResponseValueTexts || index >= texts().size())
            return false;
        text = texts().at(index);
        return true;
    }
    return ResponseValues::valueAt(index, trial, device, event, text, generator);
}

// ---- Stimulus at a point -----------------------------------------------------------------------

bool ResponseValues::stimulusAt(Trial* trial, qint32 x, qint32 y, QString& name) const
{
    // "0" is the name for no stimulus. It is set before the search, so callers get it on each path
    // that returns false.
    name = QStringLiteral("0");
    // A stimulus list limits the search: a point outside all listed stimuli is a miss, even when
    // another member of the trial lies there. Where stimuli overlap, the first in list order wins.
    if (!m_stimuli.isEmpty()) {
        for (Element* element : m_stimuli) {
            const Stimulus* stimulus = Stimulus::fromElement(element);
            if (stimulus && stimulus->contains(x, y)) {
                name = element->name();
                return true;
            }
        }
        return false;
    }
    if (!trial)
        return false;
    // With no list the trial's own members are searched, and only visual ones can be hit.
    for (Element* element : trial->members()) {
        const Stimulus* stimulus = Stimulus::fromElement(element);
        if (stimulus && stimulus->isVisual() && stimulus->contains(x, y)) {
            name = element->name();
            return true;
        }
    }
    return false;
}

bool ValidResponseValues::stimulusAt(Trial* trial, qint32 x, qint32 y, QString& name) const
{
    // The fallback is asked only after a miss and sets the name afresh, so a second miss still
    // leaves "0" there.
    if (ResponseValues::stimulusAt(trial, x, y, name))
        return true;
    return m_fallback && m_fallback->stimulusAt(trial, x, y, name);
}

} // namespace arvella
