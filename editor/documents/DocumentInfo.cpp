/*
 * Keeps a document's path and proposed name, derives the title from them, and announces changes
 * through signals of the controller it points to. The controller is held weakly, so a record that
 * outlives its tab still stores a new path, silently.
 */
#include "editor/documents/DocumentInfo.h"

#include "editor/documents/DocumentController.h"

#include <QCoreApplication>
#include <QFileInfo>

DocumentInfo::DocumentInfo(DocumentController* controller) : m_controller(controller) {}

DocumentController* DocumentInfo::controller() const
{
    return m_controller.data();
}

void DocumentInfo::setController(DocumentController* controller)
{
    m_controller = controller;
}

void DocumentInfo::setPath(const QString& path)
{
    if (path == m_path)
        return;
    // Stored before the signals, so that a slot asking for the path or title gets the new one.
    m_path = path;
    if (DocumentController* controller = m_controller.data()) {
        emit controller->documentPathChanged(m_path);
        emit controller->documentTitleChanged(title());
    }
}

QString DocumentInfo::title() const
{
    if (!m_path.isEmpty())
        return QFileInfo(m_path).fileName();
    if (!m_proposedName.isEmpty())
        return m_proposedName;
    return QCoreApplication::translate("DocumentInfo", "(new script)");
}

void DocumentInfo::setProposedName(const QString& name)
{
    if (name == m_proposedName)
        return;
    // With a path set the title is the file name, so a new proposal is stored without a signal.
    const QString before = title();
    m_proposedName = name;
    DocumentController* controller = m_controller.data();
    if (controller != nullptr && title() != before)
        emit controller->documentTitleChanged(title());
}
