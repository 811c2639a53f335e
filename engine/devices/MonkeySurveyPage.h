#pragma once

namespace arvella {

// A survey page that answers its own items in the simulated run modes. Survey pages implement it;
// a simulated survey click that names anything else is dropped.
class MonkeySurveyPage
{
public:
    virtual ~MonkeySurveyPage() = default;
    virtual void generateMonkeyResponses() = 0;
    // Whether the page shows its back button, which the monkey then presses now and then.
    virtual bool isBackButtonShown() const { return false; }
};

} // namespace arvella
