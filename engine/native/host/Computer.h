#pragma once

#include "engine/host/ComputerBase.h"
#include "platform/system/SystemFacts.h"

#include <QByteArray>
#include <QString>

namespace arvella {

namespace platform {
class ISystemInfo;
}

// The computer object of this system: gathers the machine's facts through the platform's system
// information (uname, memory, processor, locale, network adapters) and keeps them for the life of
// the process. Memory is read again on every read of computer.memory and
// computer.availablememory; everything else keeps what collect found, except the network
// addresses, which every new script's registration reads again.
class Computer final : public ComputerBase
{
public:
    // Adapters beyond this many are left out of the address lists.
    static constexpr int MaxAdapters = 32;

    // A computer reading system (observed; it must outlive the computer). Nothing is read until
    // collect.
    explicit Computer(platform::ISystemInfo& system);
    ~Computer() override;

    // The process-wide computer on the process's system information, created and collected on
    // first use and kept until the process ends.
    static Computer& instance();

    // Reads every fact: timer resolution, system version, processor speed, language and network
    // addresses. Facts that cannot be read keep their values. Then hands the system name and the
    // first addresses to the web identity, which web requests show.
    void collect();

    // The properties of every computer, then the network addresses read afresh; the web identity
    // gets the first addresses again.
    void registerProperties() override;

    // "Linux 6.1.0-18-amd64; x86_64" (system, release; machine), "Linux" when the system could
    // not be read; built on first use and kept.
    QString osVersionName() override;
    bool isRightToLeft() override;
    // Total and available memory in KB rounded half up, and the load in percent; unchanged when
    // memory cannot be read.
    void updateMemoryStatus() override;

    // The first six bytes of a link-layer address as "02-00-5E-10-00-01"; missing bytes are 0.
    static QString macAddressText(const QByteArray& hardwareAddress);

private:
    // Rebuilds the address lists and their indexed properties from the adapters. When the
    // adapters cannot be listed the lists stay, and so do their properties (registered again when
    // a new script emptied the registry).
    void readNetworkAddresses();
    void registerAddressProperties();
    void publishWebIdentity();

    platform::ISystemInfo& m_system;
    platform::OsVersion m_osVersion;
    bool m_hasOsVersion = false;
};

} // namespace arvella
