#pragma once

#include "engine/script/Script.h"

#include <QHash>
#include <QList>
#include <QString>

#include <vector>

namespace arvella {

class Trial;

// The trials of a script filed by the code they are known by in the data (Trial::declaredTrialCode),
// compared without regard to letter case, so that a trial finds the others that share its code
// without comparing itself with every trial. Made from the trials family; the trials under one
// code come in the family's key order. It observes the trials: whoever keeps it drops it when the
// family changes (Script::trialCodes).
class TrialCodeIndex
{
public:
    explicit TrialCodeIndex(const ElementMap& trials);

    // The trials filed under the code (any case), in the family's key order; the asking trial
    // among them when it is filed there. Observing.
    QList<Trial*> trialsUnder(const QString& code) const;
    // Files the trial again under the code it declares now: a trial's code changes while its own
    // attributes are applied. A trial the index does not hold stays out.
    void refile(Trial* trial);
    bool contains(const Element* element) const;

    // The form codes are filed under: simple case folding, which equals exactly when
    // QString::compare without case says equal.
    static QString fileKey(const QString& code);

private:
    struct Entry
    {
        QString familyKey;
        Trial* trial = nullptr;
    };
    struct Filing
    {
        QString code;
        QString familyKey;
    };

    void file(Trial* trial, const QString& code, const QString& familyKey);

    QHash<QString, std::vector<Entry>> m_byCode;
    QHash<const Element*, Filing> m_filings;
};

} // namespace arvella
