#pragma once

#include "editor/documents/DocumentInfo.h"
#include "engine/host/RuntimeMessage.h"

#include <QMetaType>
#include <QSharedData>
#include <QSharedDataPointer>

// Which document's run produced a message: its DocumentInfo, null until the controller that
// started the run decorates the message.
class RuntimeMessageOrigin : public QSharedData
{
public:
    DocumentInfoPointer documentInfo;
};

// A message of the engine as the program passes it around: the engine's record and its origin,
// two shared handles copied by reference. Changing the origin detaches it first, so a copy
// handed on earlier keeps the origin it had. Registered with Qt's meta-type system as
// "RuntimeMessage" (the engine's handle goes by "arvella::RuntimeMessage").
class RuntimeMessage
{
public:
    // An empty engine record (Text, no text, no element) and an empty origin.
    RuntimeMessage();
    // The engine's message with an empty origin.
    explicit RuntimeMessage(const arvella::RuntimeMessage& engineMessage);
    RuntimeMessage(const RuntimeMessage& other);
    RuntimeMessage& operator=(const RuntimeMessage& other) = default;
    ~RuntimeMessage() = default;

    const arvella::RuntimeMessage& engineMessage() const { return m_message; }

    arvella::RuntimeMessageKind kind() const { return m_message.kind(); }
    QString kindName() const { return m_message.kindName(); }
    QString text() const { return m_message.text(); }
    int elementType() const { return m_message.elementType(); }
    QString elementName() const { return m_message.elementName(); }
    QString attribute() const { return m_message.attribute(); }
    // The element type's keyword, "unknown" when there is none.
    QString elementTypeName() const { return m_message.elementTypeName(); }
    // "type.name", the type keyword alone when the name is empty ("unknown" without element).
    QString element() const { return m_message.element(); }

    // The document whose run produced the message, with a reference added; null when unknown.
    DocumentInfoPointer documentInfo() const;
    // Sets the origin's document, detaching a shared origin first.
    void setDocumentInfo(const DocumentInfoPointer& documentInfo);

    // The shared origin, for telling whether two messages share one.
    const RuntimeMessageOrigin* origin() const { return m_origin.constData(); }

private:
    arvella::RuntimeMessage m_message;
    QSharedDataPointer<RuntimeMessageOrigin> m_origin;
};

Q_DECLARE_METATYPE(RuntimeMessage)

// Registers the program's message under "RuntimeMessage" (once; later calls find it).
void registerShellRuntimeMessageType();
