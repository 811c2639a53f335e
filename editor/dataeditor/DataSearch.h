#pragma once

#include "editor/dataeditor/CellAtom.h"
#include "editor/dataeditor/Data.h"

#include <QList>
#include <QModelIndex>
#include <QString>
#include <QtCore5Compat/QRegExp>

class DataEditorModel;

// What the find/replace bar asks for.
struct DataSearchOptions
{
    QString text;
    QString replacement;
    bool caseSensitive = false;
    bool useRegExp = false;
    bool wholeWords = false;
    bool wholeCells = false;
    // Horizontal: along the rows; vertical: down the columns.
    Qt::Orientation orientation = Qt::Horizontal;
};

// Searching and replacing over the cells of one data document. The result of a search lives on
// the interned values themselves (their search flags, one per distinct text): each distinct value
// is tested once, however many cells hold it, and finding reads the flags only.
class DataSearch
{
public:
    explicit DataSearch(DataSearchOptions options);

    const DataSearchOptions& options() const { return m_options; }
    const QRegExp& regExp() const { return m_regExp; }

    // Whether a value's text matches (whole cells, whole words, or anywhere).
    bool matches(const QString& text) const;
    // Sets the search flag of every distinct value below the header row of every column (clears
    // them all for an empty search text); true when a value matches.
    bool flagValues(const DataEditorModel& model) const;
    // The value of a cell after replacing in it.
    CellAtom replaceIn(const CellAtom& cell, const CellAtom& replacement) const;

    // The next (or previous) shown cell whose value is flagged, walking from the current cell (not
    // tested itself) around the table once, along rows or down columns; without a current cell
    // from the first (or last) cell, every cell tested. Invalid when none is flagged.
    static QModelIndex findFlagged(const DataEditorModel& model, const QModelIndex& current, Qt::Orientation orientation,
                                   bool forward);
    // Every shown cell whose value is flagged, row by row.
    static QList<QModelIndex> allFlagged(const DataEditorModel& model);
    // The changes that replacing in every flagged shown cell makes.
    QList<CellChange> replaceAllChanges(const DataEditorModel& model) const;

private:
    // The next occurrence at or after from: its position and length, or -1.
    qsizetype occurrence(const QString& text, qsizetype from, qsizetype* length) const;
    static bool isWordAt(const QString& text, qsizetype position, qsizetype length);

    DataSearchOptions m_options;
    CellAtom m_textAtom;
    QRegExp m_regExp;
};
