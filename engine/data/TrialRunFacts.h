#pragma once

#include <QList>
#include <QtGlobal>

namespace arvella {

class Element;
class Trial;

// What a trial's last run leaves for its data row and its companion files: the block and trial
// numbers the run was given and the pauses and duration it evaluated (all 0 before its first
// run).
struct TrialRunFacts
{
    qint32 blockNumber = 0;
    qint32 trialNumber = 0;
    qint64 preTrialPause = 0;
    qint64 postTrialPause = 0;
    qint64 trialDuration = 0;
};

TrialRunFacts trialRunFacts(Trial& trial);

// The trial's recording list: the stimuli of its frames (the chosen member of a selection), then
// the feedback and response-message stimuli that its last response showed, the response window's
// stimuli and the drawing brush (Trial::gatherStimuli in its shown mode).
QList<Element*> recordedStimuli(Trial& trial);

} // namespace arvella
