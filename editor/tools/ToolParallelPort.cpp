/*
 * Passes each parallel port operation on to a ParallelPortDriver while holding one mutex, so
 * threads that share the object take turns and a slow driver call makes the others wait. The
 * methods here call m_driver and not each other: the mutex is not recursive, and a second lock on
 * the same thread would deadlock.
 */
#include "editor/tools/ToolParallelPort.h"

#include "editor/tools/ToolRunContext.h"

#include <QMutexLocker>

// The driver is built on a reference to the context, so m_context must stay declared before
// m_driver.
ToolParallelPort::ToolParallelPort(arvella::platform::IPortIo* io)
    : m_context(std::make_unique<ToolRunContext>()),
      m_driver(std::make_unique<arvella::ParallelPortDriver>(*m_context, io))
{
}

ToolParallelPort::~ToolParallelPort()
{
    // Waits for an operation still running on another thread. The lock does not cover calls that
    // come later, so other threads must have finished with the object by then.
    QMutexLocker lock(&m_mutex);
    m_driver.reset();
}

int ToolParallelPort::portCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_driver->portCount();
}

bool ToolParallelPort::open()
{
    QMutexLocker lock(&m_mutex);
    return m_driver->open();
}

void ToolParallelPort::close()
{
    QMutexLocker lock(&m_mutex);
    m_driver->close();
}

quint16 ToolParallelPort::portAddress(int portNumber, bool lookUp)
{
    QMutexLocker lock(&m_mutex);
    return m_driver->portAddress(portNumber, lookUp);
}

void ToolParallelPort::setPortAddress(int portNumber, quint16 address)
{
    QMutexLocker lock(&m_mutex);
    m_driver->setPortAddress(portNumber, address);
    // A tool uses every port it names: a driver that cannot be loaded makes open fail.
    m_driver->registerPort(portNumber, true);
}

quint16 ToolParallelPort::lookupPortAddress(int portNumber)
{
    QMutexLocker lock(&m_mutex);
    return m_driver->lookupPortAddress(portNumber);
}

void ToolParallelPort::registerPort(int portNumber, bool used)
{
    QMutexLocker lock(&m_mutex);
    m_driver->registerPort(portNumber, used);
}

bool ToolParallelPort::writeData(int portNumber, quint8 value)
{
    QMutexLocker lock(&m_mutex);
    return m_driver->writeData(portNumber, value);
}

bool ToolParallelPort::writeControl(int portNumber, quint8 value)
{
    QMutexLocker lock(&m_mutex);
    return m_driver->writeControl(portNumber, value);
}

bool ToolParallelPort::readData(int portNumber, quint32& value, quint32 mask)
{
    QMutexLocker lock(&m_mutex);
    return m_driver->readData(portNumber, value, mask);
}

bool ToolParallelPort::readStatus(int portNumber, quint32& value, quint32 mask)
{
    QMutexLocker lock(&m_mutex);
    return m_driver->readStatus(portNumber, value, mask);
}

bool ToolParallelPort::setSimulatedValue(quint8 value)
{
    QMutexLocker lock(&m_mutex);
    return m_driver->setSimulatedValue(value);
}

void ToolParallelPort::clearSimulatedValue()
{
    QMutexLocker lock(&m_mutex);
    m_driver->clearSimulatedValue();
}

bool ToolParallelPort::enableDataInput(int portNumber)
{
    QMutexLocker lock(&m_mutex);
    return m_driver->enableDataInput(portNumber);
}

bool ToolParallelPort::disableDataInput(int portNumber)
{
    QMutexLocker lock(&m_mutex);
    return m_driver->disableDataInput(portNumber);
}

bool ToolParallelPort::reopenAt(int portNumber, quint16 address)
{
    QMutexLocker lock(&m_mutex);
    // Repeats the steps of setPortAddress on the driver, since the lock is already held. The
    // address changes only while the port is closed, and a failed open leaves the new address set.
    m_driver->close();
    m_driver->setPortAddress(portNumber, address);
    m_driver->registerPort(portNumber, true);
    return m_driver->open();
}
