#pragma once

#include "editor/dataeditor/CellAtom.h"
#include "editor/documents/DocumentController.h"

#include <QItemSelection>
#include <QModelIndex>
#include <QPointer>
#include <QtCore5Compat/QRegExp>

class DataEditorModel;
class DataEditorSortWidget;
class DataEditorView;
class DataSearch;

// The controller of one data tab: the sort bar above the table view, the table model with its undo
// stack, the document operations of the shell and find and replace over the cells, with the
// options of the find/replace bar.
class DataController : public DocumentController
{
    Q_OBJECT

public:
    explicit DataController(QObject* parent = nullptr);
    ~DataController() override;

    bool isReadOnly() const override;
    void setReadOnly(bool readOnly) override;
    int documentKind() const override;
    QWidget* view(int viewRole) const override;
    bool isModified() const override;
    bool viewFlag(int viewRole) const override;
    QString contentText(bool asHtml) const override;
    QString selectedText() const override;
    bool canUndo() const override;
    bool canRedo() const override;
    bool canCut() const override;
    bool canCopy() const override;
    bool canPaste() const override;
    bool canSelectAll() const override;
    bool canDeleteSelection() const override;
    QWidget* topLevelWidget() const override;
    void loadText(const QString& text) override;
    void setUnmodified() override;
    void clearUndo() override;
    void finishLoad() override;
    void discardModel() override;
    void rebuildModel() override;

    DataEditorModel* model() const { return m_model; }
    DataEditorView* dataView() const;
    DataEditorSortWidget* sortBar() const;

    // A cell's value after replacing in it with the find/replace bar's options.
    static CellAtom replaceInCellText(const CellAtom& cell, const QString& findText, const QString& replacement,
                                      const CellAtom& replacementAtom, const QRegExp& regExp,
                                      Qt::CaseSensitivity caseSensitivity, bool useRegExp, bool wholeWords,
                                      bool wholeCells);

public slots:
    bool reset() override;
    bool apply(DocumentController::Command command, QVariant param = QVariant()) override;
    void setFocus() override;
    void goToPosition(DocumentPosition documentPosition) override;
    void updatePosition() override;
    void print(QPrinter* printer) override;
    void findNext() override;
    void findPrev() override;
    void findAll() override;
    void replaceAndFindNext() override;
    void replaceAndFindPrev() override;
    void replaceAll() override;
    void searchParamsChanged() override;
    void searchStarted() override;
    void undo() override;
    void redo() override;
    void cut() override;
    void copy() override;
    void paste() override;
    void selectAll() override;
    void deleteSelection() override;

private slots:
    void onClipboardDataChanged();
    void onCurrentChanged(const QModelIndex& current, const QModelIndex& previous);
    void onSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void onDataViewContextMenuRequested(const QPoint& pos);
    void onDataViewHHeaderContextMenuRequested(const QPoint& pos);
    void onDataViewVHeaderContextMenuRequested(const QPoint& pos);

private:
    // The find/replace bar's search, its flags set afresh on this document's values (another
    // document may have set them since); emits searchTextFound with the result.
    DataSearch currentSearch();
    void find(bool forward);
    void replaceAndFind(bool forward);
    // The current index when the view has one; invalid otherwise.
    QModelIndex currentIndex() const;
    void announceCurrent();
    void requestContextMenu(QWidget* source, const QPoint& pos);

    QPointer<DataEditorView> m_view;
    DataEditorModel* m_model;
    QPointer<DataEditorSortWidget> m_sortBar;
};
