#pragma once

#include "editor/documents/DocumentInfo.h"

#include <QMetaType>
#include <QSharedDataPointer>
#include <QString>

// The record of a DocumentPosition; see there.
struct DocumentPositionData : QSharedData
{
    int kind = 0;
    DocumentInfoPointer document;
    int start = -1;
    int end = -1;
    int row = -1;
    int column = -1;
    QString elementName;
    int resolvedPosition = -1;
    QString attributeName;
    int matchLine = -1;
    int matchStartIndex = -1;
    int matchEndIndex = -1;
};

// A place in a document, of one of four kinds:
// - Range (1): two numbers in start and end: in a script the line and the index within it, in a
//   data table the stored row and the column of a cell;
// - Cell (2): two numbers in row and column: the start and end byte offsets of an element in a
//   script, as the script explorer makes them;
// - Element (3): an element and an attribute by name, resolved by the script that receives it
//   (resolvedPosition holds the result);
// - Match (4): a hit of "find all" in a script: its line and the start and end index in it.
// A handle: copies share one record until one of them changes it (copy on write); the document's
// DocumentInfo is shared, never copied, so a position outlives the tab it points into.
class DocumentPosition
{
public:
    enum Kind
    {
        None = 0,
        Range = 1,
        Cell = 2,
        Element = 3,
        Match = 4,
    };

    // A position of kind None in no document.
    DocumentPosition();

    static DocumentPosition fromRange(const DocumentInfoPointer& document, int start, int end);
    static DocumentPosition fromCell(const DocumentInfoPointer& document, int row, int column);
    static DocumentPosition fromElement(const DocumentInfoPointer& document, const QString& elementName,
                                        const QString& attributeName);
    static DocumentPosition fromMatch(const DocumentInfoPointer& document, int line, int startIndex,
                                      int endIndex);

    int kind() const;
    // The document, with a reference added; null for a position in no document.
    DocumentInfoPointer documentInfo() const;
    int start() const;
    int end() const;
    int row() const;
    int column() const;
    QString elementName() const;
    QString attributeName() const;
    // Where the receiving script found the element (and attribute); -1 until then.
    int resolvedPosition() const;
    int matchLine() const;
    int matchStartIndex() const;
    int matchEndIndex() const;

    void setResolvedPosition(int position);

    // Both handles share one record.
    bool sharesRecordWith(const DocumentPosition& other) const;

private:
    explicit DocumentPosition(DocumentPositionData* record);

    QSharedDataPointer<DocumentPositionData> d;
};

Q_DECLARE_METATYPE(DocumentPosition)

// Registers DocumentPosition, SearchResult and their lists for queued signals. Safe to call more
// than once.
void registerDocumentTypes();
