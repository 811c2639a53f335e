#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtGlobal>

class QSettings;

namespace arvella {

// The class of a path text; the numbers are the engine's.
enum class PathKind : qint32
{
    None = 0,   // empty text
    Local = 1,  // anything not matched below
    Unc = 2,    // begins with two separators ("\\\\", "//", or one of each)
    Ftp = 3,    // "ftp://" in any case
    Mailto = 4, // "mailto:" in any case
    Http = 5,   // "http://" in any case
    Https = 6,  // "https://" in any case
};

// Where Windows names point on this machine. Scripts written on Windows name files as "c:\exp\a.png"
// or "\\server\share\a.png"; a mapping turns the drive letter or the share into a folder. Empty by
// default: such names then name no file at all (they are never read relative to the working folder).
struct PathMappings
{
    QMap<QChar, QString> drives;    // lower-case drive letter -> folder ("c" -> "/mnt/c")
    QMap<QString, QString> shares;  // lower-case "//server/share" -> folder
};

// Every file access of the engine goes through these functions: a path given by a script or the
// host may be a local file name, a UNC name or an ftp, http or https URL. Free functions; the
// engine (GUI) thread only. Failures are reported as runtime messages and answered with false.
namespace Path {

// The kind of a path, and in *absolute whether it is absolute: false for None; true for the URL
// kinds and Unc; a Local path is absolute when it holds a colon (a drive letter) or starts with "/".
PathKind kind(const QString& path, bool* absolute = nullptr);

QString toForwardSlashes(const QString& path);

// out := name when folder is empty or name is absolute (and still is once cleaned: ":x/../a" is
// relative), else folder + "/" + name; then "." and the
// extension when it is not empty; then forward slashes and cleaned: repeated separators collapse
// (a leading "//" stays), "." segments go, "x/.." goes, and a trailing separator goes.
void combine(QString& out, const QString& folder, const QString& name, const QString& extension = QString());

// The cleaning step of combine alone (forward slashes first); "." when nothing is left. Cleaning
// again changes nothing: a drive that "." or "x/.." steps hid is the drive at once ("./c:." is
// "c:"), and a file name that would read as an address keeps its "./" ("./mailto:x").
QString clean(const QString& path);

// The folder of a local, UNC or http(s) path: a last segment with a dot is cut off (the slash
// stays); one without a dot is taken as a folder and returned whole. For URLs the query and the
// fragment go. False for an empty path, a relative local path (reported), ftp and mailto.
bool folder(const QString& path, QString& out);

// The file name without its last suffix ("a/b.tar.gz" -> "b.tar").
QString completeBaseName(const QString& path);

// How every relative file name of a script is found. An absolute local or UNC name comes back with
// forward slashes and cleaned, an absolute URL unchanged; a relative name is appended to an http(s)
// base, fails against an ftp or mailto base, and is combined with a local, UNC or empty base.
// The base is the folder of the script text being read (the Script keeps it).
bool resolve(const QString& name, const QString& base, QString& out);

// The URL with its path in lower case when it is an http(s) address on the maker's web site;
// otherwise the text unchanged.
QString normalizeSiteUrl(const QString& url);

// The whole file, or its first maximum bytes when maximum > 0. On failure the out bytes are empty
// and the failure is reported as a file error.
bool readLocalFile(QByteArray& out, const QString& path, qint64 maximum = 0);

// Creates or truncates the file and writes the bytes. False without a message for an empty path or
// empty bytes; other failures are reported as file errors.
bool writeLocalFile(const QString& path, const QByteArray& bytes);

// Local/Unc: the file exists; Ftp: ftpExists; Http/Https: urlExists; other kinds false.
bool exists(const QString& path, const QString& ftpUser = QString(), const QString& ftpPassword = QString());

// Reads a local, UNC, ftp or http(s) file into bytes, its first maximum bytes when maximum > 0.
// The detail of the last failure (lastErrorDetail) is cleared first.
bool fetch(QByteArray& out, const QString& path, const QString& ftpUser = QString(),
           const QString& ftpPassword = QString(), qint64 maximum = 0);

// The part after the last separator is not empty.
bool hasFileName(const QString& path);

// Copies any readable path into the private download folder (temporaryFileFor) and gives that
// file's path. Sends "Unable to open file '%1'. %2" or "Unable to save temporary file '%1'. %2".
bool readFile(const QString& path, QString& temporaryPath, const QString& ftpUser = QString(),
              const QString& ftpPassword = QString());

// Appends a backslash when the path holds one, else a slash when it holds one, unless that
// separator already ends it; a path with neither stays as it is.
void ensureTrailingSeparator(QString& path);

// The path in the private per-user download folder for the file name of a path or URL: the text
// after the last separator, without query or fragment, with unsafe characters replaced, and
// "download" when nothing is left. Empty when the folder cannot be made private.
void temporaryFileFor(const QString& path, QString& out);

// The private per-user folder downloads are copied to (created 0700 on first use, refused when it
// is a link or belongs to someone else). Empty when it cannot be used.
QString downloadFolder();

// Every file below folder (depth first, directory order, hidden entries skipped, each folder once
// even through symbolic-link loops) whose canonical path ends with one of the suffixes, ignoring
// case; a file is listed once per matching suffix.
void findFilesBySuffix(const QString& folder, const QStringList& suffixes, QStringList& out);

// The name on this file system of a Local or Unc path: forward slashes, cleaned, drive letters and
// shares mapped (a mapped folder is the drive's root: "c:../a" climbs no higher), and, when the exact name is missing, each missing component matched ignoring case
// in its folder. Empty when the path maps to no file name (a relative path stays relative).
QString localFileName(const QString& path);

void setMappings(const PathMappings& mappings);
PathMappings mappings();
// Reads mappings from the group "PathMappings" of settings: keys "Drive/C" (a drive letter) and
// "Share/server/share" (a UNC share), each holding a folder.
PathMappings mappingsFromSettings(QSettings& settings);

// --- Web access (http, https, ftp) ---

// The URL after normalizeSiteUrl, parsed and written out in its canonical encoded form. False for
// a text that is no valid URL (reported).
bool canonicalUrl(const QString& url, QString& out);

// Downloads an ftp file (at most length bytes when length > 0) into buffer; length becomes the
// number of bytes read. Empty user names log in anonymously.
bool ftpDownload(const QString& url, const QString& user, const QString& password, qint64& length,
                 QByteArray& buffer);
bool ftpFetch(QByteArray& out, const QString& url, const QString& user, const QString& password,
              qint64 maximum = 0);
// True when the ftp file can be opened; nothing is read.
bool ftpExists(const QString& url, const QString& user, const QString& password);

// True when the address answers with a status below 400. On 401 or 407 outside simulated runs (as
// the current run context's simulated-run query tells) the credentials prompt is asked and the
// request repeated while it gives credentials. Failures send "Could not load file %1. %2" unless
// quiet.
bool urlExists(const QString& url, bool quiet = false);

// Downloads an http(s) address: asks for gzip and inflates it, then keeps the first maximum bytes
// when maximum > 0. A 4xx/5xx status sends "Could not load file %1. %2" (except while a script is
// being built); transport failures send "Internet error %1: %2.".
bool httpDownload(QByteArray& out, const QString& url, qint64 maximum = 0);

// Forgets the credentials given for web servers during this process.
void forgetCredentials();

} // namespace Path

// --- The engine's web identity ---

// The edition name of the current host kind (applicationMode 0 desktop ... 5 player), empty for
// any other host kind.
QString editionName();
QString editionName(qint32 applicationMode);
// "Mozilla/5.0 (compatible; %1/%2; %3)": edition name, engine version text, operating system.
QString userAgent();
// The http address of the maker's web site with the edition name as its path.
QString siteUrl();
// The domain of the maker's web site and web service ("arvella.org").
QString makerDomain();
// The web service's base (AR4SERVICEHOST when set, else the built-in https base) with its path
// replaced by servicePath.
QUrl serviceHostUrl(const QString& servicePath);
// A copy of url with "ScriptPath", "UserID", "Version", "GroupID", "SubjectID", "IpAddress" and
// "MacAddress" appended to its query, in this order, each value percent-encoded.
QUrl addRunInfoQuery(const QUrl& url, qint32 groupId, qint32 subjectId);
// The same with the run's ids as the run keeps them, as texts (a subject id need not be a number).
QUrl addRunInfoQuery(const QUrl& url, const QString& groupId, const QString& subjectId);

// What the web identity is made of. The engine host sets the host kind, version and run
// information; the computer object sets the operating-system name and the first addresses. Until
// then the host kind is 0, the version "4.0.10.0", the system name from uname, the rest empty.
struct WebIdentity
{
    qint32 applicationMode = 0;
    QString versionText = QStringLiteral("4.0.10.0");
    QString osVersionName;  // empty: taken from uname
    QString ipAddress;      // the computer's first IP address
    QString macAddress;     // the computer's first MAC address
    QString runScriptPath;  // the script path of the first runScriptFile
    QString runUserId;      // the user id of the last runScriptFile
};
WebIdentity webIdentity();
void setWebIdentity(const WebIdentity& identity);

} // namespace arvella
