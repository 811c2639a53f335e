/*
 * Carries the recorded cell changes and hands itself to the model, which does the work in
 * undoCommand and redoCommand. The QPointer turns null when the model is destroyed, and undo and
 * redo then do nothing.
 */
#include "editor/dataeditor/DataEditorUndoCommand.h"

#include "editor/dataeditor/DataEditorModel.h"

DataEditorUndoCommand::DataEditorUndoCommand(DataEditorModel* model, const CellChange& change)
    : DataEditorUndoCommand(model, SetCells, {change})
{
}

DataEditorUndoCommand::DataEditorUndoCommand(DataEditorModel* model, int kind, const QList<CellChange>& changes,
                                             QUndoCommand* parent)
    : QUndoCommand(parent), m_model(model), m_kind(Kind(kind)), m_changes(changes)
{
}

DataEditorUndoCommand::~DataEditorUndoCommand() = default;

void DataEditorUndoCommand::undo()
{
    if (m_model)
        m_model->undoCommand(this);
}

void DataEditorUndoCommand::redo()
{
    if (m_model)
        m_model->redoCommand(this);
}
