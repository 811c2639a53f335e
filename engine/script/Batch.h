#pragma once

#include "engine/model/Element.h"
#include "engine/model/SubjectGroups.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace arvella {

// The <batch> element: turns a script into a list of other scripts, run one after another for the
// same participant. Each /file names a script and each /directory a folder searched (with its
// sub-folders) for scripts; names resolve against the folder of the script that holds the
// element. /subjects and /groupassignment restrict the batch to some between-subjects groups: the
// script places the participant (assignGroup) and a batch whose groups do not include the
// participant's group contributes no scripts.
//
// A batch element outlives the script that built it (the run context's BatchRun owns it while the
// batch runs): the registrations it made in that script go with that script, and
// registerProperties enters them again in the next one.
class Batch : public Element
{
public:
    explicit Batch(const QString& name = QString());
    ~Batch() override;

    // currentgroupnumber and groupcount (read-only integers); file.n and directory.n (quoted
    // paths); name and typename.
    bool getProperty(Property& property, ExpressionValue& value) override;
    // file and directory: with an index from 1 to the number of entries the entry is replaced by
    // the value's text (resolved as a name in the script), without an index it is appended.
    // Anything else, and an index out of range, is refused.
    bool setProperty(Property& property, const ExpressionValue& value) override;
    // Element's, then currentgroupnumber and groupcount, and file.n and directory.n for the
    // entries there are already (none on a new element).
    void registerProperties() override;
    // The standard build, then collectScripts.
    void build() override;
    // /file, /directory (one quoted name each, resolved and appended), /groupassignment
    // (groupnumber, random, subjectnumber) and /subjects ("(1, 3 of 4)"); the rest goes to
    // Element. A failure inside is reported as "Unable to parse command.".
    bool setAttribute(AttributeCommand& command) override;
    // Registers file.n (read-only) for each script file and directory.n (writable) for each
    // directory.
    void validate() override;
    SubjectGroups* subjectGroups() override { return &m_groups; }

    // Appends the scripts (".arv", ".exp", any case) found below each directory, in order, to the
    // script files; each directory's finds sorted by path, so that the order does not depend on
    // the file system. Outside the desktop host directories cannot be searched: "This attribute is
    // not valid for web directories." and nothing is searched. A directory that does not exist or
    // holds no script draws a warning, and so does a batch left with no script file at all.
    void collectScripts();

    // Script paths, resolved, in order: those of /file, then those found in the directories.
    const QStringList& scriptFiles() const { return m_scriptFiles; }
    // Folder paths, resolved, in order.
    const QStringList& directories() const { return m_directories; }
    // The restriction to groups and the group the script assigned (currentgroupnumber).
    const SubjectGroups& groups() const { return m_groups; }
    qint32 currentGroupNumber() const { return m_groups.assignedGroup; }
    void setCurrentGroupNumber(qint32 group) { m_groups.assignedGroup = group; }

    // The suffixes of the script files a directory search takes: ".arv" and ".exp".
    static const QStringList& scriptSuffixes();

private:
    void registerEntryProperties();
    bool setEntry(QStringList& entries, PropertyCode code, bool readOnly, int index,
                  const ExpressionValue& value);

    QStringList m_scriptFiles;
    QStringList m_directories;
    SubjectGroups m_groups;
};

} // namespace arvella
