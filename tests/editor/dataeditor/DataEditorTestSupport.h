#pragma once

#include "editor/dataeditor/Data.h"
#include "editor/dataeditor/DataEditorModel.h"

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace dataeditortest {

using Cells = std::vector<std::vector<std::string>>;

inline std::string str(const QString& text)
{
    return text.toStdString();
}

// The stored rows of a table as texts.
inline Cells storedCells(const Data& table)
{
    Cells cells;
    for (const CellAtomList& row : table.rows) {
        std::vector<std::string> texts;
        for (const CellAtom& cell : row)
            texts.push_back(str(cell.text()));
        cells.push_back(texts);
    }
    return cells;
}

// The cells of one column in the order the model shows its rows.
inline std::vector<std::string> shownColumn(const DataEditorModel& model, int column)
{
    std::vector<std::string> texts;
    for (int r = 0; r < model.rowCount(); ++r)
        texts.push_back(str(model.data(model.index(r, column)).toString()));
    return texts;
}

// The vertical header texts (stored row numbers) in shown order.
inline std::vector<std::string> verticalHeader(const DataEditorModel& model)
{
    std::vector<std::string> texts;
    for (int r = 0; r < model.rowCount(); ++r)
        texts.push_back(str(model.headerData(r, Qt::Vertical).toString()));
    return texts;
}

inline std::vector<std::string> horizontalHeader(const DataEditorModel& model)
{
    std::vector<std::string> texts;
    for (int c = 0; c < model.columnCount(); ++c)
        texts.push_back(str(model.headerData(c, Qt::Horizontal).toString()));
    return texts;
}

} // namespace dataeditortest
