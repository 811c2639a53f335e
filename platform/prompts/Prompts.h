#pragma once

#include "platform/prompts/IPrompts.h"

namespace arvella::platform {

// The process's prompts: SimPrompts when selectedBackend() is Sim, else QtPrompts. The choice is
// made on the first call and kept for the life of the process.
IPrompts& prompts();

// Puts prompts in place of the process's prompts until called again; nullptr restores the
// process's own. The caller keeps ownership and must keep prompts alive while it is installed.
void setPromptsForTesting(IPrompts* prompts);

} // namespace arvella::platform
