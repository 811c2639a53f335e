#pragma once

#include <QExplicitlySharedDataPointer>
#include <QPointer>
#include <QSharedData>
#include <QString>

class DocumentController;

// The shared record of one open document: its path and the controller that holds it. The
// controller, the positions in the document and the messages of its runs all hold it, so it
// outlives a closed tab; its controller then reads null. A reopened document takes the record
// over, so that whatever still points into the document leads to the new tab. GUI thread only;
// the reference count is atomic.
class DocumentInfo : public QSharedData
{
public:
    DocumentInfo() = default;
    explicit DocumentInfo(DocumentController* controller);
    DocumentInfo(const DocumentInfo&) = delete;
    DocumentInfo& operator=(const DocumentInfo&) = delete;

    QString path() const { return m_path; }
    // Stores a different path and, while the controller exists, has it announce the new path and
    // then the new title. The same path again changes nothing and announces nothing.
    void setPath(const QString& path);

    // The path's file name; for a document without a path its proposed name, else "(new script)"
    // (for data documents too).
    QString title() const;

    // The file name that a document without a path proposes when it is first saved, and shows as
    // its title ("MergedData.ardat" for merged data); empty for a new document. It announces the
    // title when it changes the title.
    QString proposedName() const { return m_proposedName; }
    void setProposedName(const QString& name);

    // The controller of the document; null once it is gone.
    DocumentController* controller() const;
    void setController(DocumentController* controller);

private:
    QString m_path;
    QString m_proposedName;
    QPointer<DocumentController> m_controller;
};

// A reference to a DocumentInfo; copying it adds a reference.
using DocumentInfoPointer = QExplicitlySharedDataPointer<DocumentInfo>;
