/*
 * Turns stimulus items into bytes on the output lines of an XID device. setAttribute stores the
 * settings, build looks up and opens the device of the wanted product, prepare works out the byte
 * of the current item, and start and erase write to the lines. The device may be shared with other
 * elements: openDevice raises its use count and the destructor lowers it, so the two must stay
 * paired.
 */
#include "engine/stimuli/XIDStimulus.h"

#include "engine/attributes/ItemLists.h"
#include "engine/attributes/KeywordAttributes.h"
#include "engine/devices/ComPortHandle.h"
#include "engine/devices/XIDDetection.h"
#include "engine/devices/XIDDevice.h"
#include "engine/expressions/ExpressionValue.h"
#include "engine/host/EngineReports.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/AttributeCommand.h"
#include "engine/model/Property.h"

#include <exception>

namespace arvella {

namespace {

const QString Source = reports::sourceName(__FILE__);

const QLatin1String NoDevices{"No XID devices detected. Besure the device is plugged in, turned on (if necessary), "
                              "and the appropriate driver installed."};
const QLatin1String NoMatchingDevice{"No matching XID devices detected for product %1. . Besure the device is "
                                     "plugged in, turned on (if necessary), and the appropriate driver installed."};
const QLatin1String OpenFailed{"Failed to open XID serial device: %1"};
const QLatin1String SetupFailed{"Failed to setup XID device."};
const QLatin1String InvalidSetting{"'%1' is not a valid setting."};

constexpr char StimulusTracker = 'S';
constexpr qint32 NoPulseDuration = -1;

} // namespace

XIDStimulus::XIDStimulus(const QString& name) : Stimulus(name, QString(), element::xid) {}

// The count is kept on the device, apart from the shared_ptr's own. With two elements on one
// device the first to go just leaves 1; the second brings it to 0, and only then is the device
// reset.
XIDStimulus::~XIDStimulus()
{
    if (m_device) {
        m_device->setUseCount(m_device->useCount() - 1);
        if (m_device->useCount() <= 0) {
            m_device->reset();
            m_device->setUseCount(0);
        }
        m_device.reset();
    }
}

// ---- PropertyBag -------------------------------------------------------------------------------

void XIDStimulus::registerProperties()
{
    Stimulus::registerProperties();
    addProperty(prop::erasesignal, false, -1, -1);
    for (PropertyCode code : {prop::product, prop::lastevent, prop::lasteventport, prop::lasteventaction,
                              prop::lasteventbutton, prop::lastlatency})
        addProperty(code, true, -1, -1);
}

bool XIDStimulus::getProperty(Property& property, ExpressionValue& value)
{
    // Read once and split by the cases below: 0xB2 (binary 10110010) gives port 2, action 1 and
    // button 5.
    const quint8 event = m_device ? m_device->lastEvent() : 0;
    switch (property.code()) {
    case prop::erasesignal:
        value.setInt(m_eraseValue);
        return true;
    case prop::product:
        value.setInt(m_device ? qint32(uchar(m_device->productId())) : -1);
        return true;
    case prop::lastevent:
        value.setInt(m_device ? qint32(event) : -1);
        return true;
    case prop::lasteventport:
        value.setInt(m_device ? qint32(event & 0x0F) : -1);
        return true;
    case prop::lasteventaction:
        value.setInt(m_device ? qint32((event >> 4) & 0x01) : -1);
        return true;
    case prop::lasteventbutton:
        value.setInt(m_device ? qint32((event >> 5) & 0x07) : -1);
        return true;
    case prop::lastlatency:
        value.setInt(m_device ? m_device->lastReactionTime() : -1);
        return true;
    default:
        return Stimulus::getProperty(property, value);
    }
}

bool XIDStimulus::setProperty(Property& property, const ExpressionValue& value)
{
    switch (property.code()) {
    case prop::erasesignal:
        m_eraseValue = qint32(value.toInteger());
        return true;
    case prop::lastevent:
    case prop::lasteventaction:
    case prop::lasteventbutton:
    case prop::lasteventport:
        return false;
    default:
        return Stimulus::setProperty(property, value);
    }
}

// ---- Element -----------------------------------------------------------------------------------

void XIDStimulus::build()
{
    Stimulus::build();
    openDevice();
}

// Codes other than the four below go straight to Stimulus. The four go through applyThen: the
// first lambda stores a parsed value, the second hands a command on to the base.
bool XIDStimulus::setAttribute(AttributeCommand& command)
{
    const AttributeCode code = command.code;
    switch (code) {
    case attr::erase:
    case attr::mask:
    case attr::product:
    case attr::pulseduration:
        break;
    default:
        return Stimulus::setAttribute(command);
    }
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
            case attr::product: {
                const char product = xidProductId(parsed.text);
                // 0 stands for a name that is no product: the error is reported and m_product
                // keeps its earlier value.
                if (product == 0) {
                    formatSettingError(QString(InvalidSetting), parsed.text);
                    return false;
                }
                m_product = product;
                break;
            }
            case attr::pulseduration:
                m_pulseDuration = qint32(parsed.scalar.integer);
                break;
            default:
                break;
            }
            return true;
        },
        [this](AttributeCommand& passed) { return Stimulus::setAttribute(passed); });
}

bool XIDStimulus::openDevice()
{
    // A device once found is kept, so a /product set afterwards does not change it.
    if (m_device)
        return true;
    const QList<std::shared_ptr<XIDDevice>> devices = findXIDDevices(QString());
    if (devices.isEmpty()) {
        reportError(QString(NoDevices));
        return false;
    }
    // The last device of the wanted product.
    std::shared_ptr<XIDDevice> found;
    // Runs from the end, so that the first match is the last such device: with matches at 0 and 2,
    // the one at 2 is taken.
    for (qsizetype i = devices.size() - 1; i >= 0; --i) {
        if (devices[i] && devices[i]->productId() == m_product) {
            found = devices[i];
            break;
        }
    }
    if (!found) {
        reportError(QString(NoMatchingDevice).arg(QChar(uchar(m_product))));
        return false;
    }
    // A device that is already open, say through another element, is used as it is; open and
    // identify run just for a closed one.
    if (!found->isOpen() || !found->port() || !found->port()->isOpen()) {
        if (!found->open()) {
            const QString failure = found->port() ? found->port()->lastError() : QString();
            return reports::reportEngineError(QString(OpenFailed).arg(failure), __LINE__, Source);
        }
        if (!found->identify())
            return reports::reportEngineError(QString(SetupFailed), __LINE__, Source);
    }
    // Counted only once the device is usable, since the destructor lowers the count whenever
    // m_device is set.
    found->setUseCount(found->useCount() + 1);
    m_device = found;
    return true;
}

// ---- Stimulus ----------------------------------------------------------------------------------

bool XIDStimulus::prepare()
{
    // The early exits from here to the pulse duration answer true and leave m_value as it was;
    // false comes only from an item format that is neither bit strings nor decimal.
    if (isPrepared() || isSkipped() || !Stimulus::prepare())
        return true;
    if (!m_device || !m_device->isOpen())
        return true;
    // The tracker's id skips both commands; for other products the mode must be accepted before
    // the direction is sent.
    if (m_device->productId() != StimulusTracker
        && (!m_device->setAccessoryMode() || !m_device->setAccessoryIODirection()))
        return true;
    if (m_pulseDuration != NoPulseDuration && !m_device->setDigitalPulseDuration(quint32(m_pulseDuration)))
        return true;
    QString text;
    currentItem(text);
    int base = 0;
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
    // The bit string "00000011" gives 3, the decimal "12" gives 12; the mask keeps the low 8 bits.
    m_value = quint8(parseIntegerInBase(text.trimmed(), base, 255) & 0xFF);
    return true;
}

bool XIDStimulus::start()
{
    // The device is checked before the skip, so a skipped stimulus without an open device answers
    // false; erase checks them the other way round and answers true.
    if (!m_device || !m_device->isOpen())
        return false;
    if (isSkipped())
        return true;
    return m_device->setOutputLines(m_value);
}

bool XIDStimulus::erase()
{
    if (eraseMode() <= EraseNone || isSkipped())
        return true;
    if (!m_device || !m_device->isOpen())
        return false;
    // Only the low 8 bits go out: an erasesignal of 257 is kept as 257 but sent as 1.
    m_device->setOutputLines(quint8(m_eraseValue & 0xFF));
    return true;
}

} // namespace arvella
