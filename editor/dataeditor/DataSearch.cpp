/*
 * Searches in two steps: flagValues tests the distinct values and stores the outcome on them, and
 * the finding and replacing methods read those flags to pick cells. So flagValues has to run
 * first, with the same options. replaceAllChanges leaves the model as it is and returns the
 * changes for the caller to apply.
 */
#include "editor/dataeditor/DataSearch.h"

#include "editor/dataeditor/DataEditorModel.h"

#include <QSet>

// The later members are built from m_options, since the parameter has been moved from; this needs
// m_options to stay declared first in the class.
DataSearch::DataSearch(DataSearchOptions options)
    : m_options(std::move(options)), m_textAtom(m_options.text),
      m_regExp(m_options.text, m_options.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive, QRegExp::RegExp)
{
}

qsizetype DataSearch::occurrence(const QString& text, qsizetype from, qsizetype* length) const
{
    if (from > text.size())
        return -1;
    if (m_options.useRegExp) {
        const int position = m_regExp.indexIn(text, int(from));
        *length = position < 0 ? 0 : m_regExp.matchedLength();
        return position;
    }
    *length = m_options.text.size();
    return text.indexOf(m_options.text, from, m_options.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

bool DataSearch::isWordAt(const QString& text, qsizetype position, qsizetype length)
{
    const qsizetype end = position + length;
    // Only white space and the ends of the text bound a word: in "a cat, b" the "cat" at 2 is
    // followed by a comma and does not count.
    return (position == 0 || text[position - 1].isSpace()) && (end == text.size() || text[end].isSpace());
}

bool DataSearch::matches(const QString& text) const
{
    const Qt::CaseSensitivity cs = m_options.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (m_options.wholeCells) {
        if (m_options.useRegExp)
            return m_regExp.exactMatch(text);
        return text.compare(m_options.text, cs) == 0;
    }
    if (m_options.wholeWords) {
        qsizetype from = 0;
        qsizetype length = 0;
        for (qsizetype p = occurrence(text, from, &length); p >= 0; p = occurrence(text, from, &length)) {
            if (isWordAt(text, p, length))
                return true;
            // Moving on by one character, not by the whole length, keeps overlapping occurrences:
            // searching "x x" in "xx x x", the one at 1 fails and the one at 3 is a word.
            from = p + 1;
        }
        return false;
    }
    if (m_options.useRegExp)
        return m_regExp.indexIn(text) >= 0;
    return text.contains(m_options.text, cs);
}

bool DataSearch::flagValues(const DataEditorModel& model) const
{
    bool found = false;
    QSet<CellAtom> visited;
    for (int column = 0; column < model.columnCount(); ++column) {
        for (const CellAtom& value : model.columnValues(column)) {
            if (visited.contains(value))
                continue;
            // An empty search text is contained in every text, so it is ruled out here. There is
            // no early exit on a match, because the remaining values still need their flags from
            // an earlier search overwritten.
            const bool match = !m_options.text.isEmpty() && matches(value.text());
            value.setSearchMatch(match);
            found = found || match;
            visited.insert(value);
        }
    }
    return found;
}

CellAtom DataSearch::replaceIn(const CellAtom& cell, const CellAtom& replacement) const
{
    // The text is not tested here, so the caller has to pass a cell that matches.
    if (m_options.wholeCells)
        return replacement;
    const QString& text = cell.text();
    const QString& r = replacement.text();
    QString result;
    if (m_options.wholeWords) {
        result = text;
        qsizetype from = 0;
        qsizetype length = 0;
        for (qsizetype p = occurrence(result, from, &length); p >= 0; p = occurrence(result, from, &length)) {
            if (isWordAt(result, p, length)) {
                // The scan goes on behind the inserted text, so a replacement that contains the
                // search text is not replaced again.
                result.replace(p, length, r);
                // An empty occurrence is stepped over, so that the scan always moves on.
                from = p + r.size() + (length == 0 ? 1 : 0);
            } else {
                from = p + 1;
            }
        }
    } else if (m_options.useRegExp) {
        result = m_regExp.replaceIn(text, r);
    } else {
        result = text;
        result.replace(m_options.text, r, m_options.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
    }
    return CellAtom(result);
}

QModelIndex DataSearch::findFlagged(const DataEditorModel& model, const QModelIndex& current,
                                    Qt::Orientation orientation, bool forward)
{
    const qint64 rows = model.rowCount();
    const qint64 columns = model.columnCount();
    const qint64 cells = rows * columns;
    if (cells == 0)
        return {};
    const bool byRows = orientation == Qt::Horizontal;
    // Cells numbered in walking order: along each row, or down each column.
    const auto number = [&](qint64 row, qint64 column) { return byRows ? row * columns + column : column * rows + row; };
    // The inverse of number. With 2 rows and 3 columns, row 1, column 0 is number 3 along the rows
    // and number 1 down the columns.
    const auto cellOf = [&](qint64 n) {
        return byRows ? model.index(int(n / columns), int(n % columns)) : model.index(int(n % rows), int(n / rows));
    };
    // Adding cells - 1 modulo cells steps back by one without going negative: with 6 cells, 0 goes
    // to (0 + 5) % 6 = 5.
    const qint64 step = forward ? 1 : cells - 1;
    qint64 n = 0;
    qint64 count = cells;
    if (current.isValid() && current.row() < rows && current.column() < columns) {
        n = (number(current.row(), current.column()) + step) % cells;
        count = cells - 1;
    } else if (!forward) {
        n = cells - 1;
    }
    for (qint64 i = 0; i < count; ++i, n = (n + step) % cells) {
        const QModelIndex index = cellOf(n);
        if (model.cellAt(index.row(), index.column()).searchMatch())
            return index;
    }
    return {};
}

QList<QModelIndex> DataSearch::allFlagged(const DataEditorModel& model)
{
    QList<QModelIndex> found;
    for (int row = 0; row < model.rowCount(); ++row) {
        for (int column = 0; column < model.columnCount(); ++column) {
            if (model.cellAt(row, column).searchMatch())
                found.append(model.index(row, column));
        }
    }
    return found;
}

QList<CellChange> DataSearch::replaceAllChanges(const DataEditorModel& model) const
{
    const CellAtom replacement(m_options.replacement);
    QList<CellChange> changes;
    for (const QModelIndex& index : allFlagged(model)) {
        const CellAtom old = model.cellAt(index.row(), index.column());
        const CellAtom replaced = replaceIn(old, replacement);
        // Cells that the replacement leaves as they were give no change; the rest are recorded by
        // stored row, as the undo command needs them.
        if (replaced != old)
            changes.append({model.storedRow(index.row()), index.column(), old, replaced});
    }
    return changes;
}
