#include "engine/data/TrialRunFacts.h"

#include "engine/flow/Trial.h"

namespace arvella {

TrialRunFacts trialRunFacts(Trial& trial)
{
    TrialRunFacts facts;
    facts.blockNumber = trial.blockNumber();
    facts.trialNumber = trial.trialNumber();
    facts.preTrialPause = trial.preTrialPauseMs();
    facts.postTrialPause = trial.postTrialPauseMs();
    facts.trialDuration = trial.trialDurationMs();
    return facts;
}

QList<Element*> recordedStimuli(Trial& trial)
{
    QList<Element*> stimuli;
    // The response messages shown are those whose values match the last response.
    trial.gatherStimuli(stimuli, Trial::GatherShown, trial.responseMatch(trial.lastResponse()));
    return stimuli;
}

} // namespace arvella
