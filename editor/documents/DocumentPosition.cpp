/*
 * Builds the shared record behind a position handle and reads it back. Each factory fills a fresh
 * record with its kind and the fields that kind uses; the others keep their defaults (-1, empty,
 * null), so readers check kind() before trusting a number. Once a factory has returned,
 * setResolvedPosition() is the one method here that writes to a record.
 */
#include "editor/documents/DocumentPosition.h"

#include "editor/documents/SearchResult.h"

// Even an empty position gets a record, which lets the getters dereference d without a null check.
DocumentPosition::DocumentPosition() : d(new DocumentPositionData) {}

// Takes ownership: the shared pointer counts this handle and deletes the record with the last one.
DocumentPosition::DocumentPosition(DocumentPositionData* record) : d(record) {}

DocumentPosition DocumentPosition::fromRange(const DocumentInfoPointer& document, int start, int end)
{
    auto* record = new DocumentPositionData;
    record->kind = Range;
    record->document = document;
    record->start = start;
    record->end = end;
    return DocumentPosition(record);
}

// A table cell does not use this kind, which the data view ignores: stored row 4, column 2 is
// fromRange(document, 4, 2).
DocumentPosition DocumentPosition::fromCell(const DocumentInfoPointer& document, int row, int column)
{
    auto* record = new DocumentPositionData;
    record->kind = Cell;
    record->document = document;
    record->row = row;
    record->column = column;
    return DocumentPosition(record);
}

DocumentPosition DocumentPosition::fromElement(const DocumentInfoPointer& document,
                                               const QString& elementName, const QString& attributeName)
{
    auto* record = new DocumentPositionData;
    record->kind = Element;
    record->document = document;
    record->elementName = elementName;
    record->attributeName = attributeName;
    return DocumentPosition(record);
}

// endIndex is exclusive: a hit of three characters at index 5 is stored as 5 and 8.
DocumentPosition DocumentPosition::fromMatch(const DocumentInfoPointer& document, int line, int startIndex,
                                             int endIndex)
{
    auto* record = new DocumentPositionData;
    record->kind = Match;
    record->document = document;
    record->matchLine = line;
    record->matchStartIndex = startIndex;
    record->matchEndIndex = endIndex;
    return DocumentPosition(record);
}

// Const getters reach the record through the const operator->, which never detaches, so reading
// leaves copies sharing it.
int DocumentPosition::kind() const
{
    return d->kind;
}

DocumentInfoPointer DocumentPosition::documentInfo() const
{
    return d->document;
}

int DocumentPosition::start() const
{
    return d->start;
}

int DocumentPosition::end() const
{
    return d->end;
}

int DocumentPosition::row() const
{
    return d->row;
}

int DocumentPosition::column() const
{
    return d->column;
}

QString DocumentPosition::elementName() const
{
    return d->elementName;
}

QString DocumentPosition::attributeName() const
{
    return d->attributeName;
}

int DocumentPosition::resolvedPosition() const
{
    return d->resolvedPosition;
}

int DocumentPosition::matchLine() const
{
    return d->matchLine;
}

int DocumentPosition::matchStartIndex() const
{
    return d->matchStartIndex;
}

int DocumentPosition::matchEndIndex() const
{
    return d->matchEndIndex;
}

void DocumentPosition::setResolvedPosition(int position)
{
    // d is not const here, so access through it first gives this handle its own record if others
    // share it; the other copies keep their value.
    if (d->resolvedPosition != position)
        d->resolvedPosition = position;
}

bool DocumentPosition::sharesRecordWith(const DocumentPosition& other) const
{
    // Compares addresses, not fields: two equal positions built separately give false. constData()
    // is needed because it does not detach.
    return d.constData() == other.d.constData();
}

void registerDocumentTypes()
{
    static const bool registered = [] {
        qRegisterMetaType<DocumentPosition>("DocumentPosition");
        qRegisterMetaType<SearchResult>("SearchResult");
        qRegisterMetaType<SearchResultList>("SearchResultList");
        qRegisterMetaType<QList<SearchResult>>();
        return true;
    }();
    (void)registered;
}
