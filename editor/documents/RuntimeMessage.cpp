/*
 * Pairs an engine record with its origin and registers the type as soon as the first message is
 * constructed.
 */
#include "editor/documents/RuntimeMessage.h"

void registerShellRuntimeMessageType()
{
    // The static initialiser runs once, on the first call, so each constructor can call this
    // cheaply.
    static const int id = qRegisterMetaType<RuntimeMessage>("RuntimeMessage");
    (void)id;
}

RuntimeMessage::RuntimeMessage() : m_origin(new RuntimeMessageOrigin)
{
    registerShellRuntimeMessageType();
}

RuntimeMessage::RuntimeMessage(const arvella::RuntimeMessage& engineMessage)
    : m_message(engineMessage), m_origin(new RuntimeMessageOrigin)
{
    registerShellRuntimeMessageType();
}

RuntimeMessage::RuntimeMessage(const RuntimeMessage& other)
    : m_message(other.m_message), m_origin(other.m_origin)
{
    registerShellRuntimeMessageType();
}

DocumentInfoPointer RuntimeMessage::documentInfo() const
{
    // Reading through the const pointer leaves a shared origin undetached.
    return m_origin->documentInfo;
}

void RuntimeMessage::setDocumentInfo(const DocumentInfoPointer& documentInfo)
{
    m_origin->documentInfo = documentInfo;
}
