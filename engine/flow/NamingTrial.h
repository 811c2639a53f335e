#pragma once

#include "engine/flow/Trial.h"

namespace arvella {

// The <namingtrial> element: a trial answered aloud and recognised by the run's speech recogniser.
// Its input device is always speech, and its correct responses are its valid ones too: a word
// that is not among them is an invalid answer. The input device and the valid responses cannot be
// set.
class NamingTrial final : public Trial
{
public:
    NamingTrial(const QString& name, const QString& baseText);

    // Trial's defaults, then the input device speech.
    void applyDefaults() override;
    // /correctresponse fills the correct and the valid set; /inputdevice, /validresponse and
    // /validkeys are refused as unknown attributes.
    bool setAttribute(AttributeCommand& command) override;
};

} // namespace arvella
