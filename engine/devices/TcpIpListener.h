#pragma once

#include "engine/devices/PendingTextTarget.h"
#include "engine/devices/TcpIpListenerInput.h"
#include "engine/devices/TcpIpServer.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/model/Element.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

namespace arvella {

// The <tcpiplistener> element: a trial whose input device names it takes its response from
// another program over TCP. While the trial's response window is open the listener waits for a
// client to connect and send one message (ended by shutting down its sending direction); the
// message's text is the response, the /onmessagereceived commands run, and the evaluated /response
// text goes back to the client on the same connection.
//
// Each trial that uses it binds the port when it attaches, listens while its window is open and
// closes the socket when the window closes. /port = 0 lets the system choose a port at the first
// bind, which the later trials of the script bind again; the chosen port is announced in a
// warning and read through the port property.
//
// In the simulated run modes the text the simulated participant gives arrives as a pending
// message (PendingTextTarget) and answers the trial as a client's would, without a reply.
class TcpIpListener final : public Element, public TcpIpListenerInput, public PendingTextTarget
{
public:
    static constexpr qint32 MaximumPort = 32767;

    explicit TcpIpListener(const QString& name);
    ~TcpIpListener() override;

    // ---- PropertyBag
    // port (the chosen one once the system chose it for /port = 0), response (the evaluated
    // /response, an empty text without one), lastmessage; then the element's.
    bool getProperty(Property& property, ExpressionValue& value) override;
    // port (0 to 32767, else the write fails), response (becomes the value, a text that is sent as
    // it is); then the element's.
    bool setProperty(Property& property, const ExpressionValue& value) override;
    void registerProperties() override;

    // ---- Element
    // /port (0 to 32767), /onmessagereceived (an expression list, appended), /response (an
    // expression); any other to the element. A failure of the parsers is "Unable to parse
    // command.".
    bool setAttribute(AttributeCommand& command) override;

    // ---- TcpIpListenerInput
    void resetListener() override;
    bool listen() override;
    void closeListener() override;
    bool pollMessage(QString& text) override;
    bool waitForMessage(QString& text) override;

    // ---- PendingTextTarget
    void setPendingText(const QString& text) override;

    // ---- State
    // The port of /port or of the property.
    qint32 port() const { return m_port; }
    // The port in use: the one bound now, else the one the system chose for port 0 earlier, else
    // port().
    qint32 effectivePort() const;
    const QString& lastMessage() const { return m_lastMessage; }
    ExpressionSetting* responseSetting() const { return m_response.get(); }
    TcpIpServer& server() { return m_server; }

private:
    // An abort pending, after one step of the run thread's pump.
    bool pumpOneMessage() const;
    bool isAborting() const;
    bool isSimulatedRun() const;
    // A message arrived (from a client, or simulated): the last message, the commands, and for a
    // client the reply.
    void handleMessage(const QString& text, bool fromClient);
    QString evaluatedResponse();

    qint32 m_port = 0;
    // The port the system chose at the first bind of port 0; 0 until then.
    quint16 m_chosenPort = 0;
    std::unique_ptr<ExpressionSetting> m_response;
    ExpressionSettingList m_messageCommands;
    TcpIpServer m_server;
    QString m_lastMessage;
    std::optional<QString> m_pendingText;
};

} // namespace arvella
