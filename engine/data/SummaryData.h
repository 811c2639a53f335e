#pragma once

#include "engine/data/DataManager.h"

namespace arvella {

// A <summarydata> element: one row per run, written after the trials are over, of script
// properties (a values entry, an expression that added up a score) named by /columns, to a file
// of its own: without /file, the element's name with the data extension beside the script
// (scores.ardat for <summarydata scores>), a row appended per run under one header. Everything
// else (the attributes, the file, its naming, upload and backup save) is the data element's.
//
// The run manager opens, writes and closes the summaries in the order of their names once the
// run recorded data. Run thread only.
class SummaryData final : public DataManager
{
public:
    explicit SummaryData(const QString& name);
    ~SummaryData() override;

    // Every column must name a property the script knows, or an indexed one ("values.list.2")
    // whose name before the index is known: "'%1' is not a valid setting." on columns otherwise.
    // The data element's user id check.
    void validate() override;
    // The element's own name.
    QString defaultBaseName() const override;
    // The row of the columns' current values (nothing when recorddata is off): a column that
    // names no property now is the execution error "Invalid expression '%1'" and an empty cell.
    void writeSummary() override;
};

} // namespace arvella
