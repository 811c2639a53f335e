#pragma once

#include "engine/responses/ResponseValues.h"

#include <QtGlobal>

#include <memory>

namespace arvella {

class Element;

// Which stimulus to show after a response, and for how long: the record behind /correctmessage,
// /errormessage and each /responsemessage. A /responsemessage record is shown whenever the
// response matches its values; the kind is what the other two consult.
class ResponseFeedback
{
public:
    // Kinds: not set by the script (inherit), no message, show the stimulus.
    static constexpr qint32 Unset = -1;
    static constexpr qint32 NoMessage = 0;
    static constexpr qint32 ShowStimulus = 1;

    // No stimulus, duration 0, an empty value set owned by this record (observing owner).
    explicit ResponseFeedback(Element* owner, qint32 kind = Unset)
        : kind(kind), matchValues(std::make_unique<CorrectResponseValues>(owner))
    {
    }
    virtual ~ResponseFeedback() = default;
    ResponseFeedback(const ResponseFeedback&) = delete;
    ResponseFeedback& operator=(const ResponseFeedback&) = delete;

    qint32 kind = Unset;
    // Observed; null when none is set.
    Element* stimulus = nullptr;
    // In ms; 0 shows the stimulus until the trial finishes.
    qint32 duration = 0;
    // The responses that trigger a /responsemessage.
    std::unique_ptr<CorrectResponseValues> matchValues;
};

} // namespace arvella
