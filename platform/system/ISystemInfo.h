#pragma once

#include "platform/system/SystemFacts.h"

#include <QList>
#include <QString>
#include <QtGlobal>

namespace arvella::platform {

// Facts about the machine that scripts, the log header and web requests show: the operating
// system, memory, processor speed, the user's language, the network adapters and the resolution
// of the performance counter. Each read asks the system afresh; nothing is cached here.
class ISystemInfo
{
public:
    virtual ~ISystemInfo() = default;

    // The running system; false (version untouched) when it cannot be read.
    virtual bool osVersion(OsVersion& version) = 0;
    // Physical memory now; false (status untouched) when it cannot be read.
    virtual bool memoryStatus(MemoryStatus& status) = 0;
    // The processor's nominal speed in MHz; 0 when unknown.
    virtual quint32 cpuSpeedMhz() = 0;
    // The user's language and region.
    virtual LocaleFacts userLocale() = 0;
    // The network adapters (loopback excluded) in the system's order; false (list untouched) when
    // they cannot be listed.
    virtual bool networkAdapters(QList<NetworkAdapter>& adapters) = 0;
    // The length of one tick of the performance counter in ms, or of the clock beneath it when
    // that is coarser.
    virtual double timerResolutionMs() = 0;
    // The user's desktop folder, created when missing; the home folder when the user has no
    // desktop folder of its own or it cannot be created. False (folder untouched) when there is
    // neither.
    virtual bool desktopFolder(QString& folder) = 0;
};

} // namespace arvella::platform
