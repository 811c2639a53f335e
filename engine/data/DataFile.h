#pragma once

#include "engine/data/DataFileBase.h"

namespace arvella {

class DataDelivery;

// The data file of a run: delivery to ftp and http(s) locations and the backup save go through
// the run's data delivery (RunContext::dataDelivery), with the login of the script's data
// element. A run whose host installed no delivery uses unavailableDataDelivery.
class DataFile final : public DataFileBase
{
public:
    using DataFileBase::DataFileBase;
    ~DataFile() override;

    bool deliver(const QByteArray& bytes) override;
    bool backupSave() override;

private:
    DataDelivery& delivery() const;
    // The target with the data element's /userid and /password as the server login.
    DataDeliveryTarget loginTarget() const;
};

} // namespace arvella
