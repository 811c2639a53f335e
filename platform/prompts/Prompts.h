#pragma once

#include "platform/prompts/IPrompts.h"

class QWidget;

namespace arvella::platform {

// The process's prompts: SimPrompts when selectedBackend() is Sim, else QtPrompts. The choice is
// made on the first call and kept for the life of the process.
IPrompts& prompts();

// Puts prompts in place of the process's prompts until called again; nullptr restores the
// process's own. The caller keeps ownership and must keep prompts alive while it is installed.
void setPromptsForTesting(IPrompts* prompts);

// The same for a program that adds to every prompt of the process (the command-line run echoes
// each box to its console), forwarding to backendPrompts().
void installPrompts(IPrompts* prompts);
// The process's own prompts, SimPrompts or QtPrompts, whatever is installed in their place.
IPrompts& backendPrompts();

// The window that owns every box and progress window of the prompts: the run window while it
// exists, so they stay in front of it. Null (the default) shows them without an owner. The owner
// is only observed; a destroyed owner reads as null. GUI thread.
void setPromptOwner(QWidget* owner);
QWidget* promptOwner();

} // namespace arvella::platform
