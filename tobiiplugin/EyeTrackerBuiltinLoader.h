#pragma once

#include "engine/eyetracking/AREyeTrackerBuiltinLoader.h"

// The eye-tracker plug-ins the program carries: "Tobii" (any case), offered while an eye-tracker
// SDK is present (tobiisdk::sdk(): the simulated SDK when ARVELLA_TOBII_SDK=sim). Without one the
// engine looks for a plug-in library of that name instead.
//
// The runtime bridge makes one when it is first used and installs it with
// arvella::setBuiltinEyeTrackerLoader; it clears that pointer before the loader goes.
class EyeTrackerBuiltinLoader : public arvella::AREyeTrackerBuiltinLoader
{
public:
    bool isBuiltin(const QString& name) override;
    bool load(const QString& name, arvella::CreateEyeTrackerFunction* create,
              arvella::DestroyEyeTrackerFunction* destroy) override;
};
