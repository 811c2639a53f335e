#pragma once

#include "engine/eyetracking/EyeTrackerPlugin.h"

#include <QString>

namespace arvella {

// Offers the eye-tracker plug-ins that the program carries itself. The engine asks the installed
// loader before it searches plug-in libraries on disk.
class AREyeTrackerBuiltinLoader
{
public:
    // True when this loader serves the plug-in name and can load it now.
    virtual bool isBuiltin(const QString& name) = 0;
    // Sets both outs to null, then on success to the plug-in's create and destroy functions (the
    // same signatures as a library's exports) and answers true.
    virtual bool load(const QString& name, CreateEyeTrackerFunction* create, DestroyEyeTrackerFunction* destroy) = 0;
    virtual ~AREyeTrackerBuiltinLoader() = default;
};

// The process-wide installed loader (not owned), null when none: the program that carries
// built-in plug-ins installs one and clears it before destroying it.
AREyeTrackerBuiltinLoader* builtinEyeTrackerLoader();
void setBuiltinEyeTrackerLoader(AREyeTrackerBuiltinLoader* loader);

} // namespace arvella
