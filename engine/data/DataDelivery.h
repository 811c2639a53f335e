#pragma once

#include "engine/files/Path.h"

#include <QByteArray>
#include <QString>

namespace arvella {

// What a data file hands to its delivery: where the file goes and under which names, whether
// it is encrypted and with what key, and the login of the server. The key and the password are
// secrets: nothing may log or show them.
struct DataDeliveryTarget
{
    PathKind kind = PathKind::None;
    // The target: the URL for ftp and http(s) files, the file's path for the others.
    QString fullPath;
    // The name the file is delivered under and that a backup save offers.
    QString fileName;
    QString baseName;
    // The data file's extension without the dot ("ardat", "ardatc", "dat", "arv", "log").
    QString extension;
    bool encrypted = false;
    QString key;
    // The login for ftp and http(s) deliveries: the data element's /userid and /password.
    QString userId;
    QString password;
    // The run's participant, for the upload's query.
    QString groupId;
    QString subjectId;
};

// Delivers a data file that is not written locally while the run goes on, and saves the data on
// the participant's computer when nothing else could store them. The data file calls it when
// the run ends; the run's host installs the delivery in the run context (a run without one uses
// unavailableDataDelivery, which stores nothing).
class DataDelivery
{
public:
    virtual ~DataDelivery();

    // Sends the file's bytes (already encrypted when the target asks for it) to an ftp or
    // http(s) target, with the retries and the waits between them that the kind of target has.
    // True once delivered; every failure is reported before it returns false.
    virtual bool deliver(const DataDeliveryTarget& target, const QByteArray& bytes) = 0;
    // The last resort: saves the run's whole data text on the participant's computer (the save
    // dialog, or the desktop without asking in the simulated run modes), encoded and encrypted
    // as the target's extension and flags say. True when saved; failures are reported.
    virtual bool backupSave(const DataDeliveryTarget& target, const QString& text) = 0;
};

// The delivery of a run whose host installed none: every call reports that the data could not be
// stored that way and answers false.
DataDelivery& unavailableDataDelivery();

} // namespace arvella
