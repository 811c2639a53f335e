#pragma once

// A stimulus stand-in for the tests of sets and frames: it records what it is asked to do in a
// log shared by the stimuli of one test and answers as told.

#include "engine/stimuli/Stimulus.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace arvella::testing {

class RecordingStimulus : public Stimulus
{
public:
    RecordingStimulus(const QString& name, ElementTypeCode type, QStringList* log)
        : Stimulus(name, QString(), type), m_log(log)
    {
    }

    bool draw() override { return record(QStringLiteral("draw"), drawSucceeds); }
    bool start() override { return record(QStringLiteral("start"), startSucceeds); }
    bool erase() override { return record(QStringLiteral("erase"), eraseSucceeds); }
    bool isPlaying() const override { return playing; }
    void addOnset(qint64 onset) override { onsets.append(onset); }

    bool drawSucceeds = true;
    bool startSucceeds = true;
    bool eraseSucceeds = true;
    bool playing = false;
    QList<qint64> onsets;

private:
    // "draw a", "erase b"... in the shared log.
    bool record(const QString& what, bool result)
    {
        if (m_log)
            m_log->append(what + QLatin1Char(' ') + name());
        return result;
    }

    QStringList* m_log = nullptr;
};

} // namespace arvella::testing
