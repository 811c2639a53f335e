#pragma once

#include "engine/devices/ParallelPort.h"
#include "engine/native/devices/ParallelPortDriver.h"

#include <QMutex>

#include <memory>

namespace arvella::platform {
class IPortIo;
}

class ToolRunContext;

// The parallel port of the port tools: the engine's port driver with its own tool context, and a
// lock around every operation, since the monitor's GUI thread, its receiver threads and the
// capture thread all use the one object. Each call runs whole under the lock (a re-applied
// address never meets a read half-way), so the tools see the driver's behaviour unchanged. A port
// whose address is set counts as used: when the driver cannot be loaded, open fails (with the
// driver's execution error) rather than opening a port whose every access would fail.
class ToolParallelPort final : public arvella::ParallelPort
{
public:
    // io null: the process's port access (platform::portIo()).
    explicit ToolParallelPort(arvella::platform::IPortIo* io = nullptr);
    ~ToolParallelPort() override;
    ToolParallelPort(const ToolParallelPort&) = delete;
    ToolParallelPort& operator=(const ToolParallelPort&) = delete;

    int portCount() const override;
    bool open() override;
    void close() override;
    quint16 portAddress(int portNumber, bool lookUp) override;
    void setPortAddress(int portNumber, quint16 address) override;
    quint16 lookupPortAddress(int portNumber) override;
    void registerPort(int portNumber, bool used) override;
    bool writeData(int portNumber, quint8 value) override;
    bool writeControl(int portNumber, quint8 value) override;
    bool readData(int portNumber, quint32& value, quint32 mask) override;
    bool readStatus(int portNumber, quint32& value, quint32 mask) override;
    bool setSimulatedValue(quint8 value) override;
    void clearSimulatedValue() override;
    bool enableDataInput(int portNumber) override;
    bool disableDataInput(int portNumber) override;

    // close, setPortAddress and open as one operation: a receiver reading meanwhile never finds
    // the port closed or without its address. The result is open's.
    bool reopenAt(int portNumber, quint16 address);

private:
    mutable QMutex m_mutex;
    std::unique_ptr<ToolRunContext> m_context;
    std::unique_ptr<arvella::ParallelPortDriver> m_driver;
};
