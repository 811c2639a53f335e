#pragma once

#include "platform/ports/ISerialPorts.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace arvella::platform {

// The COM names of the machine's serial ports. Scripts name serial ports "com1" to "com256", as
// on the system they were written for; a Linux port is a device node. The user's table says which
// node is which COM port, in the setting ARVELLA_COMPORTS:
//
//     ARVELLA_COMPORTS="COM1=/dev/ttyUSB0; COM3=/dev/serial/by-id/usb-FTDI_FT232R_A9XYZ-if00-port0"
//
// Entries are "COMn=path" (n from 1 to 256, any letter case), separated by ";", "," or line
// ends; a path may be a link (the stable /dev/serial/by-id names are) or any terminal the system
// does not list (a pseudo-terminal of socat, a Bluetooth rfcomm node), which the table then adds
// to the list while it exists.
//
// Ports the table leaves out are named by rule: ttySn is COM(n+1), the others take the lowest
// free numbers from COM3 up, in the order of their node names. The rule's names change when
// adapters are plugged in another order; the table's stay.
class ComPortTable
{
public:
    static constexpr int MaximumPortNumber = 256;
    // The environment variable that holds the table.
    static constexpr const char* SettingName = "ARVELLA_COMPORTS";

    ComPortTable() = default;

    // The table of a setting's text; every entry that cannot be read is described in problems
    // (and left out).
    static ComPortTable parse(const QString& text, QStringList& problems);
    // The table of ARVELLA_COMPORTS; its problems are written to stderr once per text.
    static ComPortTable fromEnvironment();

    // The path of COMnumber from now on (an empty path removes the entry).
    void set(int number, const QString& path);
    // The path of COMnumber; empty when the table has none.
    QString path(int number) const;
    const QMap<int, QString>& entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }

    // The listed ports named: those the table names (by their node, or by a link to it) take the
    // table's names, a table path that no listed port has is added while it exists, the rest are
    // named by rule from the numbers the table does not name (also while a table entry's device
    // is away). Ports beyond COM256 are left out. Sorted by COM number.
    QList<SerialPortDescription> name(const QList<SerialPortDescription>& listed) const;

    // The number of a COM name ("COM3", "com12"); 0 when the text is no COM name of the table's
    // range.
    static int portNumber(const QString& name);

private:
    QMap<int, QString> m_entries;
};

} // namespace arvella::platform
