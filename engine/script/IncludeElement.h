#pragma once

#include "engine/expressions/ExpressionSetting.h"
#include "engine/model/Element.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace arvella {

class IncludeExpander;

// One script file an include pulled in: where it was read from and its decoded text.
class IncludeFile
{
public:
    // identity: what tells this file apart from other names of the same file (Include::fileIdentity
    // of the path); computed from the path when empty.
    IncludeFile(const QString& path, const QString& text, const QString& identity = QString());
    virtual ~IncludeFile();
    IncludeFile(const IncludeFile&) = delete;
    IncludeFile& operator=(const IncludeFile&) = delete;

    // The resolved path or URL.
    const QString& path() const { return m_path; }
    const QString& text() const { return m_text; }
    const QString& identity() const { return m_identity; }

private:
    QString m_path;
    QString m_text;
    QString m_identity;
};

// The <include> element: each /file names a script file that is read at once (from disk, an ftp
// server or a web server) relative to the folder of the script text being read; each
// /precondition adds a condition, and the files are taken into the script only when every
// condition holds. The files are read in the build step even when a condition later turns them
// away, so their read errors are reported either way.
//
// A file is read once: a name that comes to a file already taken into the script, or already
// named by this include, is passed over without a message. Names are compared by the file they
// reach (symbolic links and "x/.." resolved, letter case significant as on the file system), not
// by their text.
class Include : public Element
{
public:
    // Include files may nest this many levels below the script itself; a deeper one is refused
    // with a script error, so that a chain of distinct files (or web addresses) cannot go on
    // without end.
    static constexpr int MaxDepth = 32;
    // Larger files are refused: a script file is text, and a name such as "/dev/zero" must not
    // read without end.
    static constexpr qint64 MaxFileBytes = qint64(64) * 1024 * 1024;

    explicit Include(const QString& name);
    ~Include() override;

    // file.n (the path of the n-th file, 1-based), name and typename; nothing else, not even the
    // base class's properties.
    bool getProperty(Property& property, ExpressionValue& value) override;
    // /file (one quoted string, taken literally) reads the file; /precondition appends an
    // expression list to the conditions; anything else goes to Element.
    bool setAttribute(AttributeCommand& command) override;

    // Resolves the name against the folder of the text being read, reads and decodes the file and
    // appends it, registering file.n. False when the name is passed over (already taken) or cannot
    // be read ("Unable to open file '%1'. %2", an error); a file that no encoding reads is kept with
    // an empty text after the warning "Could not find a valid encoding for: '%1'.".
    bool addFile(const QString& name);
    // Every condition in order, stopping at the first that is not true (or fails to evaluate);
    // true without conditions.
    bool isEnabled();

    const std::vector<std::unique_ptr<IncludeFile>>& includedFiles() const { return m_files; }
    const ExpressionSettingList& preconditions() const { return m_preconditions; }

    // The expansion this include belongs to, which gives the folder its names resolve against,
    // the files taken so far and the nesting depth. Null (the default): names resolve against the
    // working folder and only this include's own files count as taken. Observing.
    void setExpander(IncludeExpander* expander) { m_expander = expander; }
    IncludeExpander* expander() const { return m_expander; }

    // "include" followed by a process-wide counter that is never reset: include1, include2, ...
    static QString nextGeneratedName();
    // What identifies the file a resolved path reaches: for a local or UNC path the canonical
    // local file name (links and case-insensitive matches resolved) when the file exists, else
    // its cleaned absolute name; for a URL the URL with its path segments normalised.
    static QString fileIdentity(const QString& resolvedPath);

private:
    int parseFileAttribute(const QString& text);
    bool isTaken(const QString& identity) const;

    std::vector<std::unique_ptr<IncludeFile>> m_files;
    ExpressionSettingList m_preconditions;
    IncludeExpander* m_expander = nullptr;
};

// Pulls every enabled include of a script text into the script, recursively and depth-first: the
// script's own text first, then each included file right behind the file that includes it. Each
// file is expanded once, however often and by whatever name it is included; an include inside an
// included file resolves its names against that file's folder.
//
// The script's build creates one expander per build, calls expand with the script's path and
// text, then creates the elements of files() in order and finally calls clearFiles.
class IncludeExpander
{
public:
    IncludeExpander();
    ~IncludeExpander();
    IncludeExpander(const IncludeExpander&) = delete;
    IncludeExpander& operator=(const IncludeExpander&) = delete;

    // Takes the file in unless it was taken already, then finds "<include" (any case, a plain text
    // search) in its text and for each one creates an Include named by nextGeneratedName, parses
    // its definition, builds it (which reads its files) and, when it is enabled, expands each of
    // its files. The include elements go to the current script (kept here without one).
    void expand(const QString& path, const QString& text);

    // Whether the file that the resolved path reaches was taken in already.
    bool isIncluded(const QString& path) const;
    bool isIncludedIdentity(const QString& identity) const { return m_identities.contains(identity); }

    // The folder relative include names resolve against: the folder of the file being expanded.
    const QString& baseFolder() const { return m_baseFolder; }
    // The folder of the path (a relative local path counts from the working folder).
    void setBaseFolder(const QString& path);
    // Nesting level of the file being expanded: 0 for the script itself.
    int depth() const { return m_depth; }

    // The files taken in, the script's own first, in expansion order.
    const std::vector<std::unique_ptr<IncludeFile>>& files() const { return m_files; }
    // Frees the texts once the elements are made; the paths and identities stay, so a later
    // expand still takes nothing twice.
    void clearFiles() { m_files.clear(); }
    // The path of every file taken in, each once.
    const QStringList& scriptFiles() const { return m_scriptFiles; }
    // Every include element created, in creation order. Observing: the script owns them, so they
    // are valid while it lives.
    const QList<Include*>& includes() const { return m_includes; }

private:
    void expandFile(const QString& path, const QString& text, int depth);

    std::vector<std::unique_ptr<IncludeFile>> m_files;
    QSet<QString> m_identities;
    QStringList m_scriptFiles;
    QString m_baseFolder;
    int m_depth = 0;
    QList<Include*> m_includes;
    // Include elements made while no script was current.
    std::vector<std::unique_ptr<Include>> m_ownIncludes;
};

} // namespace arvella
