#pragma once

#include "engine/language/KeywordLookup.h"

#include <QMetaType>
#include <QSharedData>
#include <QSharedDataPointer>
#include <QString>

namespace arvella {

// What a message is about; the host colours, files and counts messages by it.
enum class RuntimeMessageKind : qint32
{
    Text = 0,           // progress and report lines, element headings
    ScriptBold = 1,     // headings of the build
    ScriptError = 2,    // an error in the script
    ScriptWarning = 3,  // a warning about the script
    Message = 4,        // information for the user
    ExecutionError = 5, // a failure that is not the script's fault; also logged
    Debug = 6,          // diagnostic lines
    Data = 7,           // the path of a data file produced
};

inline constexpr int RuntimeMessageKindCount = 8;

// Name of a kind ("Text" ... "Data"), or an empty text for a value outside the table.
QString runtimeMessageKindName(RuntimeMessageKind kind);

// The record shared by every handle of one message. QSharedData holds the atomic count, which
// starts at 0.
class RuntimeMessageData : public QSharedData
{
public:
    RuntimeMessageData() = default;
    // Line feeds and then carriage returns in the text each become one blank: the host shows a
    // message on one line.
    RuntimeMessageData(RuntimeMessageKind kind, const QString& text, ElementTypeCode elementType,
                       const QString& elementName, const QString& attribute);

    static QString flattenLines(QString text);

    RuntimeMessageKind kind = RuntimeMessageKind::Text;
    QString text;
    ElementTypeCode elementType = -1;
    QString elementName;
    QString attribute;
};

// Handle of one engine message. Copies share the record; a setter copies a shared record first,
// so a holder never changes what other holders see.
class RuntimeMessage
{
public:
    // An empty Text message without element.
    RuntimeMessage();
    RuntimeMessage(RuntimeMessageKind kind, const QString& text, ElementTypeCode elementType = -1,
                   const QString& elementName = QString(), const QString& attribute = QString());

    RuntimeMessageKind kind() const { return d->kind; }
    QString kindName() const { return runtimeMessageKindName(d->kind); }
    QString text() const { return d->text; }
    ElementTypeCode elementType() const { return d->elementType; }
    QString elementName() const { return d->elementName; }
    QString attribute() const { return d->attribute; }

    // The element type's keyword, "unknown" when there is none.
    QString elementTypeName() const;
    // "type.name", the type keyword alone when the name is empty ("unknown" without element).
    QString element() const;

    void setKind(RuntimeMessageKind kind);
    // The text is flattened like the constructor's.
    void setText(const QString& text);
    void setElementType(ElementTypeCode elementType);
    void setElementName(const QString& elementName);
    void setAttribute(const QString& attribute);

    // The shared record, for telling whether two handles share one.
    const RuntimeMessageData* record() const { return d.constData(); }

private:
    QSharedDataPointer<RuntimeMessageData> d;
};

// The host's receiver of every message, called synchronously on the sending thread. The host
// installs it in the run's context (RunContext::setNotifyCallback).
using NotifyCallback = void (*)(const RuntimeMessage&);

// Whatever keeps the engine's log; it receives every execution error before the host does. The
// host installs the logger in the run's context (RunContext::setMessageLog).
class MessageLog
{
public:
    virtual ~MessageLog();
    virtual void logMessage(const RuntimeMessage& message) = 0;
};

// Sends a message to the host of the current script, through its run context: an execution error
// is logged first, then the message goes to the notify callback; without a callback it is only
// logged (an execution error) and otherwise dropped. While no script exists there is no run and no
// host to receive anything (start-up, tools, editor checks): errors and warnings (script errors,
// script warnings, execution errors) are then written to stderr, so that a problem never vanishes
// without a trace; every other kind is dropped.
void dispatchMessage(const RuntimeMessage& message);

// While one exists on a thread, dispatchMessage on that thread hands every message to its sink
// instead: a worker thread that draws through engine code passes what that code reports to the
// run thread (postEngineReport) rather than sending it from the worker. Nests; the innermost wins.
class ThreadMessageSink
{
public:
    using Sink = void (*)(const RuntimeMessage& message);
    explicit ThreadMessageSink(Sink sink);
    ~ThreadMessageSink();
    ThreadMessageSink(const ThreadMessageSink&) = delete;
    ThreadMessageSink& operator=(const ThreadMessageSink&) = delete;

private:
    Sink m_previous;
};
// Writes "Kind: text" (with " [type.name attribute]" when the message has an element) and a line
// feed to stderr: the last resort for a message that no host receives.
void writeToStandardError(const RuntimeMessage& message);

void notify(RuntimeMessageKind kind, const QString& text, ElementTypeCode elementType,
            const QString& elementName, const QString& attribute);
void notifyMessage(const QString& text);
void notifyDebug(const QString& text);
void notifyScriptWarning(const QString& text);

// Execution errors without element. A format's placeholders are filled lowest-numbered first, in
// one pass, so a format may order them freely and an argument holding "%1" stays as it is.
void notifyExecutionError(const QString& text);
void notifyExecutionError(const QString& format, const QString& text);
void notifyExecutionError(const QString& format, const QString& text, int number);
void notifyExecutionError(const QString& format, const QString& text1, const QString& text2);
void notifyExecutionError(const QString& format, int number);
void notifyExecutionError(const QString& format, unsigned int number, const QString& text);

// Registers the handle with Qt's meta-type system under its qualified name
// "arvella::RuntimeMessage", for queued signal and slot calls; the short name belongs to the
// authoring program's message, which carries this one. Safe to call more than once.
void registerRuntimeMessageType();

} // namespace arvella

Q_DECLARE_METATYPE(arvella::RuntimeMessage)
