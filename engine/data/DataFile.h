#pragma once

#include "engine/data/DataFileBase.h"

namespace arvella {

// The data file of a run: its delivery logs in with the script data element's /userid and
// /password, and its backup save is the one the run's host installed (RunContext's backup-save
// handler); without one the data cannot be saved that way, which is reported.
class DataFile final : public DataFileBase
{
public:
    using DataFileBase::DataFileBase;
    ~DataFile() override;

    bool backupSave() override;
    DataUploadSettings uploadSettings() const override;
};

} // namespace arvella
