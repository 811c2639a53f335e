#pragma once

#include "engine/responses/ResponseValues.h"

#include <memory>

namespace arvella {

class Element;

// One /responsetrial of a trial: after a response that matches the values, this trial runs next.
// A refused value leaves the rule without trial: the owner keeps only rules that name one.
class ResponseTrialRule
{
public:
    // No trial yet; an empty value set owned by the rule (observing owner).
    explicit ResponseTrialRule(Element* owner) : values(std::make_unique<CorrectResponseValues>(owner)) {}
    ResponseTrialRule(const ResponseTrialRule&) = delete;
    ResponseTrialRule& operator=(const ResponseTrialRule&) = delete;

    // Observed; set once the value parsed successfully.
    Element* trial = nullptr;
    std::unique_ptr<CorrectResponseValues> values;
};

} // namespace arvella
