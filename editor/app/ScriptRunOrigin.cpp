/*
 * Hooks into the runtime proxy's decorate signal for the object's lifetime and fills in a document
 * record where a message has none.
 */
#include "editor/app/ScriptRunOrigin.h"

#include "editor/app/ARRuntimeProxy.h"

ScriptRunOrigin::ScriptRunOrigin(const QString& path) : m_info(new DocumentInfo)
{
    m_info->setPath(path);
    const DocumentInfoPointer info = m_info;
    m_connection = QObject::connect(ARRuntimeProxy::instance(), &ARRuntimeProxy::decorate,
                                    [info](RuntimeMessage& message) {
                                        if (!message.documentInfo())
                                            message.setDocumentInfo(info);
                                    });
}

ScriptRunOrigin::~ScriptRunOrigin()
{
    // The lambda was connected without a context object, so nothing else ends the connection along
    // with this object.
    QObject::disconnect(m_connection);
}
