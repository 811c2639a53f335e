/*
 * Ties one table document together: a sort bar and table view stacked in the document widget, a
 * model that holds the cells and the undo stack, and the shell's commands that reach them. User
 * actions enter as slots or as apply(), which read the view's current cell or selection and pass
 * the change on to the model. State flows back through signals wired in the constructor, so the
 * shell learns of undo, clipboard, selection and modification changes without asking. Searches go
 * through currentSearch(), which flags matching values afresh before the find and replace methods
 * use them.
 */
#include "editor/dataeditor/DataController.h"

#include "editor/dataeditor/DataEditorDelegate.h"
#include "editor/dataeditor/DataEditorHeaderView.h"
#include "editor/dataeditor/DataEditorModel.h"
#include "editor/dataeditor/DataEditorSortWidget.h"
#include "editor/dataeditor/DataEditorView.h"
#include "editor/dataeditor/DataSearch.h"
#include "editor/shell/SearchReplaceWidget.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMimeData>
#include <QPrinter>
#include <QTextDocument>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The number of distinct numbers that the intervals cover.
int coveredCount(QList<std::pair<int, int>> intervals)
{
    // Sorting by first number lets one pass count overlaps once, with end as the highest number
    // counted so far. For (0,3), (2,5), (7,7) the pass adds 4, then 2 because counting resumes at
    // 4, then 1, which gives 7. Starting end at -1 assumes numbers from 0 up, as row and column
    // indexes are.
    std::sort(intervals.begin(), intervals.end());
    int count = 0;
    int end = -1;
    for (const auto& [first, last] : intervals) {
        const int from = std::max(first, end + 1);
        // An interval lying wholly inside earlier ones adds nothing: after (0,9), the interval
        // (2,5) gives from = 10, which is past its last number.
        if (last >= from)
            count += last - from + 1;
        // The maximum keeps a short nested interval from pulling end back, which would make later
        // numbers count twice.
        end = std::max(end, last);
    }
    return count;
}

} // namespace

// The view gets its model before any connection is made, because setModel() gives the view a new
// selection model and the connections to selectionModel() below would otherwise hang on the old
// one. Calling setModel() again later would lose them in the same way.
DataController::DataController(QObject* parent)
    : DocumentController(parent), m_model(new DataEditorModel(this))
{
    QWidget* const container = documentWidget();
    m_view = new DataEditorView(container);
    m_sortBar = new DataEditorSortWidget(container);

    m_sortBar->hide();
    m_view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* const layout = new QVBoxLayout(container);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_sortBar, 0);
    layout->addWidget(m_view, 1);

    m_view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed);
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    m_view->setModel(m_model);

    connect(m_view, &DataEditorView::currentItemChanged, this,
            qOverload<int, int, int>(&DocumentController::cursorPositionChanged));
    connect(m_model, &DataEditorModel::modificationChanged, this, &DocumentController::modificationChanged);
    // Sorting runs in a loop: a click on a header's sort icon toggles the order in the sort bar,
    // the bar reports its new columns, and the model sorts by them. The header never changes the
    // model's order itself.
    connect(m_view->dataHeader(), &DataEditorHeaderView::sortIconClicked, m_sortBar.data(),
            &DataEditorSortWidget::toggleSortOrder);
    connect(m_sortBar, &DataEditorSortWidget::sortColumnsChanged, m_model, &DataEditorModel::setSortColumns);
    connect(m_model, &DataEditorModel::labelChanged, m_sortBar.data(), &DataEditorSortWidget::setLabel);
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &DataController::onClipboardDataChanged);
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this, &DataController::onCurrentChanged);
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &DataController::onSelectionChanged);
    connect(m_model, &DataEditorModel::canUndoChanged, this, &DocumentController::canUndoChanged);
    connect(m_model, &DataEditorModel::canRedochanged, this, &DocumentController::canRedoChanged);
    connect(m_view, &QWidget::customContextMenuRequested, this, &DataController::onDataViewContextMenuRequested);
    connect(m_view->horizontalHeader(), &QWidget::customContextMenuRequested, this,
            &DataController::onDataViewHHeaderContextMenuRequested);
    connect(m_view->verticalHeader(), &QWidget::customContextMenuRequested, this,
            &DataController::onDataViewVHeaderContextMenuRequested);
    // Each reset of the model loses the current cell for a moment; the view puts it back (after
    // this connection's turn would be too late, so it was connected first) and the commands that
    // need a current cell learn where things stand.
    connect(m_model, &QAbstractItemModel::modelReset, this, &DataController::announceCurrent);

    setSupportedCommands({ShowSorting, ShowFiltering, InsertRowAbove, InsertRowBelow, InsertColumnBefore,
                          InsertColumnAfter, DeleteRow, DeleteColumn});
}

DataController::~DataController()
{
    // The view goes first, so that it never refers to a destroyed model. The view pointer is a
    // QPointer and is null if the container has already destroyed the view, which makes this
    // delete harmless. Deleting the model by hand also takes it off this object's child list, so
    // it is not deleted twice.
    delete m_view.data();
    delete m_model;
}

DataEditorView* DataController::dataView() const
{
    return m_view.data();
}

DataEditorSortWidget* DataController::sortBar() const
{
    return m_sortBar.data();
}

bool DataController::isReadOnly() const
{
    return m_model->isReadOnly();
}

void DataController::setReadOnly(bool readOnly)
{
    m_model->setReadOnly(readOnly);
}

int DataController::documentKind() const
{
    return DataDocument;
}

QWidget* DataController::view(int viewRole) const
{
    return viewRole == 0 ? m_view.data() : nullptr;
}

bool DataController::isModified() const
{
    // Modification is derived from the undo stack: undoing back to the state marked by
    // setUnmodified() makes the document unmodified again.
    return !m_model->undoStack()->isClean();
}

bool DataController::viewFlag(int viewRole) const
{
    switch (viewRole) {
    case 0:
        return m_model->sortEnabled();
    case 1:
        return m_model->filterEnabled();
    default:
        return false;
    }
}

QString DataController::contentText(bool asHtml) const
{
    if (!asHtml)
        return m_model->toText();
    // The head carries the column labels; a header row is not printed again in the body.
    QString html = QStringLiteral("<html>\n<head><title>%1</title></head>\n<body>\n<table width='100%' border='1'>\n")
                       .arg(documentTitle().toHtmlEscaped());
    html += QLatin1String("\t<thead><tr>\n");
    for (int column = 0; column < m_model->columnCount(); ++column)
        html += QStringLiteral("\t\t<th>%1</th>\n")
                    .arg(m_model->headerData(column, Qt::Horizontal).toString().toHtmlEscaped());
    html += QLatin1String("\t</tr></thead>\n");
    for (int row = m_model->table().hasHeader ? 1 : 0; row < m_model->rowCount(); ++row) {
        QString cells;
        // Each text is escaped, so a cell holding <b> shows as those characters and not as markup.
        // Cells are collected first and inserted with a single arg() call, which does not scan the
        // inserted text again, so a cell containing %1 survives as it is.
        for (int column = 0; column < m_model->columnCount(); ++column)
            cells += QStringLiteral("\t\t<td>%1</td>\n").arg(m_model->cellAt(row, column).text().toHtmlEscaped());
        html += QStringLiteral("\t<tr>\n%1\t</tr>\n").arg(cells);
    }
    html += QLatin1String("</table>\n</body>\n</html>");
    return html;
}

QString DataController::selectedText() const
{
    // Only the current cell counts here, even when the selection spans several cells.
    const QModelIndex current = currentIndex();
    return current.isValid() ? m_model->data(current).toString() : QString();
}

bool DataController::canUndo() const
{
    return m_model->undoStack()->canUndo();
}

bool DataController::canRedo() const
{
    return m_model->undoStack()->canRedo();
}

bool DataController::canCut() const
{
    // Cut, copy and delete share this test with onCurrentChanged() and announceCurrent(). A change
    // here has to be made there too, or the signalled state and the queried state will differ.
    return currentIndex().isValid();
}

bool DataController::canCopy() const
{
    return currentIndex().isValid();
}

bool DataController::canPaste() const
{
    const QMimeData* const data = QApplication::clipboard()->mimeData();
    // mimeData() can be null, so it is checked before it is asked for text. paste() makes the same
    // test again, as the clipboard may change between the two calls.
    return data && data->hasText();
}

bool DataController::canSelectAll() const
{
    return true;
}

bool DataController::canDeleteSelection() const
{
    return currentIndex().isValid();
}

QWidget* DataController::topLevelWidget() const
{
    return m_view ? m_view->window() : nullptr;
}

void DataController::loadText(const QString& text)
{
    m_model->appendDataFromCsv(text);
}

void DataController::setUnmodified()
{
    m_model->undoStack()->setClean();
}

void DataController::clearUndo()
{
    m_model->clear();
}

void DataController::finishLoad()
{
    // The view belongs to the document widget and may be destroyed before this controller; the
    // QPointer is null from then on.
    if (!m_view)
        return;
    m_view->resizeColumnsToContents();
    m_view->resizeRowsToContents();
}

void DataController::discardModel() {}

void DataController::rebuildModel()
{
    m_model->clear();
}

bool DataController::reset()
{
    const bool result = DocumentController::reset();
    m_model->clear();
    return result;
}

QModelIndex DataController::currentIndex() const
{
    // An invalid index stands for both a missing view and a view without a current cell, so
    // callers need a single check.
    return m_view && m_view->selectionModel() ? m_view->selectionModel()->currentIndex() : QModelIndex();
}

bool DataController::apply(DocumentController::Command command, QVariant param)
{
    const QModelIndex current = currentIndex();
    // The row and column commands act on the current cell; without one they do nothing.
    const bool needsCell = command >= InsertRowAbove && command <= DeleteColumn;
    // The range test relies on the row and column commands being neighbours in the enumeration;
    // one placed outside the range would run without a cell. The invalid index has row -1, so
    // InsertRowBelow would then ask for an insertion at row 0.
    if (needsCell && !current.isValid())
        return false;
    switch (command) {
    case ShowSorting:
        m_sortBar->setVisible(param.toBool());
        m_model->setSortEnabled(param.toBool());
        return true;
    case ShowFiltering:
        // Changing the filter changes which rows are shown, so an open editor is closed before its
        // row can move or vanish under it.
        m_view->closeOpenEditor();
        m_model->setFilterEnabled(param.toBool());
        return true;
    case Transpose:
        m_model->transpose();
        return true;
    case InsertRowAbove:
        // The model inserts before the given row, so "above" passes the current row and "below"
        // the one after it: with row 4 current, the new row becomes 4 or 5.
        return m_model->insertRows(current.row(), 1);
    case InsertRowBelow:
        return m_model->insertRows(current.row() + 1, 1);
    case InsertColumnBefore:
        return m_model->insertColumns(current.column(), 1);
    case InsertColumnAfter:
        return m_model->insertColumns(current.column() + 1, 1);
    case DeleteRow:
        return m_model->removeRows(current.row(), 1);
    case DeleteColumn:
        return m_model->removeColumns(current.column(), 1);
    default:
        return false;
    }
}

void DataController::setFocus()
{
    if (m_view)
        m_view->setFocus(Qt::OtherFocusReason);
}

void DataController::goToPosition(DocumentPosition documentPosition)
{
    // The model translates the document position into a cell. A position without a cell leaves the
    // current cell and the scroll position alone.
    const QModelIndex index = m_model->goToPosition(documentPosition);
    if (!index.isValid() || !m_view)
        return;
    m_view->setCurrentIndex(index);
    m_view->scrollTo(index, QAbstractItemView::EnsureVisible);
}

void DataController::updatePosition()
{
    if (!m_view)
        return;
    // Sends the cursor position and the selection size again although neither changed, for a shell
    // that has just turned to this document. The empty selections are fine because
    // onSelectionChanged() reads the view's selection instead.
    m_view->reportCurrentItem();
    onSelectionChanged({}, {});
}

void DataController::print(QPrinter* printer)
{
    QTextDocument document;
    document.setHtml(contentText(true));
    document.print(printer);
}

DataSearch DataController::currentSearch()
{
    // Without a find/replace bar the options keep their defaults, and the search still runs and
    // reports its result.
    DataSearchOptions options;
    if (const SearchReplaceWidget* const bar = SearchReplaceWidget::instance()) {
        options.text = bar->searchText();
        options.replacement = bar->replaceText();
        options.caseSensitive = bar->isCaseSensitive();
        options.useRegExp = bar->isUseRegExp();
        options.wholeWords = bar->isWholeWords();
        options.wholeCells = bar->isWholeCells();
        options.orientation = bar->searchOrientation();
    }
    DataSearch search(options);
    const bool found = search.flagValues(*m_model);
    // Setting flags on values does not in itself repaint the table, so the viewport is asked to
    // redraw.
    if (m_view)
        m_view->viewport()->update();
    emit searchTextFound(found);
    return search;
}

void DataController::searchParamsChanged()
{
    currentSearch();
}

void DataController::searchStarted()
{
    searchParamsChanged();
}

void DataController::find(bool forward)
{
    // The flags are set again on each step, so edits made since the last one and changed options
    // are taken into account. The walk then starts from the current cell in the bar's orientation.
    const DataSearch search = currentSearch();
    const QModelIndex found = DataSearch::findFlagged(*m_model, currentIndex(), search.options().orientation, forward);
    if (found.isValid() && m_view) {
        m_view->setCurrentIndex(found);
        m_view->scrollTo(found, QAbstractItemView::EnsureVisible);
        // currentSearch() has already reported whether the document holds a match; this second
        // signal reports whether the step reached one, and listeners should go by the last.
        emit searchTextFound(true);
        return;
    }
    emit searchTextFound(false);
    showSearchNotFound(false);
}

void DataController::findNext()
{
    find(true);
}

void DataController::findPrev()
{
    find(false);
}

void DataController::findAll()
{
    currentSearch();
    SearchResultList results;
    // The matches come from the flags that currentSearch() has just set, so it has to run before
    // this loop.
    for (const QModelIndex& index : DataSearch::allFlagged(*m_model))
        results.append({m_model->cellPosition(documentInfo(), index.row(), index.column()),
                        m_model->cellAt(index.row(), index.column()).text()});
    emit searchResults(results);
    showSearchNotFound(!results.isEmpty());
}

void DataController::replaceAndFind(bool forward)
{
    const QModelIndex current = currentIndex();
    if (current.isValid()) {
        const DataSearch search = currentSearch();
        const CellAtom cell = m_model->cellAt(current.row(), current.column());
        // With whole-cell search a cell that does not match is left alone, since its entire
        // content is at stake. Otherwise replaceIn() is given the current cell whether or not it
        // is flagged. The search must come first, as it sets the flag read here.
        if (!search.options().wholeCells || cell.searchMatch())
            m_model->setCell(current.row(), current.column(),
                             search.replaceIn(cell, CellAtom(search.options().replacement)));
    }
    // Runs even without a current cell, so the first call on a fresh document simply moves to a
    // match. It searches again because the replacement may have changed what matches.
    find(forward);
}

void DataController::replaceAndFindNext()
{
    replaceAndFind(true);
}

void DataController::replaceAndFindPrev()
{
    replaceAndFind(false);
}

void DataController::replaceAll()
{
    const DataSearch search = currentSearch();
    // The changes are gathered first and handed over in one call, so the search does not walk over
    // cells that it is altering.
    m_model->setCells(search.replaceAllChanges(*m_model));
}

CellAtom DataController::replaceInCellText(const CellAtom& cell, const QString& findText, const QString& replacement,
                                           const CellAtom& replacementAtom, const QRegExp& regExp,
                                           Qt::CaseSensitivity caseSensitivity, bool useRegExp, bool wholeWords,
                                           bool wholeCells)
{
    DataSearchOptions options;
    // Only the pattern is taken from the expression; its own case setting is ignored in favour of
    // caseSensitivity. findText is unused when useRegExp is set.
    options.text = useRegExp ? regExp.pattern() : findText;
    options.replacement = replacement;
    options.caseSensitive = caseSensitivity == Qt::CaseSensitive;
    options.useRegExp = useRegExp;
    options.wholeWords = wholeWords;
    options.wholeCells = wholeCells;
    return DataSearch(options).replaceIn(cell, replacementAtom);
}

void DataController::undo()
{
    m_model->undoStack()->undo();
}

void DataController::redo()
{
    m_model->undoStack()->redo();
}

void DataController::cut()
{
    // Copying has to come first, since deleting empties the cells that copy() reads.
    copy();
    deleteSelection();
}

void DataController::copy()
{
    if (!m_view)
        return;
    QClipboard* const clipboard = QApplication::clipboard();
    clipboard->clear();
    // The clipboard takes ownership of the mime data, so it must not be deleted or kept here.
    clipboard->setMimeData(m_model->copySelection(m_view->selectionModel()->selection()));
}

void DataController::paste()
{
    const QMimeData* const data = QApplication::clipboard()->mimeData();
    if (!m_view || !data || !data->hasText())
        return;
    m_model->paste(m_view->selectionModel()->selection(), data->text());
}

void DataController::selectAll()
{
    if (m_view)
        m_view->selectAll();
}

void DataController::deleteSelection()
{
    if (m_view)
        m_model->deleteSelection(m_view->selectionModel()->selection());
}

void DataController::onClipboardDataChanged()
{
    emit canPasteChanged(canPaste());
}

void DataController::onCurrentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // Moving from one cell to another changes nothing for these commands, so signals go out only
    // when a current cell appears or disappears.
    if (current.isValid() == previous.isValid())
        return;
    emit canCutChanged(current.isValid());
    emit canCopyChanged(current.isValid());
    emit canDeleteSelectionChanged(current.isValid());
}

void DataController::announceCurrent()
{
    // A selection model emits no signals when it is reset, so onCurrentChanged() cannot be relied
    // on after a model reset. The state is therefore announced whether or not it changed.
    const bool valid = currentIndex().isValid();
    emit canCutChanged(valid);
    emit canCopyChanged(valid);
    emit canDeleteSelectionChanged(valid);
}

void DataController::onSelectionChanged(const QItemSelection&, const QItemSelection&)
{
    if (!m_view)
        return;
    // The slot's arguments hold just the difference, so the whole selection is read. Ranges may
    // share rows or columns: rows 0-1 in column 0 together with rows 1-2 in column 3 report 3 rows
    // and 2 columns.
    QList<std::pair<int, int>> rows;
    QList<std::pair<int, int>> columns;
    for (const QItemSelectionRange& range : m_view->selectionModel()->selection()) {
        rows.append({range.top(), range.bottom()});
        columns.append({range.left(), range.right()});
    }
    emit selectionChanged(coveredCount(rows), coveredCount(columns));
}

void DataController::requestContextMenu(QWidget* source, const QPoint& pos)
{
    // The position is relative to source, so source has to be the widget that pos was measured in,
    // or the menu opens in the wrong place. For the table and its headers that is the viewport,
    // not the scroll area around it.
    emit customContextMenuRequested(pos, source->mapToGlobal(pos), 0, 0);
}

void DataController::onDataViewContextMenuRequested(const QPoint& pos)
{
    requestContextMenu(m_view->viewport(), pos);
}

void DataController::onDataViewHHeaderContextMenuRequested(const QPoint& pos)
{
    // selectedColumns() lists just the columns selected in full, so a few selected cells do not
    // open the column menu.
    if (!m_view->selectionModel()->selectedColumns().isEmpty())
        requestContextMenu(m_view->horizontalHeader()->viewport(), pos);
}

void DataController::onDataViewVHeaderContextMenuRequested(const QPoint& pos)
{
    // The same rule holds for rows: at least one has to be selected over its full width.
    if (!m_view->selectionModel()->selectedRows().isEmpty())
        requestContextMenu(m_view->verticalHeader()->viewport(), pos);
}
