/*
 * Checks the configured columns against the script's properties, and later turns their current
 * values into one row of the summary file. Both steps look names up in the current script, so a
 * column accepted by validation can still be missing when the row is written.
 */
#include "engine/data/SummaryData.h"

#include "engine/data/DataFileBase.h"
#include "engine/host/EngineReports.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/language/KeywordCodes.h"
#include "engine/language/KeywordTables.h"
#include "engine/language/TextScanning.h"
#include "engine/model/Property.h"
#include "engine/script/Script.h"

namespace arvella {

namespace {

const QString Source = QStringLiteral("SummaryData");
constexpr qint32 OpenFailedLine = 105;
const QLatin1String InvalidExpression{"Invalid expression '%1'"};

Property* findScriptProperty(const QString& name)
{
    const Script* script = Script::current();
    // Without a current script no name is found, so callers treat the column as unknown.
    return script != nullptr ? script->findProperty(name, nullptr) : nullptr;
}

} // namespace

SummaryData::SummaryData(const QString& name) : DataManager(name, element::summarydata) {}

SummaryData::~SummaryData() = default;

void SummaryData::validate()
{
    for (const QString& column : columns()) {
        if (findScriptProperty(column) != nullptr)
            continue;
        // For "values.list.2" the last dot is at 11: "2" is a decimal integer and "values.list" is
        // looked up. Requiring dot > 0 rejects names without a dot or with nothing before it.
        const qsizetype dot = column.lastIndexOf(QLatin1Char('.'));
        if (dot > 0 && isDecimalInteger(column.mid(dot + 1)) && findScriptProperty(column.left(dot)) != nullptr)
            continue;
        // Set before reporting so that the error belongs to columns; the loop goes on, so each bad
        // column is reported.
        setCurrentAttribute(attributeKeyword(attr::columns));
        formatSettingError(QString(parserMessage::InvalidSetting), column);
    }
    validateUserId();
    setCurrentAttribute(QString());
}

QString SummaryData::defaultBaseName() const
{
    return name();
}

void SummaryData::writeSummary()
{
    if (!recordsData())
        return;
    const RecordingScope recording;
    if (!open()) {
        reports::reportEngineError(OpenFailedLine, Source);
        return;
    }
    QStringList cells;
    for (const QString& column : columns()) {
        if (Property* property = findScriptProperty(column)) {
            appendValueCell(cells, property->value());
        } else {
            notifyExecutionError(QString(InvalidExpression), column);
            // The empty cell keeps later values in their own columns.
            appendCell(cells, QString());
        }
    }
    if (DataFileBase* file = dataFile())
        file->write(joinCells(cells), true);
}

} // namespace arvella
