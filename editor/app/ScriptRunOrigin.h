#pragma once

#include "editor/documents/DocumentInfo.h"

#include <QMetaObject>
#include <QString>

// While it lives, every message of the runtime bridge that no document claimed is given the
// origin of the script at path: a document record without controller, so that once the editor
// opens the message leads to the script's tab by its path. A command-line run makes one around
// its run.
class ScriptRunOrigin
{
public:
    explicit ScriptRunOrigin(const QString& path);
    ~ScriptRunOrigin();
    ScriptRunOrigin(const ScriptRunOrigin&) = delete;
    ScriptRunOrigin& operator=(const ScriptRunOrigin&) = delete;

    const DocumentInfoPointer& documentInfo() const { return m_info; }

private:
    DocumentInfoPointer m_info;
    QMetaObject::Connection m_connection;
};
