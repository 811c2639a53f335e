#include "engine/native/host/EngineHost.h"

#include "engine/host/RunContext.h"

namespace arvella {

// Interim: the run manager and the host calls come with the run manager's work; until then a run
// reports that running is not available.

namespace {

const char* const RunModeWords[] = {"human", "monkey", "fast"};

} // namespace

int runModeOfWord(const QString& word)
{
    for (int mode = 0; mode < 3; ++mode) {
        if (word.compare(QLatin1String(RunModeWords[mode]), Qt::CaseInsensitive) == 0)
            return mode;
    }
    return RunModeIdle;
}

bool initializeEngine(const QByteArray&, HostNotifyCallback, HostDebugCallback)
{
    return true;
}

bool runScript(const QString&, const QString&, const QString&, const QString&, const QString&, const QString&,
               const QString&, const QString&)
{
    notifyExecutionError(QStringLiteral("Running scripts is not available yet."));
    return false;
}

bool runScriptFile(const QString&, const QString&, const QString&, const QString&, int, const QString&,
                   const QString&)
{
    notifyExecutionError(QStringLiteral("Running scripts is not available yet."));
    return false;
}

bool runBatch(const QString&, const QString&, const QString&, int, const QString&, const QString&)
{
    return true;
}

bool loadScript(const QString&, const QString&, const QString&, const QString&, const QString&)
{
    return false;
}

void notifyProcedure(const RuntimeMessage&) {}

void finishRun() {}

int currentRunMode()
{
    return RunModeIdle;
}

RunContext& hostRunContext()
{
    static RunContext context;
    return context;
}

} // namespace arvella
