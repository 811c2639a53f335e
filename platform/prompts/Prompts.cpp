/*
 * Hands out the prompts the process uses: an installed override when there is one, else a backend
 * chosen once. The override pointer is atomic and the window owner sits behind a mutex. Neither
 * object is owned here.
 */
#include "platform/prompts/Prompts.h"

#include "platform/core/Platform.h"
#include "platform/prompts/QtPrompts.h"
#include "platform/prompts/SimPrompts.h"

#include <QMutex>
#include <QPointer>
#include <QWidget>

#include <atomic>

namespace arvella::platform {

namespace {

std::atomic<IPrompts*> promptsOverride{nullptr};

QMutex ownerMutex;
QPointer<QWidget> owner;

IPrompts& processPrompts()
{
    // Both backends are constructed on the first call, though one is handed out; later calls do
    // not read selectedBackend() again.
    static QtPrompts real;
    static SimPrompts simulated;
    static IPrompts& chosen = selectedBackend() == Backend::Sim ? static_cast<IPrompts&>(simulated) : real;
    return chosen;
}

} // namespace

IPrompts& prompts()
{
    if (IPrompts* installed = promptsOverride.load(std::memory_order_acquire))
        return *installed;
    return processPrompts();
}

void setPromptsForTesting(IPrompts* prompts)
{
    promptsOverride.store(prompts, std::memory_order_release);
}

void installPrompts(IPrompts* prompts)
{
    promptsOverride.store(prompts, std::memory_order_release);
}

IPrompts& backendPrompts()
{
    return processPrompts();
}

void setPromptOwner(QWidget* newOwner)
{
    QMutexLocker lock(&ownerMutex);
    owner = newOwner;
}

QWidget* promptOwner()
{
    QMutexLocker lock(&ownerMutex);
    return owner.data();
}

} // namespace arvella::platform
