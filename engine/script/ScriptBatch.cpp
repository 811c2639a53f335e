// Group assignment and batch scripts of the script object.

#include "engine/expressions/RandomGenerator.h"
#include "engine/host/BatchRun.h"
#include "engine/host/RunContext.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/language/ElementTags.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/SubjectGroups.h"
#include "engine/script/Batch.h"
#include "engine/script/GroupAssignment.h"
#include "engine/script/Script.h"
#include "engine/script/VariablesElement.h"

#include <memory>
#include <vector>

namespace arvella {

namespace {

// The expt the build makes for a script without one; it restricts nothing.
const QLatin1String PlaceholderExptName{"774b20cfb65944ab9584b2746da09439"};

const QLatin1String UnassignedGroup{" /%1: Between-subjects group %2 is unassigned."};
const QLatin1String NestedBatch{"Nested batch scripts are not supported: '%1'."};
const QLatin1String NothingToRun{
    "No batch applies to this participant's group: the batch script runs no script."};

// A group count may be as large as the largest 32-bit number: one warning per unassigned group
// would then never end. The first ones are listed, the rest summed up in one more warning.
constexpr qint32 MaxUnassignedReports = 100;
const QLatin1String MoreUnassigned{
    " /%1: More between-subjects groups are unassigned; the first %2 are listed."};

// The number group assignment draws from: 0 to 32767.
constexpr qint32 AssignmentRange = 32767;

bool isPlaceholderExpt(const Element* expt)
{
    return expt->isImplicit() && expt->name() == PlaceholderExptName;
}

} // namespace

qint32 Script::groupAssignmentNumber()
{
    if (m_groupAssignmentCode != -1)
        return m_groupAssignmentCode;
    // A generator of its own, seeded from the seed generator, so that the draw depends on no
    // selection made before.
    RandomGenerator generator;
    m_groupAssignmentCode = qint32(randomIndex(generator, AssignmentRange)) + 1;
    return m_groupAssignmentCode;
}

bool Script::extractBatch(const QString& text, const QString& groupId, const QString& subjectId)
{
    BatchRun& batchRun = runContext().batchRun();
    batchRun.setBatch(false);
    // Outside a batch run nothing of an earlier build (one that failed, so that its batch never
    // ran) may be run with this script's batch.
    if (!batchRun.isRunning())
        batchRun.clear();

    // Find the batch elements: each one reads its definition at once; other tags are passed over.
    std::vector<Batch*> batches;
    int position = 0;
    while (position >= 0 && position < text.size()) {
        ElementTypeCode type = -1;
        QString name;
        const int behindTag = findElementTag(text, position, type, name);
        if (behindTag < 0)
            break;
        position = behindTag;
        if (type != element::batch)
            continue;
        batchRun.setBatch(true);
        if (batchRun.isRunning()) {
            // An entry of a running batch may not start a batch of its own: it would run the list
            // it belongs to (itself too) without end.
            notify(RuntimeMessageKind::ScriptError, QString(NestedBatch).arg(m_scriptPath), element::batch,
                   QString(), QString());
            addErrors(1);
            return true;
        }
        Batch* batch = batchRun.addElement(makeElement<Batch>(name));
        const int closeTag = batch->parseDefinition(text, behindTag);
        batches.push_back(batch);
        if (closeTag > position)
            position = closeTag;
    }
    if (!batchRun.isBatch())
        return false;

    // Build each batch; while no error is counted, place the participant and take the scripts of
    // the batches that apply to the group.
    int skipped = 0;
    for (Batch* batch : batches) {
        batch->build();
        addErrors(batch->reportCollectedMessages());
        if (m_errorCount != 0)
            continue;
        SubjectGroups& groups = *batch->subjectGroups();
        groups.assignedGroup =
            assignGroup(groupId, subjectId, groupAssignmentNumber(), groups.groupCount, groups.method);
        if (!groups.includesAssignedGroup()) {
            ++skipped;
            continue;
        }
        batchRun.appendFiles(batch->scriptFiles());
    }
    // Every batch passed over for its groups: the participant's group has nothing to run.
    if (m_errorCount == 0 && skipped > 0 && batchRun.fileCount() == 0)
        notify(RuntimeMessageKind::ScriptWarning, QString(NothingToRun), element::batch, QString(),
               QString());
    return true;
}

bool Script::checkGroupAssignments()
{
    // An expt that takes no /subjects runs for every group.
    static const SubjectGroups unrestricted;
    QList<const SubjectGroups*> restrictions;
    qint32 count = 0;
    for (Element* expt : family(ElementFamily::Expts)) {
        if (isPlaceholderExpt(expt))
            continue;
        const SubjectGroups* groups = expt->subjectGroups();
        restrictions.append(groups ? groups : &unrestricted);
        if (groups && groups->groupCount > count)
            count = groups->groupCount;
    }

    // An expt for every group covers them all.
    for (const SubjectGroups* groups : std::as_const(restrictions)) {
        if (groups->groups.isEmpty())
            return true;
    }

    const auto isCovered = [&](qint64 j) {
        for (const SubjectGroups* groups : std::as_const(restrictions)) {
            const qint32 group = groups->groupCount > 0 ? groupOfNumber(j, groups->groupCount) : qint32(j);
            if (groups->groups.contains(group))
                return true;
        }
        return false;
    };

    qint32 reported = 0;
    // 64-bit: the largest count is the largest 32-bit number.
    for (qint64 j = 1; j <= count; ++j) {
        if (isCovered(j))
            continue;
        if (reported == MaxUnassignedReports) {
            reportWarning(QString(MoreUnassigned).arg(QStringLiteral("subjects"), QString::number(reported)));
            break;
        }
        reportWarning(QString(UnassignedGroup).arg(QStringLiteral("subjects"), QString::number(j)));
        ++reported;
    }
    return reported == 0;
}

} // namespace arvella
