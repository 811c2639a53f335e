#include "engine/data/TrialRunFacts.h"

#include "engine/expressions/ExpressionSetting.h"
#include "engine/flow/Trial.h"
#include "engine/responses/ResponseEvent.h"

namespace arvella {

namespace {

template <class T>
TrialRunFacts factsOf(T& trial)
{
    TrialRunFacts facts;
    if constexpr (requires { trial.blockNumber(); trial.trialNumber(); }) {
        facts.blockNumber = trial.blockNumber();
        facts.trialNumber = trial.trialNumber();
    }
    if constexpr (requires { trial.preTrialPauseMs(); trial.postTrialPauseMs(); trial.trialDurationMs(); }) {
        facts.preTrialPause = trial.preTrialPauseMs();
        facts.postTrialPause = trial.postTrialPauseMs();
        facts.trialDuration = trial.trialDurationMs();
    } else {
        const auto evaluatedNow = [](ExpressionSetting* setting) -> qint64 {
            return setting != nullptr ? setting->evaluateInteger() : 0;
        };
        facts.preTrialPause = evaluatedNow(trial.preTrialPause());
        facts.postTrialPause = evaluatedNow(trial.postTrialPause());
        facts.trialDuration = evaluatedNow(trial.trialDuration());
    }
    return facts;
}

template <class T>
QList<Element*> shownStimuliOf(T& trial)
{
    QList<Element*> stimuli;
    if constexpr (requires { trial.lastResponse(); }) {
        // The response messages shown are those whose values match the last response.
        trial.gatherStimuli(stimuli, Trial::GatherShown, trial.responseMatch(trial.lastResponse()));
    } else {
        trial.gatherStimuli(stimuli, Trial::GatherShown);
    }
    return stimuli;
}

} // namespace

TrialRunFacts trialRunFacts(Trial& trial)
{
    return factsOf(trial);
}

QList<Element*> recordedStimuli(Trial& trial)
{
    return shownStimuliOf(trial);
}

} // namespace arvella
