/*
 * Turns port numbers into register accesses through the port I/O interface. Ports are entered in
 * the address table first, and open then loads the driver with those addresses; register accesses
 * call open themselves, so the first of them may be what triggers the load. Writes and real reads
 * add an offset to a port's base address and pass one byte through io(), while reads in a
 * simulated run take m_simulated instead. Failed accesses and lookups end in reportOnce, whose
 * memory is cleared with the tables when an opened run is closed.
 */
#include "engine/native/devices/ParallelPortDriver.h"

#include "engine/host/EngineReports.h"
#include "engine/host/RunContext.h"
#include "engine/host/RuntimeMessage.h"
#include "platform/ports/IPortIo.h"
#include "platform/ports/PortIo.h"

#include <QList>

namespace arvella {

namespace {

const QString Source = reports::sourceName(__FILE__);
const QLatin1String DriverFailed{"Failed to load parallel port driver: %1"};
const QLatin1String NoAddress{"Unable to obtain the address for parallel port %1."};

} // namespace

ParallelPortDriver::ParallelPortDriver(RunContext& context, platform::IPortIo* io)
    : m_context(context), m_io(io)
{
}

ParallelPortDriver::~ParallelPortDriver()
{
    if (m_driverLoaded)
        io().close();
}

platform::IPortIo& ParallelPortDriver::io() const
{
    return m_io != nullptr ? *m_io : platform::portIo();
}

bool ParallelPortDriver::isSimulatedRun() const
{
    return m_context.isSimulatedRun();
}

// ---- The tables ----------------------------------------------------------------------------------

void ParallelPortDriver::setPortAddress(int portNumber, quint16 address)
{
    m_addresses[portNumber] = address;
}

quint16 ParallelPortDriver::addressOf(int portNumber) const
{
    // The result 0 covers both a port that was never entered and one whose lookup found nothing;
    // callers treat the two alike.
    const auto found = m_addresses.find(portNumber);
    return found != m_addresses.end() ? found->second : 0;
}

quint16 ParallelPortDriver::lookupPortAddress(int portNumber)
{
    // A lookup that found nothing is stored as 0 and counts as found here, so the system is not
    // asked again until the table is cleared. setPortAddress can still replace the entry.
    if (const auto found = m_addresses.find(portNumber); found != m_addresses.end())
        return found->second;
    const quint16 address = findParallelPortAddress(portNumber, false);
    m_addresses[portNumber] = address;
    return address;
}

quint16 ParallelPortDriver::portAddress(int portNumber, bool lookUp)
{
    return lookUp ? lookupPortAddress(portNumber) : addressOf(portNumber);
}

void ParallelPortDriver::registerPort(int portNumber, bool used)
{
    // An address already set through setPortAddress is kept, because the lookup runs only for a
    // port the table lacks.
    if (m_addresses.count(portNumber) == 0)
        lookupPortAddress(portNumber);
    // The mark is only ever switched on here: registering a port again with used false does not
    // undo an earlier true.
    if (used)
        m_usedPorts[portNumber] = true;
}

quint16 ParallelPortDriver::findParallelPortAddress(int portNumber, bool secondRange)
{
    platform::PortIoError error;
    const quint16 address = io().findPortAddress(portNumber, secondRange, error);
    if (error.code != 0)
        reportSystemError(error, __LINE__);
    return address;
}

// ---- The driver ----------------------------------------------------------------------------------

bool ParallelPortDriver::open()
{
    if (m_opened)
        return true;
    // After a failed load m_opened stays false, so the next access tries the load again. After a
    // load that only warned it is true, although m_driverLoaded is false.
    m_opened = loadDriver();
    return m_opened;
}

bool ParallelPortDriver::loadDriver()
{
    if (m_driverLoaded)
        return true;
    QList<quint16> addresses;
    // The driver gets the addresses that are in the table at this moment. Ports have to be entered
    // before the first access, since an opened driver is not loaded again for later ones.
    for (const auto& [port, address] : m_addresses)
        addresses.append(address);
    platform::PortIoError error;
    if (io().open(addresses, error)) {
        m_driverLoaded = true;
        m_loadFailure.clear();
        m_loadFailureCode = 0;
        return true;
    }
    // Kept for the accesses that follow a load that only warned: with no driver to ask,
    // readRegister and writePortByte build their error from these two fields.
    m_loadFailure = error.text;
    m_loadFailureCode = error.code;
    const QString text = QString(DriverFailed).arg(error.text);
    if (!m_usedPorts.empty()) {
        notifyExecutionError(text);
        return false;
    }
    // Only the trials' signals use a port: the run starts, and each access says why it fails.
    notifyScriptWarning(text);
    return true;
}

void ParallelPortDriver::close()
{
    if (m_driverLoaded)
        io().close();
    m_driverLoaded = false;
    // Addresses entered before an open that never succeeded survive this call; only an opened run
    // empties the tables.
    if (m_opened) {
        m_addresses.clear();
        m_usedPorts.clear();
        m_opened = false;
        m_simulated.reset();
        m_reported.clear();
        m_loadFailure.clear();
        m_loadFailureCode = 0;
    }
}

// ---- Registers -----------------------------------------------------------------------------------

bool ParallelPortDriver::writeData(int portNumber, quint8 value)
{
    return writeRegister(portNumber, value, DataOffset);
}

bool ParallelPortDriver::writeControl(int portNumber, quint8 value)
{
    return writeRegister(portNumber, value, ControlOffset);
}

bool ParallelPortDriver::readData(int portNumber, quint32& value, quint32 mask)
{
    return readRegister(portNumber, value, DataOffset, mask);
}

bool ParallelPortDriver::readStatus(int portNumber, quint32& value, quint32 mask)
{
    return readRegister(portNumber, value, StatusOffset, mask);
}

bool ParallelPortDriver::setSimulatedValue(quint8 value)
{
    m_simulated = value;
    return true;
}

void ParallelPortDriver::clearSimulatedValue()
{
    m_simulated.reset();
}

bool ParallelPortDriver::reportMissingAddress(int portNumber)
{
    // The text doubles as the key, and it holds the port number: polling port 1 repeatedly gives
    // one report, and port 2 still gets its own.
    const QString text = QString(NoAddress).arg(portNumber);
    reportOnce(text, text);
    return false;
}

bool ParallelPortDriver::writeRegister(int portNumber, quint8 value, int offset)
{
    if (!open())
        return false;
    const quint16 address = addressOf(portNumber);
    // Tested before the offset is added, because 0 + 2 would otherwise pass for a register
    // address. With a base of 0x378 the control register is at 0x37A.
    if (address == 0)
        return reportMissingAddress(portNumber);
    return writePortByte(quint16(address + offset), value);
}

bool ParallelPortDriver::readRegister(int portNumber, quint32& value, int offset, quint32 mask)
{
    if (!open())
        return false;
    // This comes before the address check, so a simulated read works for a port without an
    // address. It still needs open to have succeeded.
    if (isSimulatedRun()) {
        // Nothing arrives before the simulated participant answers.
        if (!m_simulated)
            return false;
        // The mask sets bits and does not select them: a simulated byte of 0x05 with a mask of
        // 0x80 gives 0x85. On each failing path value is left untouched, so callers must look at
        // the result first.
        value = quint32(*m_simulated) | mask;
        return true;
    }
    const quint16 address = addressOf(portNumber);
    if (address == 0)
        return reportMissingAddress(portNumber);
    platform::PortIoError error;
    quint8 byte = 0;
    if (!m_driverLoaded) {
        error.code = m_loadFailureCode;
        error.text = m_loadFailure;
    } else if (io().readByte(quint16(address + offset), byte, error)) {
        value = mask != 0 ? quint32(byte) | mask : quint32(byte);
        return true;
    }
    reportSystemError(error, __LINE__);
    return false;
}

bool ParallelPortDriver::writePortByte(quint16 address, quint8 value)
{
    platform::PortIoError error;
    if (!m_driverLoaded) {
        error.code = m_loadFailureCode;
        error.text = m_loadFailure;
    } else if (io().writeByte(address, value, error)) {
        return true;
    }
    reportSystemError(error, __LINE__);
    return false;
}

bool ParallelPortDriver::writeEcpControl(int portNumber)
{
    if (!open())
        return false;
    // Asked again each time: the second range is not kept in the table.
    const quint16 ecp = findParallelPortAddress(portNumber, true);
    if (ecp == 0)
        return reportMissingAddress(portNumber);
    return writePortByte(quint16(ecp + 2), ByteModeEcr);
}

bool ParallelPortDriver::enableDataInput(int portNumber)
{
    // A port without a second range has no mode to set; its direction bit is set all the same.
    writeEcpControl(portNumber);
    return writeControl(portNumber, DataInputControl);
}

bool ParallelPortDriver::disableDataInput(int portNumber)
{
    // The whole control register is written, so the other control bits go to 0 together with the
    // direction bit.
    return writeControl(portNumber, 0);
}

// ---- Reports -------------------------------------------------------------------------------------

void ParallelPortDriver::reportSystemError(const platform::PortIoError& error, qint32 line)
{
    // One failure of the system, whichever access met it, is one report.
    const QString failure = QStringLiteral("%1 %2").arg(error.code).arg(error.text);
    if (error.code == 0) {
        reportOnce(
            failure,
            QStringLiteral("Unknown system error. \nLine %1, File %2").arg(QString::number(line), Source));
        return;
    }
    // The key leaves out the line, so the report names the line of whichever access failed first.
    // Passing the strings to one arg call fills the places in a single pass, so a percent sign and
    // digit in the system's text are not taken for a place.
    reportOnce(failure, QStringLiteral("System error %1: %2\nLine %3, File %4")
                            .arg(QString::number(error.code), error.text, QString::number(line), Source));
}

void ParallelPortDriver::reportOnce(const QString& failure, const QString& text)
{
    if (m_reported.contains(failure))
        return;
    m_reported.insert(failure);
    notifyExecutionError(text);
}

} // namespace arvella
