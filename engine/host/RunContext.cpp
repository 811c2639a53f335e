#include "engine/host/RunContext.h"

#include "engine/attributes/PortSetting.h"
#include "engine/script/Script.h"

namespace arvella {

RunContext::RunContext() = default;

RunContext::~RunContext() = default;

namespace {

// Atomic because a message sent from another thread may read it during the lookup. It owns
// nothing, so a context must be taken out here before it is destroyed.
std::atomic<RunContext*> g_standIn{nullptr};

} // namespace

RunContext* RunContext::current()
{
    Script* script = Script::current();
    return script != nullptr ? &script->runContext() : g_standIn.load();
}

void RunContext::setStandIn(RunContext* context)
{
    g_standIn.store(context);
}

RunContext* RunContext::standIn()
{
    return g_standIn.load();
}

void RunContext::dispatch(const RuntimeMessage& message) const
{
    // The log records execution errors before the host sees them, so a host that ends the process
    // on an error still leaves the entry behind.
    if (message.kind() == RuntimeMessageKind::ExecutionError) {
        // Counted even when neither a log nor a callback is installed, so the error still shows in
        // executionErrorCount().
        ++m_executionErrors;
        if (MessageLog* log = messageLog())
            log->logMessage(message);
    }
    // The pointer is loaded once into a local, so a callback removed by another thread cannot
    // become null between the test and the call.
    if (NotifyCallback callback = notifyCallback())
        callback(message);
}

bool RunContext::pumpMessage() const
{
    return m_messagePump ? m_messagePump() : false;
}

RunClock* RunContext::setRunClock(RunClock* clock)
{
    RunClock* previous = m_runClock;
    m_runClock = clock;
    return previous;
}

bool RunContext::isSimulatedRun() const
{
    return m_simulatedRunQuery ? m_simulatedRunQuery() : false;
}

SerialDevice* RunContext::serialDevice(const PortSetting& setting) const
{
    // Testing the kind here means the provider is asked about com and xid settings only.
    if (!m_serialDeviceProvider || (setting.kind != InputDeviceCom && setting.kind != InputDeviceXid))
        return nullptr;
    return m_serialDeviceProvider(setting);
}

QStringList RunContext::missingPieces() const
{
    struct Piece
    {
        const char* name;
        bool present;
    };
    const Piece required[] = {
        {"notify callback", notifyCallback() != nullptr},
        {"message log", messageLog() != nullptr},
        {"run clock", m_runClock != nullptr},
        {"message pump", bool(m_messagePump)},
        {"simulated-run query", bool(m_simulatedRunQuery)},
        {"extent converter", m_extentConverter != nullptr},
        {"run window display", m_runWindowDisplay != nullptr},
        {"thread message handler", bool(m_threadMessageHandler)},
        {"hot key handler", bool(m_hotKeyHandler)},
    };
    QStringList missing;
    for (const Piece& piece : required) {
        if (!piece.present)
            missing << QString::fromLatin1(piece.name);
    }
    return missing;
}

bool RunContext::checkComplete() const
{
    const QStringList missing = missingPieces();
    if (missing.isEmpty())
        return true;
    const RuntimeMessage error(RuntimeMessageKind::ExecutionError,
                               QStringLiteral("The run cannot start: its host provided no %1.")
                                   .arg(missing.join(QStringLiteral(", "))));
    dispatch(error);
    // Without a receiver the report would reach the log at best.
    if (notifyCallback() == nullptr)
        writeToStandardError(error);
    return false;
}

void RunContext::reportCapabilities() const
{
    if (m_capabilitiesReporter)
        m_capabilitiesReporter();
}

} // namespace arvella
