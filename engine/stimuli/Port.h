#pragma once

#include "engine/attributes/PortSetting.h"
#include "engine/stimuli/Stimulus.h"

#include <QString>
#include <QtGlobal>

namespace arvella {

// The <port> element: a stimulus that sends one value at its onset and another when it is erased,
// to a parallel port (a register of an LPT port), a serial port or the eye tracker (as a marker in
// the gaze log); it shows nothing on the screen.
//
// The value sent at the onset is the current item: a string of eight binary digits ("10000001"
// sends 129) or, when the items are numbers, a decimal number. Serial and parallel ports take one
// byte: an item above 255 is reported ("'%1' is not a valid setting.") and its low byte is sent;
// the eye tracker takes the whole number. At erase the port sends the /erase value (0 unless
// given), unless /erase = false. The port is /port (lpt1 by default) and, for an LPT port,
// /subport (the data register by default; control; status sends nothing).
class Port : public Stimulus
{
public:
    explicit Port(const QString& name);
    ~Port() override;

    // ---- PropertyBag: erasesignal (the erase value) and portnumber, integers.
    bool getProperty(Property& property, ExpressionValue& value) override;
    bool setProperty(Property& property, const ExpressionValue& value) override;
    void registerProperties() override;

    // ---- Element: /erase, /mask, /port, /subport; the rest (with /items) to Stimulus.
    bool setAttribute(AttributeCommand& command) override;

    // ---- Stimulus
    // Unless prepared or skipped: the base's prepare, then the current item read as the signal;
    // an LPT port's data lines are turned to output. False for items of an unknown format.
    bool prepare() override;
    // Sends the signal when its frame shows (started as the frame is presented, it waits for the
    // onset the display expects, at most 100 ms); true when skipped.
    bool start() override;
    // Sends the erase value, unless /erase is false or it is skipped.
    bool erase() override;

    // ---- State
    qint32 signal() const { return m_signal; }
    qint32 eraseValue() const { return m_eraseValue; }
    const PortSetting& port() const { return m_port; }
    // SubportControl, SubportData or SubportStatus.
    qint32 subport() const { return m_subport; }
    const QString& mask() const { return m_mask; }

private:
    // Sends value where the port points; the result of the device.
    bool send(qint32 value);

    qint32 m_signal = 0;
    qint32 m_eraseValue = 0;
    PortSetting m_port;
    qint32 m_subport;
    QString m_mask;
};

} // namespace arvella
