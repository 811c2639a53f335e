#pragma once

#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace arvella {

class Batch;

// What a batch script leaves for the host: the batch elements its build made and the script files
// they list, run one after another for the same participant. It lives in the host's run context,
// which outlives the scripts of the batch's entries: each entry builds and runs a script of its
// own, while the batch elements (owned here) and the file list stay.
//
// A batch is never nested: while it runs (isRunning), a script that holds a batch element is
// refused by its build, and the runner works through a copy of the file list, so nothing an entry
// does changes the list being walked.
class BatchRun
{
public:
    // Runs one entry, a script file of the batch; false ends the batch.
    using EntryRunner = std::function<bool(const QString& path)>;

    BatchRun();
    ~BatchRun();
    BatchRun(const BatchRun&) = delete;
    BatchRun& operator=(const BatchRun&) = delete;

    // True when the script built last holds a batch element: the host runs the file list instead
    // of the script.
    bool isBatch() const { return m_batch; }
    void setBatch(bool batch) { m_batch = batch; }

    // True while the entries of a batch run.
    bool isRunning() const { return m_running; }
    void setRunning(bool running) { m_running = running; }

    // ---- The batch elements, owned, in script order
    Batch* addElement(std::unique_ptr<Batch> element);
    const std::vector<std::unique_ptr<Batch>>& elements() const { return m_elements; }
    // Every batch element registers its properties again in the current script: they outlive the
    // script that built them, whose registries went with it.
    void registerElementProperties();

    // ---- The script files to run, in order
    void appendFile(const QString& path) { m_files.append(path); }
    void appendFiles(const QStringList& paths) { m_files.append(paths); }
    // A copy of the list.
    QStringList files() const { return m_files; }
    int fileCount() const { return int(m_files.size()); }
    // Hands out the list and empties it.
    QStringList takeFiles();

    // Deletes the batch elements and empties the file list; the flags are cleared.
    void clear();

    // Works through the file list: running := true, then runEntry for each file of the list as it
    // was when the run began, in order, until one gives false; then clear(). True when every entry
    // ran (an empty list included). A run already in progress is not entered again: false.
    bool run(const EntryRunner& runEntry);

private:
    std::vector<std::unique_ptr<Batch>> m_elements;
    QStringList m_files;
    bool m_batch = false;
    bool m_running = false;
};

} // namespace arvella
