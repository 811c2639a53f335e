#pragma once

#include "engine/devices/SerialPortInfo.h"

#include <QList>
#include <QString>

#include <memory>

namespace arvella {

class XIDDevice;

// The script keywords of the XID products and the ids the devices report, in table order.
struct XIDProduct
{
    const char* keyword;
    char productId;
};
inline constexpr XIDProduct XIDProducts[] = {
    {"lumina", '0'},
    {"voicekey", '1'},
    {"responsepad", '2'},
    {"stimtracker", 'S'},
};

// The product id of a keyword (any letter case); 0 for none.
char xidProductId(const QString& keyword);

// Finds the XID devices on the machine's serial ports and keeps them, for the whole process, with
// the port list it saw. A device stays known (and its port open) until a later detection finds
// its port gone. Ports are probed (at 115200, 19200, 9600, 57600 and 38400 bits per second, each
// with the identify handshake) only when they are new: while the port list stays the same,
// known devices cost no probing at all. requestedName (a COM name or a device path; empty for
// any) limits the probing of a changed list to that port.
//
// A port that answered at no rate is remembered as silent while it stays in the list and is not
// probed again: probing a port costs about 8 s, and writes the protocol's commands into whatever
// device is on it. Bluetooth links are never probed.
//
// Run thread (or one tool thread).
QList<std::shared_ptr<XIDDevice>> findXIDDevices(const QString& requestedName);

// The first response pad (product '0', '1' or '2') of the list, or null.
std::shared_ptr<XIDDevice> findResponsePad(const QList<std::shared_ptr<XIDDevice>>& devices);

// Same count, and pairwise in order the same port (name, path, vendor id and product id).
bool samePortList(const QList<SerialPortInfo>& a, const QList<SerialPortInfo>& b);

// Forgets every known device (resetting those nobody uses), the port list and the silent ports:
// the next detection probes every port. Tests, and tools that know the machine changed.
void resetXIDDetection();

// The ports the last detections found silent (for the authoring tools' port monitor and tests).
QList<SerialPortInfo> silentXIDPorts();

} // namespace arvella
