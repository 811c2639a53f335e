#pragma once

#include <QString>

namespace arvella {

// An element that answers with a text that arrived for it (the TCP listener): simulated input
// hands it the text a real client would have sent.
class PendingTextTarget
{
public:
    virtual ~PendingTextTarget() = default;
    // Stores text as the pending message text and marks it present.
    virtual void setPendingText(const QString& text) = 0;
};

} // namespace arvella
