#pragma once

#include <QString>

namespace arvella {

// The start records a script's data element keeps when its /audit setting is on: each time a trial
// or block starts, "qualifiedname starttime" is appended. The data element implements it; the
// script holds the one of its data element.
class AuditTrail
{
public:
    virtual ~AuditTrail() = default;
    // Whether the data element's /audit setting is on.
    virtual bool isAuditing() const = 0;
    virtual void appendAuditEntry(const QString& entry) = 0;
};

} // namespace arvella
