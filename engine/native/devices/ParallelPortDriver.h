#pragma once

#include "engine/devices/ParallelPort.h"

#include <QSet>
#include <QString>
#include <QtGlobal>

#include <map>
#include <optional>

namespace arvella {

namespace platform {
class IPortIo;
struct PortIoError;
} // namespace platform

class RunContext;

// The parallel ports of a run through the system's port driver (platform::IPortIo: ppdev, raw
// port access, or the simulated register file). It keeps the I/O base address of each LPT port
// number the script names (looked up once, or set by /lptaddresses; 0 when the port was looked
// up and not found) and the ports that stimuli and inputs use. Registers lie at base + 0 (data),
// + 1 (status) and + 2 (control); an ECP port's extended control register at the base of its
// second I/O range + 2, which is looked up again each time input is switched on.
//
// The run opens the driver when the table holds a port. When the driver cannot be loaded,
// "Failed to load parallel port driver: %1" stops the run if a stimulus or input uses a port;
// otherwise it is a warning, the port counts as open, and each access fails with a system error.
// In the simulated run modes reads make no driver request: they give the simulated byte (which
// the simulated participant sets) OR the mask, and nothing once the byte was cleared at the end of
// a response window.
//
// Each failure is reported once until the ports are closed, so that a response window that polls
// a port without an address does not repeat the same error every millisecond. Run thread only.
class ParallelPortDriver final : public ParallelPort
{
public:
    static constexpr int DataOffset = 0;
    static constexpr int StatusOffset = 1;
    static constexpr int ControlOffset = 2;
    // The extended control register's value that input needs: byte (bidirectional) mode, error
    // interrupt off, service interrupt bit set.
    static constexpr quint8 ByteModeEcr = 0x34;
    // The control value that turns the data lines to input: the direction bit (5), and bit 7.
    static constexpr quint8 DataInputControl = 0xA0;

    // The context must outlive the object; io null: the process's (platform::portIo()).
    explicit ParallelPortDriver(RunContext& context, platform::IPortIo* io = nullptr);
    ~ParallelPortDriver() override;
    ParallelPortDriver(const ParallelPortDriver&) = delete;
    ParallelPortDriver& operator=(const ParallelPortDriver&) = delete;

    bool writeControl(int portNumber, quint8 value) override;
    bool writeData(int portNumber, quint8 value) override;
    bool readData(int portNumber, quint32& value, quint32 mask) override;
    bool readStatus(int portNumber, quint32& value, quint32 mask) override;
    bool setSimulatedValue(quint8 value) override;
    void clearSimulatedValue() override;
    void setPortAddress(int portNumber, quint16 address) override;
    // Loads the driver once (for every address of the table); the cached result afterwards.
    bool open() override;
    // Closes the driver; after an opened run the tables, the simulated byte and the reported
    // failures are forgotten, so that the next script looks its ports up again.
    void close() override;
    quint16 lookupPortAddress(int portNumber) override;
    quint16 portAddress(int portNumber, bool lookUp) override;
    int portCount() const override { return int(m_addresses.size()); }
    // The extended control register to byte mode (its result unused), then the control register
    // to DataInputControl: the result is the control write's.
    bool enableDataInput(int portNumber) override;
    bool disableDataInput(int portNumber) override;
    void registerPort(int portNumber, bool used) override;

    // ---- State
    bool isOpened() const { return m_opened; }
    bool isUsed(int portNumber) const { return m_usedPorts.count(portNumber) != 0; }
    // The address in the table, 0 when absent.
    quint16 addressOf(int portNumber) const;
    std::optional<quint8> simulatedValue() const { return m_simulated; }

private:
    bool loadDriver();
    bool writeRegister(int portNumber, quint8 value, int offset);
    bool readRegister(int portNumber, quint32& value, int offset, quint32 mask);
    bool writeEcpControl(int portNumber);
    bool writePortByte(quint16 address, quint8 value);
    quint16 findParallelPortAddress(int portNumber, bool secondRange);
    bool isSimulatedRun() const;
    // An access without an address: "Unable to obtain the address for parallel port %1.".
    bool reportMissingAddress(int portNumber);
    // A failed driver request or port lookup as a system error at line of this source.
    void reportSystemError(const platform::PortIoError& error, qint32 line);
    // Sends text as an execution error unless the same failure was reported since the ports were
    // opened.
    void reportOnce(const QString& failure, const QString& text);
    platform::IPortIo& io() const;

    RunContext& m_context;
    platform::IPortIo* m_io;
    std::map<int, quint16> m_addresses;
    std::map<int, bool> m_usedPorts;
    bool m_opened = false;
    // The driver is loaded (the Windows driver's handle); false after a load that only warned.
    bool m_driverLoaded = false;
    QString m_loadFailure;
    int m_loadFailureCode = 0;
    std::optional<quint8> m_simulated;
    QSet<QString> m_reported;
};

} // namespace arvella
