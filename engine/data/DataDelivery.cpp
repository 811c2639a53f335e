/*
 * Fallback delivery that stores nothing: both operations raise an execution error naming the
 * target and return false, so the caller knows the data is still unsaved.
 */
#include "engine/data/DataDelivery.h"

#include "engine/host/RuntimeMessage.h"

namespace arvella {

namespace {

class UnavailableDataDelivery final : public DataDelivery
{
public:
    bool deliver(const DataDeliveryTarget& target, const QByteArray&) override
    {
        // Only the path goes into the message; the target also carries the key and password, which
        // must stay out of it.
        notifyExecutionError(QStringLiteral("Arvella cannot deliver data to '%1': this run has no data delivery."),
                             target.fullPath);
        return false;
    }

    bool backupSave(const DataDeliveryTarget& target, const QString&) override
    {
        notifyExecutionError(QStringLiteral("Backup save of '%1' is not available: this run has no data delivery."),
                             target.fileName);
        return false;
    }
};

} // namespace

DataDelivery::~DataDelivery() = default;

DataDelivery& unavailableDataDelivery()
{
    // Built on first use and shared by all callers, which works because it has no state.
    static UnavailableDataDelivery delivery;
    return delivery;
}

} // namespace arvella
