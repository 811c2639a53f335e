/*
 * Builds the engine's messages, keeps their text on one line and routes them from the sending
 * thread to a receiver. The notify helpers fill in a message and pass it to dispatchMessage, which
 * tries the thread's sink first, then the current run context, and falls back to standard error
 * for problems alone. Sinks nest by scope, each remembering the one it replaced.
 */
#include "engine/host/RuntimeMessage.h"

#include "engine/host/RunContext.h"

#include <cstdio>

namespace arvella {

namespace {

// Indexed by the enum's numeric value, so the order must follow RuntimeMessageKind. A kind added
// without a name here still compiles and leaves a null pointer at the end of the table.
const char* const KindNames[RuntimeMessageKindCount] = {
    "Text", "ScriptBold", "ScriptError", "ScriptWarning", "Message", "ExecutionError", "Debug", "Data",
};

} // namespace

QString runtimeMessageKindName(RuntimeMessageKind kind)
{
    // A value cast from an integer outside the enum gives a null string instead of a read past the
    // table.
    const int index = static_cast<int>(kind);
    if (index < 0 || index >= RuntimeMessageKindCount)
        return QString();
    return QString::fromLatin1(KindNames[index]);
}

RuntimeMessageData::RuntimeMessageData(RuntimeMessageKind kind, const QString& text,
                                       ElementTypeCode elementType, const QString& elementName,
                                       const QString& attribute)
    : kind(kind), text(flattenLines(text)), elementType(elementType), elementName(elementName),
      attribute(attribute)
{
}

// Works on its own copy of the text. Each break character becomes one space, so the length stays
// the same: "a\r\nb" turns into "a", two spaces and "b".
QString RuntimeMessageData::flattenLines(QString text)
{
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

RuntimeMessage::RuntimeMessage() : d(new RuntimeMessageData) {}

RuntimeMessage::RuntimeMessage(RuntimeMessageKind kind, const QString& text, ElementTypeCode elementType,
                               const QString& elementName, const QString& attribute)
    : d(new RuntimeMessageData(kind, text, elementType, elementName, attribute))
{
}

QString RuntimeMessage::elementTypeName() const
{
    const QString keyword = elementTypeKeyword(d->elementType);
    return keyword.isEmpty() ? QStringLiteral("unknown") : keyword;
}

QString RuntimeMessage::element() const
{
    if (d->elementName.isEmpty())
        return elementTypeName();
    return QStringLiteral("%1.%2").arg(elementTypeName(), d->elementName);
}

// Each setter goes through the non-const pointer, which copies a shared record first.
void RuntimeMessage::setKind(RuntimeMessageKind kind)
{
    d->kind = kind;
}

void RuntimeMessage::setText(const QString& text)
{
    // Flattens as the constructor does, so replacing the text cannot bring line breaks back in.
    d->text = RuntimeMessageData::flattenLines(text);
}

void RuntimeMessage::setElementType(ElementTypeCode elementType)
{
    d->elementType = elementType;
}

void RuntimeMessage::setElementName(const QString& elementName)
{
    d->elementName = elementName;
}

void RuntimeMessage::setAttribute(const QString& attribute)
{
    d->attribute = attribute;
}

MessageLog::~MessageLog() = default;

namespace {
// One slot per thread: a sink catches only what is sent on the thread that installed it.
thread_local ThreadMessageSink::Sink t_messageSink = nullptr;
} // namespace

ThreadMessageSink::ThreadMessageSink(Sink sink) : m_previous(t_messageSink)
{
    t_messageSink = sink;
}

// Puts the outer sink back, so nested sinks must be destroyed in reverse order and on the thread
// that made them; otherwise a sink that is already gone could be reinstated.
ThreadMessageSink::~ThreadMessageSink()
{
    t_messageSink = m_previous;
}

void dispatchMessage(const RuntimeMessage& message)
{
    // A sink takes the message whole: from here it reaches neither the log nor the host, and an
    // execution error is not counted in the run context.
    if (t_messageSink) {
        t_messageSink(message);
        return;
    }
    if (const RunContext* context = RunContext::current()) {
        context->dispatch(message);
        return;
    }
    // No script, so no run and no host: problems are kept where a developer or a command-line
    // user sees them.
    switch (message.kind()) {
    case RuntimeMessageKind::ScriptError:
    case RuntimeMessageKind::ScriptWarning:
    case RuntimeMessageKind::ExecutionError:
        writeToStandardError(message);
        break;
    default:
        break;
    }
}

void writeToStandardError(const RuntimeMessage& message)
{
    QString line = message.kindName() + QStringLiteral(": ");
    // The notify helpers without an element pass type -1 and an empty name, which leaves the
    // source out: "Debug: text". With type keyword "trial", name "a" and attribute "b" the line
    // starts "ScriptError: trial.a b: ".
    if (message.elementType() >= 0 || !message.elementName().isEmpty()) {
        line += message.element();
        if (!message.attribute().isEmpty())
            line += QLatin1Char(' ') + message.attribute();
        line += QStringLiteral(": ");
    }
    line += message.text() + QLatin1Char('\n');
    // The temporary byte array lives until the end of the full expression, so the pointer stays
    // valid throughout the call.
    std::fputs(line.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

void notify(RuntimeMessageKind kind, const QString& text, ElementTypeCode elementType,
            const QString& elementName, const QString& attribute)
{
    dispatchMessage(RuntimeMessage(kind, text, elementType, elementName, attribute));
}

void notifyMessage(const QString& text)
{
    notify(RuntimeMessageKind::Message, text, -1, QString(), QString());
}

void notifyDebug(const QString& text)
{
    notify(RuntimeMessageKind::Debug, text, -1, QString(), QString());
}

void notifyScriptWarning(const QString& text)
{
    notify(RuntimeMessageKind::ScriptWarning, text, -1, QString(), QString());
}

void notifyExecutionError(const QString& text)
{
    notify(RuntimeMessageKind::ExecutionError, text, -1, QString(), QString());
}

// The multi-argument arg() fills every placeholder in one pass; chained arg() calls would rescan
// the first argument and replace a "%2" written inside it.
void notifyExecutionError(const QString& format, const QString& text)
{
    notifyExecutionError(format.arg(text));
}

void notifyExecutionError(const QString& format, const QString& text, int number)
{
    notifyExecutionError(format.arg(text, QString::number(number)));
}

void notifyExecutionError(const QString& format, const QString& text1, const QString& text2)
{
    notifyExecutionError(format.arg(text1, text2));
}

void notifyExecutionError(const QString& format, int number)
{
    notifyExecutionError(format.arg(QString::number(number)));
}

void notifyExecutionError(const QString& format, unsigned int number, const QString& text)
{
    // Converted as unsigned, so 4294967295 prints as written and not as -1.
    notifyExecutionError(format.arg(QString::number(number), text));
}

void registerRuntimeMessageType()
{
    // Registers the qualified name, by which Qt can look the type up when a queued connection
    // carries a message to another thread.
    qRegisterMetaType<RuntimeMessage>("arvella::RuntimeMessage");
}

} // namespace arvella
