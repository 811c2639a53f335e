/*
 * Ties a data file to the current script at the end of a run: the base class's close() takes the
 * upload login from here and falls back to this backup save when storing fails.
 */
#include "engine/data/DataFile.h"

#include "engine/data/DataManager.h"
#include "engine/host/RunContext.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/script/Script.h"

namespace arvella {

DataFile::~DataFile() = default;

DataUploadSettings DataFile::uploadSettings() const
{
    DataUploadSettings settings = DataFileBase::uploadSettings();
    // Summary and survey files log in as the script's data element says, as its own file does.
    if (const Script* current = script()) {
        // The cast gives null for a missing or different data element, and the login then stays as
        // the base left it.
        if (const auto* data = dynamic_cast<const DataManager*>(current->dataElement())) {
            settings.userId = data->userId();
            settings.password = data->password();
        }
    }
    return settings;
}

bool DataFile::backupSave()
{
    const Script* current = script();
    const RunContext::BackupSaveHandler* save = current != nullptr ? &current->runContext().backupSaveHandler() : nullptr;
    // Two cases end here: no current script, or a script whose run context holds an empty handler.
    if (save == nullptr || !*save) {
        notifyExecutionError(QStringLiteral("Backup save of '%1' is not available in this run."), fileName());
        return false;
    }
    return (*save)(text(), fileName(), isEncrypted(), encryptionKey());
}

} // namespace arvella
