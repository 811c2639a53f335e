#pragma once

#include "engine/flow/Event.h"

namespace arvella {

// A block or expt until their own classes exist: an Event that parses the event attributes itself
// and every other attribute as a plain element does, answers the event properties, fires its
// commands up the parent chain and becomes the parent of the events its /trials or /blocks name
// once it is built, so that settings are inherited along trial, block and expt. Running does
// nothing: the run passes over it (ExptServices is not implemented, so an expt is not run).
class PlainEvent : public Event
{
public:
    using Event::Event;
    ~PlainEvent() override;

    // Does nothing; true.
    bool run(qint32 first, qint32 second) override;
    // The events of its list (/trials of a block, /blocks of an expt) take it as their parent and
    // their members.
    void validate() override;
};

} // namespace arvella
