/*
 * Holds the latest web transfer error separately for each thread, returned by copy.
 */
#include "platform/web/WebError.h"

namespace arvella::platform {

namespace {
thread_local WebError t_lastError;
} // namespace

WebError lastWebError()
{
    return t_lastError;
}

void setLastWebError(const WebError& error)
{
    t_lastError = error;
}

} // namespace arvella::platform
