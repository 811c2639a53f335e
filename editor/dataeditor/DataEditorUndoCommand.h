#pragma once

#include "editor/dataeditor/Data.h"

#include <QList>
#include <QPointer>
#include <QUndoCommand>

class DataEditorModel;

// One change of a data table on the model's undo stack, recorded in stored row numbers so that
// undoing and redoing do not depend on the filter and the sort order. Pushing it performs it.
class DataEditorUndoCommand : public QUndoCommand
{
public:
    enum Kind : int
    {
        SetCells = 0,
        Transpose = 1,
        InsertRows = 2,
        InsertColumns = 3,
        RemoveRows = 4,
        RemoveColumns = 5,
    };

    DataEditorUndoCommand(DataEditorModel* model, const CellChange& change);
    DataEditorUndoCommand(DataEditorModel* model, int kind, const QList<CellChange>& changes,
                          QUndoCommand* parent = nullptr);
    ~DataEditorUndoCommand() override;

    void undo() override;
    void redo() override;

    Kind kind() const { return m_kind; }
    const QList<CellChange>& changes() const { return m_changes; }

private:
    QPointer<DataEditorModel> m_model;
    Kind m_kind;
    QList<CellChange> m_changes;
};
