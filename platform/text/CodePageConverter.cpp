/*
 * Hands out the process-wide code-page converter, checking for an installed override on each call
 * before falling back to the backend object picked once.
 */
#include "platform/text/CodePageConverter.h"

#include "platform/core/Platform.h"
#include "platform/text/IcuCodePageConverter.h"
#include "platform/text/SimCodePageConverter.h"

#include <atomic>

namespace arvella::platform {

namespace {

std::atomic<ICodePageConverter*> converterOverride{nullptr};

IcuCodePageConverter& icuConverter()
{
    static IcuCodePageConverter converter;
    return converter;
}

ICodePageConverter& processConverter()
{
    // A local static is initialised once even when threads race here.
    static ICodePageConverter& chosen = selectedBackend() == Backend::Sim
                                            ? static_cast<ICodePageConverter&>(simCodePageConverter())
                                            : icuConverter();
    return chosen;
}

} // namespace

SimCodePageConverter& simCodePageConverter()
{
    static SimCodePageConverter converter;
    return converter;
}

ICodePageConverter& codePageConverter()
{
    if (ICodePageConverter* installed = converterOverride.load(std::memory_order_acquire))
        return *installed;
    return processConverter();
}

void setCodePageConverterForTesting(ICodePageConverter* converter)
{
    // The release store pairs with the acquire load in codePageConverter(), so a thread that sees
    // the pointer also sees the finished object behind it.
    converterOverride.store(converter, std::memory_order_release);
}

} // namespace arvella::platform
