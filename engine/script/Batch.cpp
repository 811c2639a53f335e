/*
 * Builds the list of scripts that a batch runs. Attributes fill the file and directory lists and
 * the group restriction; build then expands each directory into further entries of the file list.
 * Names are resolved against the folder of the script current when they are given, so later steps
 * work on the stored result. Entries are numbered from 1 as properties, and the steps that add
 * entries must be followed by a registration of the new numbers.
 */
#include "engine/script/Batch.h"

#include "engine/attributes/KeywordAttributes.h"
#include "engine/files/Path.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Property.h"
#include "engine/script/Script.h"

#include <QFileInfo>

#include <algorithm>

namespace arvella {

namespace {

const QLatin1String UnableToParse{"Unable to parse command."};
const QLatin1String WebDirectories{"This attribute is not valid for web directories."};
const QLatin1String MissingDirectory{"Batch directory '%1' does not exist."};
const QLatin1String EmptyDirectory{"Batch directory '%1' holds no scripts."};
const QLatin1String NoScripts{"The batch lists no scripts to run."};

// The host kind of the desktop program; web and player hosts cannot search folders.
constexpr qint32 DesktopHost = 0;

// The folder names in the script resolve against: the folder of the script being read.
QString currentBaseFolder()
{
    // With no current script the base folder is an empty string, and Path::resolve decides what
    // becomes of the name.
    const Script* script = Script::current();
    return script ? script->baseFolder() : QString();
}

// A name given at run time, resolved as the attributes resolve theirs; kept as written when it
// cannot be combined with the folder.
QString resolvedName(const QString& name)
{
    QString resolved;
    return Path::resolve(name, currentBaseFolder(), resolved) ? resolved : name;
}

bool isExistingFolder(const QString& path)
{
    // A path with no local form counts as no folder. isDir is also false for a path that exists
    // but is a plain file.
    const QString local = Path::localFileName(path);
    return !local.isEmpty() && QFileInfo(local).isDir();
}

} // namespace

Batch::Batch(const QString& name) : Element(name, QString(), element::batch) {}

Batch::~Batch() = default;

const QStringList& Batch::scriptSuffixes()
{
    // Built on the first call and kept until the program ends, so the reference returned stays
    // valid.
    static const QStringList suffixes{QStringLiteral(".arv"), QStringLiteral(".exp")};
    return suffixes;
}

// ---- Properties --------------------------------------------------------------------------------

void Batch::registerProperties()
{
    Element::registerProperties();
    // Index -1 registers a property without a number; numbered entries start at 1.
    addProperty(prop::currentgroupnumber, true, -1, defaultPropertyCode());
    addProperty(prop::groupcount, true, -1, defaultPropertyCode());
    registerEntryProperties();
}

// Goes through both lists from the start, so it can be called again after they grow: with two
// files registered and a third added, only file.3 is new.
void Batch::registerEntryProperties()
{
    // addProperty passes over an index registered already.
    for (int i = 1; i <= int(m_scriptFiles.size()); ++i)
        addProperty(prop::file, true, i, defaultPropertyCode());
    for (int i = 1; i <= int(m_directories.size()); ++i)
        addProperty(prop::directory, false, i, defaultPropertyCode());
}

bool Batch::getProperty(Property& property, ExpressionValue& value)
{
    // Shared by both lists. Index 1 reads position 0; with two entries, indexes 0 and 3 return
    // false and leave the value alone. The test must come before at(), which requires a valid
    // position.
    const auto entry = [&](const QStringList& entries) {
        const int index = property.index();
        if (index < 1 || index > int(entries.size()))
            return false;
        value.setQuotedString(entries.at(index - 1));
        return true;
    };
    switch (property.code()) {
    case prop::currentgroupnumber:
        value.setInt(m_groups.assignedGroup);
        return true;
    case prop::groupcount:
        value.setInt(m_groups.groupCount);
        return true;
    case prop::file:
        return entry(m_scriptFiles);
    case prop::directory:
        return entry(m_directories);
    default:
        return Element::getProperty(property, value);
    }
}

bool Batch::setProperty(Property& property, const ExpressionValue& value)
{
    switch (property.code()) {
    case prop::file:
        return setEntry(m_scriptFiles, prop::file, true, property.index(), value);
    case prop::directory:
        return setEntry(m_directories, prop::directory, false, property.index(), value);
    default:
        return false;
    }
}

bool Batch::setEntry(QStringList& entries, PropertyCode code, bool readOnly, int index,
                     const ExpressionValue& value)
{
    // The quotes come off before the name is resolved, or they would become part of the path.
    const QString path = resolvedName(stripQuotes(value.resolved().toString()));
    // Any index below 1, such as the -1 of a property without a number, means append. The new size
    // is the new entry's number: a third path is registered as number 3.
    if (index < 1) {
        entries.append(path);
        addProperty(code, readOnly, int(entries.size()), defaultPropertyCode());
        return true;
    }
    if (index > int(entries.size()))
        return false;
    // Replacing an entry leaves the count as it was, so no new registration is needed.
    entries[index - 1] = path;
    return true;
}

// ---- Attributes and build ----------------------------------------------------------------------

bool Batch::setAttribute(AttributeCommand& command)
{
    // The boundary of a command: a failure below (memory) costs this command, not the build.
    try {
        switch (command.code) {
        case attr::file:
            return parseBatchPath(command.value, currentBaseFolder(), m_scriptFiles) >= 0;
        case attr::directory:
            return parseBatchPath(command.value, currentBaseFolder(), m_directories) >= 0;
        case attr::groupassignment: {
            // The parser hands on the position where it stopped, and checkAttributeEnd judges the
            // rest of the text; a negative result means refusal.
            const int end = parseKeyword(command.value, 0, GroupAssignmentKeywords, m_groups.method);
            return checkAttributeEnd(command.value, end, 0) >= 0;
        }
        case attr::subjects:
            return parseSubjectList(command.value, m_groups.groups, m_groups.groupCount) >= 0;
        default:
            return Element::setAttribute(command);
        }
    } catch (...) {
        reportError(QString(UnableToParse));
        return false;
    }
}

void Batch::validate()
{
    Element::validate();
    // registerProperties finds no entries on a new element, so those added by attributes since
    // then get their properties here.
    registerEntryProperties();
}

void Batch::build()
{
    Element::build();
    // collectScripts appends to the file list without clearing it, so it should run once per
    // build.
    collectScripts();
}

void Batch::collectScripts()
{
    const QStringList& suffixes = scriptSuffixes();
    if (!m_directories.isEmpty()) {
        // Tested before the loop, so another host draws one error however many directories are
        // listed. The return also skips the warning about an empty batch below.
        if (webIdentity().applicationMode != DesktopHost) {
            setCurrentAttribute(QStringLiteral("directory"));
            reportError(QString(WebDirectories));
            setCurrentAttribute(QString());
            return;
        }
        setCurrentAttribute(QStringLiteral("directory"));
        for (const QString& directory : std::as_const(m_directories)) {
            if (!isExistingFolder(directory)) {
                reportTextWarning(QString(MissingDirectory), directory);
                // A folder that cannot be used costs only itself; the remaining ones are still
                // searched.
                continue;
            }
            QStringList found;
            Path::findFilesBySuffix(directory, suffixes, found);
            if (found.isEmpty()) {
                reportTextWarning(QString(EmptyDirectory), directory);
                continue;
            }
            // The file system lists a folder in no particular order.
            std::sort(found.begin(), found.end(), [](const QString& a, const QString& b) {
                // Case is ignored first, so a.arv, B.arv, c.arv stay in that order, where a plain
                // comparison would put B.arv first. Paths that differ only in case fall back to
                // the plain comparison, which keeps their order fixed too.
                const int order = a.compare(b, Qt::CaseInsensitive);
                return order != 0 ? order < 0 : a < b;
            });
            m_scriptFiles.append(found);
        }
        setCurrentAttribute(QString());
        // The files found have their properties too.
        registerEntryProperties();
    }
    // A batch that would run nothing says so rather than succeed silently.
    if (m_scriptFiles.isEmpty() && isDefined())
        reportWarning(QString(NoScripts));
}

} // namespace arvella
