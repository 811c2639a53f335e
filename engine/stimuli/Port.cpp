/*
 * Sends a number to a parallel port, a serial port or the eye tracker when a frame shows, and
 * another number at erase. The attributes and properties fill m_port, m_subport and the erase
 * value; prepare turns the current item's text into m_signal and readies the data lines. What
 * remains for start is to wait for the frame onset and pass m_signal to send, while erase passes
 * the erase value without waiting. Both rely on send to choose the device from m_port.kind, so a
 * new kind of port needs a case there.
 */
#include "engine/stimuli/Port.h"

#include "engine/attributes/ItemLists.h"
#include "engine/attributes/KeywordAttributes.h"
#include "engine/devices/InputDevice.h"
#include "engine/devices/ParallelPort.h"
#include "engine/devices/SerialDevice.h"
#include "engine/display/GraphicsBase.h"
#include "engine/eyetracking/EyeTrackerServices.h"
#include "engine/host/RunContext.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/AttributeCommand.h"
#include "engine/model/Property.h"
#include "engine/script/Script.h"
#include "platform/core/PerformanceCounter.h"

#include <climits>
#include <exception>

namespace arvella {

namespace {


// The longest a port waits for its frame to show: a few refreshes of the slowest display.
constexpr qint64 LongestOnsetWaitMs = 100;

// Started as its frame is presented, a port sends when the frame shows: a busy wait for the
// onset the display expects, when that is still to come.
void waitForFrameOnset()
{
    // With no display the onset is -1, which is never later than the clock, so the value goes out
    // at once.
    const GraphicsBase* display = GraphicsBase::current();
    const qint64 onset = display != nullptr ? display->latestFrameOnset() : -1;
    platform::IClock& clock = platform::clock();
    const qint64 now = clock.counts();
    // An onset further off than the limit is not waited for at all, rather than waited for in
    // part. Multiplying before dividing keeps the precision: at 3,579,545 counts a second the
    // limit is 357,954 counts, where dividing first would give 357,900.
    if (onset > now && onset - now <= LongestOnsetWaitMs * clock.frequency() / 1000)
        clock.spinUntil(onset);
}

// Null when there is no run context, so callers test the result before using it.
ParallelPort* parallelPort()
{
    const RunContext* context = RunContext::current();
    return context != nullptr ? context->parallelPort() : nullptr;
}

} // namespace

// Until attributes say otherwise, the port is the data register of parallel port 1 and items are
// read as binary digits. m_subport has no initial value in the class, so it has to be set here.
Port::Port(const QString& name) : Stimulus(name, QString(), element::port), m_subport(SubportData)
{
    m_port.kind = InputDeviceLpt;
    m_port.portNumber = 1;
    setItemFormat(StimulusItemList::BitStrings);
}

Port::~Port() = default;

// ---- PropertyBag -------------------------------------------------------------------------------

void Port::registerProperties()
{
    // Each code added here needs its case in both getProperty and setProperty, which otherwise
    // pass it to Stimulus.
    Stimulus::registerProperties();
    addProperty(prop::erasesignal, false, -1, -1);
    addProperty(prop::portnumber, false, -1, -1);
}

bool Port::getProperty(Property& property, ExpressionValue& value)
{
    switch (property.code()) {
    case prop::erasesignal:
        value.setInt(m_eraseValue);
        return true;
    case prop::portnumber:
        value.setInt(m_port.portNumber);
        return true;
    default:
        return Stimulus::getProperty(property, value);
    }
}

bool Port::setProperty(Property& property, const ExpressionValue& value)
{
    switch (property.code()) {
    case prop::erasesignal:
        // Not held to a byte here, since send does the narrowing: 300 goes out as 44 on a serial
        // or parallel port and as 300 to the eye tracker.
        m_eraseValue = qint32(value.toInteger());
        return true;
    case prop::portnumber:
        m_port.portNumber = qint32(value.toInteger());
        return true;
    default:
        return Stimulus::setProperty(property, value);
    }
}

// ---- Element -----------------------------------------------------------------------------------

bool Port::setAttribute(AttributeCommand& command)
{
    const AttributeCode code = command.code;
    if (code != attr::erase && code != attr::mask && code != attr::port && code != attr::subport)
        return Stimulus::setAttribute(command);
    // The first callback stores the parsed value and the second leads back to Stimulus. The first
    // captures code by reference, so it must run before this method returns.
    return attributes().applyThen(
        *this, command,
        [&](PlainAttributeValue& parsed) {
            switch (code) {
            case attr::erase:
                setEraseMode(parsed.eraseFlag);
                m_eraseValue = parsed.eraseValue;
                break;
            case attr::mask:
                m_mask = parsed.text;
                break;
            case attr::port:
                m_port = parsed.port;
                // A serial port comes from the run manager, which keeps one object per port name.
                if (m_port.kind == InputDeviceCom) {
                    // With no run context yet, the device is left as parsed and send looks it up
                    // at the first write.
                    if (const RunContext* context = RunContext::current())
                        m_port.serialDevice = context->serialDevice(m_port);
                }
                // This kind always writes the data register, whatever m_subport holds; setting it
                // keeps subport() in agreement with that.
                if (m_port.kind == InputDeviceLptData)
                    m_subport = SubportData;
                break;
            case attr::subport:
                m_subport = parsed.scalar.integer;
                break;
            default:
                break;
            }
            return true;
        },
        [this](AttributeCommand& passed) { return Stimulus::setAttribute(passed); });
}

// ---- Stimulus ----------------------------------------------------------------------------------

bool Port::prepare()
{
    if (isPrepared() || isSkipped())
        return true;
    if (!Stimulus::prepare())
        return false;
    QString text;
    // Item numbers count from 1, the item list from 0.
    expandedItem(currentItemNumber() - 1, text);
    int base = 0;
    // The same text gives different signals by format: "10" is 2 as a bit string and 10 as a
    // decimal.
    switch (itemFormat()) {
    case StimulusItemList::BitStrings:
        base = 2;
        break;
    case StimulusItemList::Decimal:
        base = 10;
        break;
    default:
        return false;
    }
    // Serial and parallel ports send one byte; the eye tracker takes the whole number. A value
    // past the limit is reported and kept: its low byte is sent.
    const int limit = sendsBytes(m_port.kind) ? MaximumPortByte : INT_MAX;
    // For example, the bit string "100000001" is 257, which is over 255, so a byte port sends 1.
    m_signal = parseIntegerInBase(text.trimmed(), base, limit);
    const bool dataLines =
        m_port.kind == InputDeviceLptData || (m_port.kind == InputDeviceLpt && m_subport == SubportData);
    // Done at prepare so that start has only the write left to do at the onset. A missing parallel
    // port does not fail here; it shows as false from send.
    if (dataLines) {
        if (ParallelPort* lpt = parallelPort())
            lpt->disableDataInput(m_port.portNumber);
    }
    return true;
}

bool Port::start()
{
    if (isSkipped())
        return true;
    // The wait must come directly before the write, as it is what ties the signal to the visible
    // frame.
    waitForFrameOnset();
    return send(m_signal);
}

bool Port::erase()
{
    if (eraseMode() == EraseNone || isSkipped())
        return true;
    return send(m_eraseValue);
}

bool Port::send(qint32 value)
{
    // Keeps the low eight bits, so -1 becomes 255. The eye tracker case uses the full value
    // instead.
    const quint8 byte = quint8(value & 0xFF);
    switch (m_port.kind) {
    case InputDeviceCom: {
        SerialDevice* device = m_port.serialDevice;
        // Covers a port whose attribute was read outside a run. The device found is kept in
        // m_port, so later sends skip the lookup; the port only borrows it and does not delete it.
        if (device == nullptr) {
            if (const RunContext* context = RunContext::current())
                device = m_port.serialDevice = context->serialDevice(m_port);
        }
        return device != nullptr && device->write(byte);
    }
    case InputDeviceEyeTracker: {
        const Script* script = Script::current();
        // The cast gives null when the script's tracker does not offer EyeTrackerServices, and the
        // send then fails.
        auto* tracker = script != nullptr ? dynamic_cast<EyeTrackerServices*>(script->eyeTracker()) : nullptr;
        return tracker != nullptr && tracker->setMarker(value);
    }
    case InputDeviceLpt: {
        ParallelPort* lpt = parallelPort();
        switch (m_subport) {
        case SubportData:
            return lpt != nullptr && lpt->writeData(m_port.portNumber, byte);
        case SubportControl:
            return lpt != nullptr && lpt->writeControl(m_port.portNumber, byte);
        // Any other register, status among them, is not written, and that counts as success.
        default:
            return true;
        }
    }
    case InputDeviceLptData: {
        ParallelPort* lpt = parallelPort();
        return lpt != nullptr && lpt->writeData(m_port.portNumber, byte);
    }
    // Kinds that cannot take a signal are passed over without failing the trial.
    default:
        return true;
    }
}

} // namespace arvella
