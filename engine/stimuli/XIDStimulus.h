#pragma once

#include "engine/stimuli/Stimulus.h"

#include <QString>
#include <QtGlobal>

#include <memory>

namespace arvella {

class XIDDevice;

// The <xid> element: a stimulus that, instead of drawing, sets the output lines of an XID device's
// accessory connector (a stimulus tracker's, or a response pad's). Its items are 8-bit values (bit
// strings such as "00000011", or decimal numbers once an item is written as one); starting it
// writes the current item's value to the lines, erasing it (with /erase) the erase value. It also
// shows the device's last key event as properties.
//
// The device is the last one detection finds of the wanted product (/product: lumina, voicekey,
// responsepad or stimtracker, the default), found and opened when the script is built; a device
// that cannot be found is a script error of the element. Before each display the response pads'
// accessory connector is switched to output ("a10", "a4" 0), and a /pulseduration is sent; the
// stimulus tracker takes neither accessory command.
//
// Attributes: /erase (false, or an 8-bit item value), /items, /mask (kept), /product,
// /pulseduration (0 to 255); the rest as a stimulus. Properties: erasesignal (read and write),
// product, lastevent, lasteventport (bits 0-3 of the event), lasteventaction (bit 4: 1 pressed),
// lasteventbutton (bits 5-7) and lastlatency (the device's reaction time), each -1 without a
// device.
class XIDStimulus final : public Stimulus
{
public:
    explicit XIDStimulus(const QString& name);
    ~XIDStimulus() override;

    // ---- PropertyBag
    bool getProperty(Property& property, ExpressionValue& value) override;
    bool setProperty(Property& property, const ExpressionValue& value) override;
    void registerProperties() override;

    // ---- Element
    // The element's build, then the device is found and opened (a failure is reported and the
    // build goes on).
    void build() override;
    bool setAttribute(AttributeCommand& command) override;

    // ---- Stimulus
    // Unless prepared or skipped: the stimulus's preparation, then (with an open device) the
    // accessory commands and the pulse duration, and the current item's value.
    bool prepare() override;
    // The value on the lines; false without an open device. Nothing is sent while skipped.
    bool start() override;
    // With /erase: the erase value on the lines.
    bool erase() override;

    // Finds and opens the device; false after reporting why.
    bool openDevice();

    const std::shared_ptr<XIDDevice>& device() const { return m_device; }
    char product() const { return m_product; }
    quint8 value() const { return m_value; }
    qint32 eraseValue() const { return m_eraseValue; }
    qint32 pulseDuration() const { return m_pulseDuration; }
    const QString& mask() const { return m_mask; }

private:
    std::shared_ptr<XIDDevice> m_device;
    QString m_mask;
    quint8 m_value = 0;
    qint32 m_eraseValue = 0;
    qint32 m_pulseDuration = -1;
    char m_product = 'S';
};

} // namespace arvella
