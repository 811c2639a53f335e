#pragma once

namespace arvella {

// An object on the screen that changes by itself while the run waits (the clock element, the
// media player): the run window refreshes every registered one on each step of its message pump
// and presents once when any of them changed the screen.
class IUpdatable
{
public:
    virtual ~IUpdatable() = default;
    // Refreshes the object; true when it changed what is on the screen.
    virtual bool update() = 0;
};

} // namespace arvella
