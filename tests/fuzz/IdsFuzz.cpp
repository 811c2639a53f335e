// The participant's and the group's ids as a run gets them (command line or prompt), through the
// group assignment of each method and into the names of the data files made from them. The input
// is the subject id, a line break, the group id, a line break, then one byte choosing the method
// and the number of groups.
//
// Properties: a group is 0 (with the id's error for the methods that read an id) or within 1 and
// the number of groups; the number read from an id picks the same group by every method that
// reads it; the per-run data file lands in the script's folder under a name that starts with the
// script's name and carries the subject id made safe; the trial's row is kept (in the file, or
// handed to the backup save when the name cannot be made on this file system).

#include "tests/fuzz/FuzzSupport.h"

#include "engine/attributes/KeywordAttributes.h"
#include "engine/data/DataFileBase.h"
#include "engine/data/DataManager.h"
#include "engine/flow/Trial.h"
#include "engine/script/GroupAssignment.h"

#include <QDir>
#include <QFile>

using namespace arvella;

namespace {

const QString ScriptText = QStringLiteral("<trial t>\n/validresponse = (\"a\")\n</trial>\n"
                                      "<data>\n/columns = [subject, group, trialcode]\n/separatefiles = true\n</data>\n");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzz::bytesOf(data, size);
    const qsizetype first = input.indexOf('\n');
    const qsizetype second = first < 0 ? -1 : input.indexOf('\n', first + 1);
    if (second < 0)
        return 0;
    const QString subject = QString::fromUtf8(input.left(first));
    const QString group = QString::fromUtf8(input.mid(first + 1, second - first - 1));
    const quint8 choice = second + 1 < input.size() ? quint8(input.at(second + 1)) : 0;
    const qint32 groupCount = qint32(choice % 17) - 1; // -1 to 15
    const qint32 number = qint32(choice / 17);

    fuzz::Session session;
    for (const qint32 method : {GroupAssignmentGroupNumber, GroupAssignmentRandom, GroupAssignmentSubjectNumber}) {
        fuzz::messages().clear();
        const qint32 assigned = assignGroup(group, subject, number, groupCount, method);
        fuzz::check(assigned == 0 || (assigned >= 1 && assigned <= groupCount), "a group is 0 or one of the groups");
        if (groupCount > 0 && assigned == 0)
            fuzz::check(method != GroupAssignmentRandom && !fuzz::messages().empty(), "an id that is refused is reported");
    }
    if (groupCount > 0) {
        const qint32 bySubject = assignGroup(group, subject, number, groupCount, GroupAssignmentSubjectNumber);
        const qint32 byGroup = assignGroup(subject, group, number, groupCount, GroupAssignmentGroupNumber);
        fuzz::check(bySubject == byGroup, "the same id picks the same group by either method");
    }

    fuzz::Folder folder;
    if (!folder.isValid() || !folder.write(QStringLiteral("exp.arx"), ScriptText.toUtf8()))
        return 0;
    std::vector<QString> backups;
    session.context().setBackupSaveHandler([&backups](const QString& text, const QString&, bool, const QString&) {
        backups.push_back(text);
        return true;
    });
    Script& script = session.script();
    script.setSubjectId(subject);
    script.setGroupId(group);
    if (!script.buildScript(folder.filePath(QStringLiteral("exp.arx")), ScriptText))
        return 0;
    auto* manager = dynamic_cast<DataManager*>(script.dataElement());
    auto* trial = dynamic_cast<Trial*>(script.findElement(ElementFamily::Trials, QStringLiteral("t")));
    fuzz::check(manager != nullptr && trial != nullptr, "the script has its data element and trial");
    manager->open();
    trial->setResult(true, 500, true, QStringLiteral("a"));
    manager->recordTrial(*trial);
    manager->close();

    const QString safe = DataFileBase::fileNameSafe(subject);
    fuzz::check(!safe.contains(QLatin1Char('/')) && !safe.contains(QChar(0)), "a subject id made safe names no folder");
    const QStringList written = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    QStringList dataFiles;
    for (const QString& name : written) {
        if (name != QStringLiteral("exp.arx"))
            dataFiles << name;
    }
    if (backups.empty()) {
        fuzz::check(dataFiles.size() == 1, "one data file in the script's folder", dataFiles.join(u'|'));
        fuzz::check(dataFiles.first().startsWith(QStringLiteral("exp_") + safe + QLatin1Char('_')),
                    "the data file's name is the script's, then the subject id", dataFiles.first());
        fuzz::check(dataFiles.first().endsWith(QStringLiteral(".ardat")), "the data file's name ends in .ardat");
    } else {
        fuzz::check(dataFiles.isEmpty(), "a row handed to the backup save left no file behind", dataFiles.join(u'|'));
    }
    // Nothing was written outside the folder: its parent holds no file named after the script.
    const QStringList outside = QDir(folder.path() + QStringLiteral("/..")).entryList({QStringLiteral("exp_*")}, QDir::Files);
    fuzz::check(outside.isEmpty(), "no data file lands outside the script's folder", outside.join(u'|'));
    return 0;
}
