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

// The run's update list: the objects the run window refreshes on each step of its pump. The run
// window keeps it and installs itself in its run context (RunContext::animationList), where the
// engine's objects find it. The list observes: an object takes itself off before it goes away.
class AnimationList
{
public:
    virtual ~AnimationList() = default;
    // Adds the object unless it is listed already: an object is on the list at most once.
    virtual void addAnimation(IUpdatable* animation) = 0;
    // Takes the object off the list; nothing when it is not on it.
    virtual void removeAnimation(IUpdatable* animation) = 0;
    virtual bool hasAnimation(const IUpdatable* animation) const = 0;
};

} // namespace arvella
