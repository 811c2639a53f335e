#pragma once

#include <QtGlobal>

namespace arvella {

class Element;

// What the run manager needs of an event element (expt, block, survey, trial and the question and
// page elements) to run the experiment. The event classes implement it; an element that does not
// (a plain element of an event type, as every event is until its class exists) is never run: the
// run passes it over as if it were not there.
class EventServices
{
public:
    virtual ~EventServices() = default;

    // Evaluates the event's /skip expressions: true as soon as one is true, and the run then
    // passes the event over.
    virtual bool shouldSkip() = 0;
    // Runs the event; false on a failure that ends the run. The run manager calls an expt with
    // (1, 0), a block or survey with (its block number, 0), and a trial with (1, its trial
    // number); numbers count from 1 over the events that run.
    virtual bool run(qint32 first, qint32 second) = 0;

    // The event as the run sees it: the element when it implements these services, else null
    // (also for null).
    static EventServices* of(Element* element);
};

// What the run manager needs of an expt beyond running it: the event its branch chose (the event
// services are a virtual base, so that an event class may implement both). Its
// between-subjects groups, in which the run writes the assigned group before the expts run, are
// the element's own (Element::subjectGroups).
class ExptServices : public virtual EventServices
{
public:
    // The event the expt's branch chose in its last run, which the run takes next; the expt
    // forgets it. Null when none.
    virtual Element* takeBranchTarget() = 0;

    static ExptServices* of(Element* element);
};

} // namespace arvella
