#include "engine/data/DataFile.h"

#include "engine/data/DataDelivery.h"
#include "engine/data/DataManager.h"
#include "engine/host/RunContext.h"
#include "engine/script/Script.h"

namespace arvella {

DataFile::~DataFile() = default;

DataDelivery& DataFile::delivery() const
{
    if (const Script* current = script()) {
        if (DataDelivery* installed = current->runContext().dataDelivery())
            return *installed;
    }
    return unavailableDataDelivery();
}

DataDeliveryTarget DataFile::loginTarget() const
{
    DataDeliveryTarget target = deliveryTarget();
    // Summary and survey files log in as the script's data element says, as its own file does.
    if (const Script* current = script()) {
        if (const auto* data = dynamic_cast<const DataManager*>(current->dataElement())) {
            target.userId = data->userId();
            target.password = data->password();
        }
    }
    return target;
}

bool DataFile::deliver(const QByteArray& bytes)
{
    return delivery().deliver(loginTarget(), bytes);
}

bool DataFile::backupSave()
{
    return delivery().backupSave(loginTarget(), text());
}

} // namespace arvella
