/*
 * Two hashes are kept in step: one maps a folded code to its trials, sorted by family key, the
 * other maps a trial to the code and key it was filed with. The second lets a refile find the old
 * list once the trial already declares a new code. Both first filing and refiling end in file(),
 * which writes the two together.
 */
#include "engine/flow/TrialCodeIndex.h"

#include "engine/flow/Trial.h"

#include <algorithm>

namespace arvella {

TrialCodeIndex::TrialCodeIndex(const ElementMap& trials)
{
    m_filings.reserve(trials.size());
    // In key order: every list of trials under one code grows at its end.
    for (auto it = trials.cbegin(); it != trials.cend(); ++it) {
        // Null entries and elements that are not a Trial are skipped.
        if (auto* trial = dynamic_cast<Trial*>(it.value()))
            file(trial, fileKey(trial->declaredTrialCode()), it.key());
    }
}

QString TrialCodeIndex::fileKey(const QString& code)
{
    return code.toCaseFolded();
}

QList<Trial*> TrialCodeIndex::trialsUnder(const QString& code) const
{
    QList<Trial*> trials;
    const auto found = m_byCode.constFind(fileKey(code));
    if (found == m_byCode.cend())
        return trials;
    trials.reserve(qsizetype(found->size()));
    for (const Entry& entry : *found)
        trials.append(entry.trial);
    return trials;
}

void TrialCodeIndex::refile(Trial* trial)
{
    const auto filing = m_filings.find(trial);
    if (filing == m_filings.end())
        return;
    const QString code = fileKey(trial->declaredTrialCode());
    // A change of case only, "Abc" to "ABC", folds to the same code and moves nothing.
    if (code == filing->code)
        return;
    // Copied out because file() overwrites this filing.
    const QString familyKey = filing->familyKey;
    const auto old = m_byCode.find(filing->code);
    if (old != m_byCode.end()) {
        std::erase_if(*old, [trial](const Entry& entry) { return entry.trial == trial; });
        if (old->empty())
            m_byCode.erase(old);
    }
    file(trial, code, familyKey);
}

bool TrialCodeIndex::contains(const Element* element) const
{
    return m_filings.contains(element);
}

void TrialCodeIndex::file(Trial* trial, const QString& code, const QString& familyKey)
{
    std::vector<Entry>& entries = m_byCode[code];
    // Keeps key order on a refile too: "b" joining "a", "c" lands between them.
    const auto at = std::lower_bound(entries.begin(), entries.end(), familyKey,
                                     [](const Entry& entry, const QString& key) { return entry.familyKey < key; });
    entries.insert(at, Entry{familyKey, trial});
    m_filings.insert(trial, Filing{code, familyKey});
}

} // namespace arvella
