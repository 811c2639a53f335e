#include "engine/script/IncludeElement.h"

#include "engine/files/EncryptedDocument.h"
#include "engine/files/Path.h"
#include "engine/files/TextEncoding.h"
#include "engine/host/EngineReports.h"
#include "engine/language/KeywordCodes.h"
#include "engine/language/TextScanning.h"
#include "engine/model/Property.h"
#include "engine/script/Script.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace arvella {

namespace {

const QLatin1String UnableToOpen{"Unable to open file '%1'. %2"};
const QLatin1String NoValidEncoding{"Could not find a valid encoding for: '%1'."};
const QLatin1String UnableToParse{"Unable to parse command."};
const QLatin1String NestedTooDeep{"Include files nest more than %1 levels deep: '%2' is not included."};
const QLatin1String FileTooLarge{"The file is larger than %1 bytes."};
const QLatin1String IncludeTag{"<include"};

// Numbers the include elements of every script of the process.
int g_includeCounter = 0;

// The whole file behind a resolved path by its kind, refusing one larger than MaxFileBytes. The
// reason of a failure is left in the last error detail.
bool readIncludeBytes(const QString& path, QByteArray& bytes)
{
    // One byte more than allowed tells a file at the limit from a larger one.
    const qint64 limit = Include::MaxFileBytes + 1;
    bool read = false;
    switch (Path::kind(path)) {
    case PathKind::Local:
    case PathKind::Unc: {
        // A regular file is judged by its size and read whole; anything else (a device, a pipe)
        // is read up to the limit.
        const QFileInfo info(Path::localFileName(path));
        if (info.isFile() && info.size() > Include::MaxFileBytes) {
            reports::setLastErrorDetail(QString(FileTooLarge).arg(Include::MaxFileBytes));
            return false;
        }
        read = Path::readLocalFile(bytes, path, info.isFile() ? 0 : limit);
        break;
    }
    case PathKind::Ftp: {
        qint64 length = limit;
        read = Path::ftpDownload(path, QString(), QString(), length, bytes);
        break;
    }
    case PathKind::Http:
    case PathKind::Https:
        read = Path::httpDownload(bytes, path, limit);
        break;
    default:
        return false;
    }
    if (read && bytes.size() > Include::MaxFileBytes) {
        bytes.clear();
        reports::setLastErrorDetail(QString(FileTooLarge).arg(Include::MaxFileBytes));
        return false;
    }
    return read;
}

} // namespace

// ---- IncludeFile -------------------------------------------------------------------------------

IncludeFile::IncludeFile(const QString& path, const QString& text, const QString& identity)
    : m_path(path), m_text(text), m_identity(identity.isEmpty() ? Include::fileIdentity(path) : identity)
{
}

IncludeFile::~IncludeFile() = default;

// ---- Include -----------------------------------------------------------------------------------

Include::Include(const QString& name) : Element(name, QString(), element::include) {}

Include::~Include() = default;

QString Include::nextGeneratedName()
{
    ++g_includeCounter;
    return QStringLiteral("include%1").arg(g_includeCounter);
}

QString Include::fileIdentity(const QString& resolvedPath)
{
    switch (Path::kind(resolvedPath)) {
    case PathKind::Local:
    case PathKind::Unc: {
        QString name = Path::localFileName(resolvedPath);
        if (name.isEmpty())
            name = Path::clean(resolvedPath);
        const QFileInfo info(name);
        const QString canonical = info.canonicalFilePath();
        return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
    }
    case PathKind::Ftp:
    case PathKind::Http:
    case PathKind::Https: {
        const QUrl url(resolvedPath);
        return url.isValid() ? url.adjusted(QUrl::NormalizePathSegments).toString(QUrl::FullyEncoded)
                             : resolvedPath;
    }
    default:
        return resolvedPath;
    }
}

bool Include::getProperty(Property& property, ExpressionValue& value)
{
    switch (property.code()) {
    case prop::file: {
        const int index = property.index();
        if (index < 1 || index > int(m_files.size()))
            return false;
        value.setString(m_files[std::size_t(index - 1)]->path());
        return true;
    }
    case prop::name:
        value.setQuotedString(name());
        return true;
    case prop::typename_:
        value.setQuotedString(typeName());
        return true;
    default:
        return false;
    }
}

bool Include::setAttribute(AttributeCommand& command)
{
    // The boundary of a command: nothing below throws on purpose, but a failure there (memory)
    // must cost this command only, not the script's build.
    try {
        switch (command.code) {
        case attr::file:
            return parseFileAttribute(command.value) != -1;
        case attr::precondition:
            return parseExpressionAttribute(command.value, m_preconditions) != -1;
        default:
            return Element::setAttribute(command);
        }
    } catch (...) {
        reportError(QString(UnableToParse));
        return false;
    }
}

int Include::parseFileAttribute(const QString& text)
{
    return parseIncludeFile(text, *this);
}

bool Include::isTaken(const QString& identity) const
{
    if (m_expander && m_expander->isIncludedIdentity(identity))
        return true;
    for (const std::unique_ptr<IncludeFile>& file : m_files) {
        if (file->identity() == identity)
            return true;
    }
    return false;
}

bool Include::addFile(const QString& name)
{
    reports::clearLastErrorDetail();
    const QString base = m_expander ? m_expander->baseFolder() : QString();
    QString path;
    if (!Path::resolve(name, base, path)) {
        reportTwoArgumentError(QString(UnableToOpen), name, reports::lastErrorDetail());
        return false;
    }

    // A web server is asked for the file itself, not for "folder/../file".
    const PathKind kind = Path::kind(path);
    if (kind == PathKind::Http || kind == PathKind::Https || kind == PathKind::Ftp) {
        const QUrl url(path);
        if (url.isValid())
            path = url.adjusted(QUrl::NormalizePathSegments).toString();
    }

    // Taken already, by this include or anywhere in the script: nothing to do and nothing to say.
    const QString identity = fileIdentity(path);
    if (isTaken(identity))
        return false;

    if (m_expander && m_expander->depth() >= MaxDepth) {
        reportTwoArgumentError(QString(NestedTooDeep), QString::number(MaxDepth), path);
        return false;
    }

    QByteArray bytes;
    if (!readIncludeBytes(path, bytes)) {
        reportTwoArgumentError(QString(UnableToOpen), path, reports::lastErrorDetail());
        return false;
    }

    // Current formats are UTF-8; older scripts were written in the locale's code page.
    const int order = isCurrentFormatFile(name) ? DecodeOrder::Utf8 : DecodeOrder::LocaleUtf8ThenAll;
    QString text;
    if (!decodeText(bytes, text, order)) {
        reportTextWarning(QString(NoValidEncoding), path);
        text.clear();
    }

    m_files.push_back(std::make_unique<IncludeFile>(path, text, identity));
    addProperty(prop::file, true, int(m_files.size()), defaultPropertyCode());
    return true;
}

bool Include::isEnabled()
{
    for (const std::unique_ptr<ExpressionSetting>& condition : m_preconditions) {
        ExpressionValue value;
        // A condition that cannot be evaluated (reported by the setting) does not hold.
        if (!condition->evaluate(value) || !value.isTrue())
            return false;
    }
    return true;
}

// ---- IncludeExpander ---------------------------------------------------------------------------

IncludeExpander::IncludeExpander() = default;

// The includes only know this expander while they are built, so none is left pointing here.
IncludeExpander::~IncludeExpander() = default;

void IncludeExpander::expand(const QString& path, const QString& text)
{
    expandFile(path, text, 0);
}

bool IncludeExpander::isIncluded(const QString& path) const
{
    return m_identities.contains(Include::fileIdentity(path));
}

void IncludeExpander::setBaseFolder(const QString& path)
{
    QString resolved;
    if (!Path::resolve(path, QString(), resolved)) {
        m_baseFolder.clear();
        return;
    }
    bool absolute = false;
    const PathKind kind = Path::kind(resolved, &absolute);
    if (kind == PathKind::Local && !absolute)
        resolved = QDir::current().absoluteFilePath(resolved);
    QString folder;
    if (Path::folder(resolved, folder))
        m_baseFolder = folder;
    else
        // An ftp file has no folder that names resolve against: keep its URL, against which
        // every relative name fails, rather than the including file's folder.
        m_baseFolder = kind == PathKind::Ftp ? resolved : QString();
}

void IncludeExpander::expandFile(const QString& path, const QString& text, int depth)
{
    const QString identity = Include::fileIdentity(path);
    if (m_identities.contains(identity))
        return;
    m_identities.insert(identity);
    m_files.push_back(std::make_unique<IncludeFile>(path, text, identity));
    if (!m_scriptFiles.contains(path))
        m_scriptFiles.append(path);

    const QString savedFolder = m_baseFolder;
    const int savedDepth = m_depth;
    const int tagLength = int(IncludeTag.size());
    int from = 0;
    while (true) {
        const int hit = int(text.indexOf(IncludeTag, from, Qt::CaseInsensitive));
        if (hit < 0)
            break;
        const int tagEnd = int(text.indexOf(u'>', hit + tagLength));
        if (tagEnd < 0)
            break;

        // Each include of this file resolves against this file's folder, also after an include
        // before it took the expansion into another folder.
        setBaseFolder(path);
        m_depth = depth;

        auto created = makeElement<Include>(Include::nextGeneratedName());
        Include* include = created.get();
        if (Script* script = Script::current())
            script->adoptElement(std::move(created));
        else
            m_ownIncludes.push_back(std::move(created));
        m_includes.append(include);

        include->setExpander(this);
        const int closeTag = include->parseDefinition(text, tagEnd + 1);
        include->build();
        include->setExpander(nullptr);

        if (include->isEnabled()) {
            // By index: the expansion below adds elements but never files to this include.
            for (std::size_t i = 0; i < include->includedFiles().size(); ++i) {
                const IncludeFile& file = *include->includedFiles()[i];
                expandFile(file.path(), file.text(), depth + 1);
            }
        }
        // Go on behind the element, so that "<include" inside its values starts nothing.
        from = closeTag > tagEnd ? closeTag : tagEnd + 1;
    }
    m_baseFolder = savedFolder;
    m_depth = savedDepth;
}

} // namespace arvella
