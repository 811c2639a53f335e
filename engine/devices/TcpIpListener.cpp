/*
 * Takes a trial's response from a TCP client, or from a pending text in a simulated run. A window
 * runs through resetListener, which binds the port, then listen, then pollMessage or
 * waitForMessage, and ends with closeListener. Both sources meet in handleMessage, which stores
 * the text and runs the message commands before the poll returns; only a client gets a reply.
 * Polling also pumps the run thread, so a poll can end because of an abort instead of a message.
 */
#include "engine/devices/TcpIpListener.h"

#include "engine/expressions/ExpressionValue.h"
#include "engine/host/OpenEndedWait.h"
#include "engine/host/RunContext.h"
#include "engine/language/KeywordCodes.h"
#include "engine/language/TextScanning.h"
#include "engine/model/Property.h"
#include "engine/script/Script.h"
#include "platform/core/PerformanceCounter.h"

#include <exception>

namespace arvella {

namespace {

const QLatin1String UnableToParse{"Unable to parse command."};
const QLatin1String PortChosen{"/port is 0, so the system chose the port: clients connect to port %1."};

RunContext* currentRunContext()
{
    Script* script = Script::current();
    return script != nullptr ? &script->runContext() : nullptr;
}

} // namespace

TcpIpListener::TcpIpListener(const QString& name) : Element(name, QString(), element::tcpiplistener) {}

TcpIpListener::~TcpIpListener() = default;

// ---- PropertyBag ---------------------------------------------------------------------------------

void TcpIpListener::registerProperties()
{
    Element::registerProperties();
    addProperty(prop::port, false, -1, -1);
    addProperty(prop::response, false, -1, -1);
    addProperty(prop::lastmessage, true, -1, -1);
}

bool TcpIpListener::getProperty(Property& property, ExpressionValue& value)
{
    switch (property.code()) {
    case prop::port:
        // Gives the port in use, which can differ from the value last written: while a socket is
        // bound, its port is read here.
        value.setInt64(effectivePort());
        return true;
    case prop::response:
        value.setQuotedString(evaluatedResponse());
        return true;
    case prop::lastmessage:
        value.setQuotedString(m_lastMessage);
        return true;
    default:
        return Element::getProperty(property, value);
    }
}

bool TcpIpListener::setProperty(Property& property, const ExpressionValue& value)
{
    switch (property.code()) {
    case prop::port: {
        const qint64 port = value.resolved().toInteger();
        if (port < 0 || port > MaximumPort)
            return false;
        m_port = qint32(port);
        // A port chosen earlier by the system is forgotten, so writing 0 again makes the next bind
        // choose afresh. A socket already bound is not touched; the new port takes effect at the
        // next resetListener.
        m_chosenPort = 0;
        return true;
    }
    case prop::response:
        // A later write changes the existing setting, so a pointer from responseSetting stays
        // valid; the /response attribute replaces the object instead.
        if (!m_response)
            m_response = std::make_unique<ExpressionSetting>(this, value);
        else
            m_response->setValue(value);
        return true;
    default:
        return Element::setProperty(property, value);
    }
}

// ---- Element -------------------------------------------------------------------------------------

bool TcpIpListener::setAttribute(AttributeCommand& command)
{
    const QString& text = command.value;
    try {
        switch (command.code) {
        case attr::port: {
            // Parsed into a local, so a setting that fails leaves the port as it was.
            int port = m_port;
            const int result = checkAttributeEnd(text, parseIntegerInRange(text, 0, 0, MaximumPort, port), 0);
            if (result < 0)
                return false;
            m_port = port;
            m_chosenPort = 0;
            return true;
        }
        case attr::onmessagereceived:
            return parseExpressionAttribute(text, m_messageCommands) >= 0;
        case attr::response: {
            const QString expression = text.trimmed();
            if (expression.isEmpty()) {
                formatSettingError(QString(parserMessage::InvalidSetting), expression);
                return false;
            }
            m_response = std::make_unique<ExpressionSetting>(this, expression);
            return true;
        }
        default:
            return Element::setAttribute(command);
        }
    } catch (const std::exception&) {
        reportError(QString(UnableToParse));
        return false;
    }
}

// ---- The response window -------------------------------------------------------------------------

qint32 TcpIpListener::effectivePort() const
{
    if (const quint16 bound = m_server.boundPort(); bound != 0)
        return bound;
    if (m_port == 0 && m_chosenPort != 0)
        return m_chosenPort;
    return m_port;
}

void TcpIpListener::resetListener()
{
    // Nothing from an earlier window may answer this one, so a pending text has to be set after
    // this call.
    m_pendingText.reset();
    m_lastMessage.clear();
    if (m_port != 0) {
        m_server.bindPort(quint16(m_port));
        return;
    }
    // The port the system chose before is bound again, so that clients keep one port for the
    // script; should another program have taken it meanwhile, the system chooses anew.
    if (m_chosenPort != 0 && m_server.bindPort(m_chosenPort, false))
        return;
    if (!m_server.bindPort(0))
        return;
    // Known only after the bind. The warning appears when a port is newly chosen, not when the
    // earlier one is bound again.
    m_chosenPort = m_server.boundPort();
    reportTextWarning(QString(PortChosen), QString::number(m_chosenPort));
}

bool TcpIpListener::listen()
{
    return m_server.listen();
}

void TcpIpListener::closeListener()
{
    m_server.close();
}

// Without a current script there is nothing to abort, and pumpOneMessage then pumps nothing.
bool TcpIpListener::isAborting() const
{
    const RunContext* context = currentRunContext();
    if (context == nullptr)
        return false;
    return context->stopFlags().anyRequested();
}

bool TcpIpListener::isSimulatedRun() const
{
    const RunContext* context = currentRunContext();
    return context != nullptr && context->isSimulatedRun();
}

bool TcpIpListener::pumpOneMessage() const
{
    // Checked on both sides of the pump: a pending abort keeps further messages from being
    // handled, and the pumped message may itself request one.
    if (isAborting())
        return true;
    if (const RunContext* context = currentRunContext())
        context->pumpMessage();
    return isAborting();
}

// True also stands for an abort, and text is then left as the caller passed it. Callers must look
// at the stop flags before they take text as a response.
bool TcpIpListener::pollMessage(QString& text)
{
    // One message of the run thread per turn: the abort keys answer while a client sends.
    if (pumpOneMessage())
        return true;
    // Taken once, and removed before the commands run. When no text is pending, a simulated run
    // goes on to look for a client like any other.
    if (isSimulatedRun() && m_pendingText) {
        text = *m_pendingText;
        m_pendingText.reset();
        handleMessage(text, false);
        return true;
    }
    QString received;
    if (!m_server.receive(received))
        return false;
    text = received;
    handleMessage(received, true);
    return true;
}

// Returns only with a message or an abort, so the result is true either way and tells the caller
// nothing about which.
bool TcpIpListener::waitForMessage(QString& text)
{
    platform::IClock& clock = platform::clock();
    // A client that can never come stops the run; the next poll finds the abort.
    OpenEndedWait wait;
    while (!pollMessage(text)) {
        // Sleeps about a millisecond between polls, frequency being counts per second: at
        // 10,000,000 that is 10,000 counts. Without the pause the loop would keep a processor core
        // busy.
        if (!wait.nothingCanEnd())
            clock.idleUntil(clock.counts() + clock.frequency() / 1000, nullptr);
    }
    return true;
}

void TcpIpListener::setPendingText(const QString& text)
{
    m_pendingText = text;
}

void TcpIpListener::handleMessage(const QString& text, bool fromClient)
{
    // Stored first, so that the commands can read the new text through the lastmessage property.
    m_lastMessage = text;
    runCommands(&m_messageCommands);
    // The reply goes once the commands have run (they may change what it says); the connection
    // closes after it, or at once without one.
    if (fromClient)
        m_server.send(evaluatedResponse());
}

// Serves both the reply and the response property, so reading the property evaluates the setting
// as a reply would.
QString TcpIpListener::evaluatedResponse()
{
    return m_response ? m_response->toString() : QString();
}

} // namespace arvella
