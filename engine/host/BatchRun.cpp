#include "engine/host/BatchRun.h"

#include "engine/script/Batch.h"

#include <utility>

namespace arvella {

BatchRun::BatchRun() = default;

BatchRun::~BatchRun()
{
    clear();
}

Batch* BatchRun::addElement(std::unique_ptr<Batch> element)
{
    if (!element)
        return nullptr;
    m_elements.push_back(std::move(element));
    return m_elements.back().get();
}

void BatchRun::registerElementProperties()
{
    for (const std::unique_ptr<Batch>& element : m_elements)
        element->registerProperties();
}

QStringList BatchRun::takeFiles()
{
    return std::exchange(m_files, QStringList());
}

void BatchRun::clear()
{
    // Last made first, as the script destroys its own elements.
    while (!m_elements.empty())
        m_elements.pop_back();
    m_files.clear();
    m_batch = false;
    m_running = false;
}

bool BatchRun::run(const EntryRunner& runEntry)
{
    if (m_running)
        return false;
    // The entries' own builds cannot reach the list walked here.
    const QStringList files = takeFiles();
    m_running = true;
    // However the entries end, an exception included, the batch is over afterwards: a later run
    // must not find it still running or its elements still listed.
    struct Finish
    {
        BatchRun& run;
        ~Finish() { run.clear(); }
    } finish{*this};
    for (const QString& path : files) {
        if (!runEntry || !runEntry(path))
            return false;
    }
    return true;
}

} // namespace arvella
