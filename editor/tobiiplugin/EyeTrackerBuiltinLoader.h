#pragma once

#include "engine/eyetracking/AREyeTrackerBuiltinLoader.h"

// The eye-tracker plug-ins the program carries: "Tobii" (any case), offered while an eye-tracker
// SDK is present (tobiisdk::sdk(): the simulated SDK when ARVELLA_TOBII_SDK=sim). Without one the
// engine looks for a plug-in library of that name instead.
//
// The runtime bridge installs the process's loader when it is first used
// (installBuiltinEyeTrackerLoader) and removes it when it is destroyed.
class EyeTrackerBuiltinLoader : public arvella::AREyeTrackerBuiltinLoader
{
public:
    bool isBuiltin(const QString& name) override;
    bool load(const QString& name, arvella::CreateEyeTrackerFunction* create,
              arvella::DestroyEyeTrackerFunction* destroy) override;
};

// Makes the process's loader and installs it into the engine (arvella::setBuiltinEyeTrackerLoader);
// a second call keeps the first. GUI thread.
void installBuiltinEyeTrackerLoader();
// Clears the engine's pointer, then destroys the loader; nothing when none is installed.
void removeBuiltinEyeTrackerLoader();
