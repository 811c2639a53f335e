#pragma once

#include "platform/input/KeyRing.h"

#include <QString>
#include <QtGlobal>

#include <memory>

namespace arvella::platform {

// Where the keyboard's transitions come from during a run. Each source writes into the ring it
// was started with, stamping every transition with the performance counter as close to the key
// as it can; auto-repeated presses never reach the ring.
class IKeySource
{
public:
    enum class Kind
    {
        X11,   // the run window's X11 key events, stamped when read from the X connection
        Evdev, // the kernel's keyboard devices, stamped by the kernel (needs the 'input' group)
        Sim    // key events delivered to the program's windows, and keys injected by tests
    };

    virtual ~IKeySource() = default;

    virtual Kind kind() const = 0;
    // For the log: the source and what it reads.
    virtual QString description() const = 0;
    // Starts feeding ring (which must outlive the source or the next stop()); false with a
    // reason in error when the source cannot work here.
    virtual bool start(KeyRing& ring, QString& error) = 0;
    virtual void stop() = 0;
    // Reads what arrived since the last call; sources fed by events need nothing (default).
    virtual void poll() {}
    // Whether a key, once started, ends the run thread's idle wait by itself (the source reads it
    // in the run thread's event loop and wakes the run queue through the ring) rather than waiting
    // for the next poll or for Qt to deliver the window's own copy.
    virtual bool wakesRunThread() const { return false; }
};

// The source named by the environment variable ARVELLA_KEY_SOURCE ("x11" or "evdev", any case)
// on the real platform, X11 when unset; the simulated source on the simulated platform. Another
// value is reported once on stderr and the X11 source is used.
IKeySource::Kind selectedKeySourceKind();
std::unique_ptr<IKeySource> createKeySource(IKeySource::Kind kind);
QString keySourceName(IKeySource::Kind kind);

} // namespace arvella::platform
