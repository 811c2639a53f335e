#pragma once

#include "engine/responses/ResponseValues.h"

#include <memory>

namespace arvella {

class Element;

// One /responsetrial of a trial: after a response that matches the values, this trial runs next.
// The trial appends the rule before parsing it, so a refused value leaves a rule without trial.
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
