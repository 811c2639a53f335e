#pragma once

namespace arvella {

class Element;

// Whether the script's data element records a trial (its /recorddata settings): a voicerecord
// trial keeps its spoken answer only when it does. The data element implements it; without it no
// trial is recorded.
class RecordingPolicy
{
public:
    virtual ~RecordingPolicy() = default;
    virtual bool shouldRecord(const Element* trial) const = 0;
};

} // namespace arvella
