#pragma once

#include "engine/eyetracking/EyeTrackerPlugin.h"

#include <QString>

#include <memory>

class QLibrary;

namespace arvella {

class Element;
class Script;

// The engine's side of the plug-in boundary: one per eyetracker element, made when the script
// names a plug-in. It finds the plug-in (the installed built-in loader first, then a library on
// disk, see findEyeTrackerPlugin), creates the plug-in object, introduces itself as its host,
// hands it the session texts and destroys it again. As the plug-in's host it turns the plug-in's
// messages into runtime messages and posts its samples to the run thread (message 1131).
//
// notify and sendGazeData may be called on the plug-in's own threads; everything else runs on the
// run thread.
class EyeTrackerHost final : public IAREyeTrackerHost
{
public:
    // owner: the element that made the host (observed; messages name its type).
    explicit EyeTrackerHost(Element* owner);
    // unloadPlugin.
    ~EyeTrackerHost() override;
    EyeTrackerHost(const EyeTrackerHost&) = delete;
    EyeTrackerHost& operator=(const EyeTrackerHost&) = delete;

    // Loads the named plug-in, creates its object, sets this host and the session texts. False
    // with lastError() saying why; an object created before a later step failed stays until
    // unloadPlugin.
    bool loadPlugin(const QString& name);
    // Destroys the plug-in object and unloads its library; a failed unload leaves its text in
    // lastError().
    void unloadPlugin();

    IAREyeTracker* plugin() const { return m_plugin; }
    const QString& lastError() const { return m_lastError; }

    // ---- IAREyeTrackerHost
    // A runtime message of the kind (text read as UTF-8) from the eyetracker element: logged when
    // an execution error, then handed to the host application.
    void notify(int kind, const char* text) override;
    // Posts a copy of the sample to the run thread; false when the post was refused.
    bool sendGazeData(const GazeSample* sample) override;

private:
    // Hands the plug-in the run's texts in UTF-8, the last thing loadPlugin does.
    bool sendSessionData(const QString& name);

    Element* m_owner = nullptr;
    std::unique_ptr<QLibrary> m_library;
    IAREyeTracker* m_plugin = nullptr;
    CreateEyeTrackerFunction m_create = nullptr;
    DestroyEyeTrackerFunction m_destroy = nullptr;
    QString m_lastError;
};

// The library of a plug-in: "<name>.so", then "lib<name>.so", in the folder AREYETRACKERS names;
// else the settings store (user, then system scope), group "4/EyeTrackers", key the name, whose
// value is a path or a list of paths: the first that names an existing file, as an absolute path.
// When nothing exists, the last text read (empty when none was). Empty for an empty name and for
// a name with "/", "\" or "..", which could reach a library anywhere.
QString findEyeTrackerPlugin(const QString& name);

// The folder of the run's data files: the folder of the data element's local file, else the
// script's folder.
QString eyeTrackerDataDirectory(const Script& script);

// "<script base name>_gaze_<subject id>_<start, UTC, yyyy-MM-dd-hh-mm-ss-zzz>.ardat".
QString gazeDataFileName(const Script& script);

} // namespace arvella
