#pragma once

#include "engine/devices/GazeReceiver.h"
#include "engine/eyetracking/EyeTrackerPlugin.h"
#include "engine/eyetracking/EyeTrackerServices.h"
#include "engine/eyetracking/GazeAreas.h"
#include "engine/eyetracking/GazeTracking.h"
#include "engine/model/Element.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

namespace arvella {

class EyeTrackerHost;

// The <eyetracker> element (at most one per script, no name). It names the plug-in that drives
// the eye tracker and hands the script's plug-in settings to it, makes the plug-in's properties
// script properties, keeps the latest gaze values and the pupil statistics of the current
// response window for expressions, and decides whether the gaze rests long enough on a stimulus
// to count as a response.
//
// Across a run the plug-in sees: while the script is built, /plugin loads it (create, host,
// session texts) and its attribute and property names are read; when the run starts, connect
// (the stored attributes in name order, then the plug-in's connect) and calibrate; in every
// response window resetGazeStatistics and activate when it opens, deactivate when it closes;
// samples arrive on the run thread (processGazeSample); port stimuli of the eye tracker set
// markers. releasePlugin (at the end of the run, or with the element) disconnects and destroys
// it, once.
//
// Run thread only: samples from the plug-in's threads reach it as posted messages.
class EyeTrackerEngine final : public Element,
                               public EyeTrackerServices,
                               public GazeTracking,
                               public GazeAreas,
                               public GazeReceiver
{
public:
    EyeTrackerEngine();
    ~EyeTrackerEngine() override;

    // ---- PropertyBag: the gaze values and statistics (read-only), the two thresholds, plugin,
    // and each plug-in property under its own name.
    bool getProperty(Property& property, ExpressionValue& value) override;
    bool setProperty(Property& property, const ExpressionValue& value) override;
    void registerProperties() override;

    // ---- Element: /aoidurationthreshold, /aoihitcountthreshold, /plugin and the plug-in's own
    // attributes (names compared lower-cased, once /plugin has loaded it).
    bool setAttribute(AttributeCommand& command) override;

    // ---- EyeTrackerServices
    bool connect() override;
    bool calibrationEnabled() const override { return true; }
    bool calibrate() override;
    bool setMarker(qint64 value) override;
    void releasePlugin() override;

    // ---- GazeTracking
    void resetGazeStatistics() override;
    bool isPluginLoaded() const override;
    void activate() override;
    void deactivate() override;
    bool postSimulatedGaze(double x, double y) override;

    // ---- GazeAreas
    bool testAreasOfInterest(const QList<Element*>& stimuli, double x, double y) override;

    // ---- GazeReceiver
    void processGazeSample(const GazeSample& sample) override;

    // Loads the plug-in named by /plugin and reads its attribute and property names.
    bool loadPlugin();
    bool hasPluginProperty(const QString& name) const { return m_pluginProperties.contains(name); }
    const QString& pluginName() const { return m_pluginName; }
    const QStringList& pluginAttributeNames() const { return m_pluginAttributes; }
    const QMap<QString, QString>& storedPluginAttributes() const { return m_storedAttributes; }
    EyeTrackerHost* host() const { return m_host.get(); }

private:
    // Pupil figures of one eye in one response window.
    struct EyeStatistics
    {
        float maxWidth = 0, maxHeight = 0;
        float minWidth = 0, minHeight = 0;
        float sumWidth = 0, sumHeight = 0;
        int validCount = 0;

        void add(float width, float height);
        double meanWidth() const { return validCount < 1 ? 0.0 : double(sumWidth) / validCount; }
        double meanHeight() const { return validCount < 1 ? 0.0 : double(sumHeight) / validCount; }
    };
    // Where the gaze stands with one stimulus.
    struct AreaHit
    {
        int hits = 0;
        bool dwelling = false; // the dwell has started (at dwellStart, which may be 0 ms)
        qint64 dwellStart = 0; // ms since the window start
        qint64 dwell = 0;
        quint64 sample = 0; // the sample that last changed hits and dwell
    };

    bool createHost();
    // The plug-in's text value of a property; false when it cannot be read.
    bool readPluginProperty(const QString& name, QString& text);
    IAREyeTracker* plugin() const;
    // The mean of the eyes' means over the eyes with a valid sample.
    static double meanOfEyes(const EyeStatistics& left, const EyeStatistics& right, bool width);

    std::unique_ptr<EyeTrackerHost> m_host;
    QStringList m_pluginAttributes;
    QStringList m_pluginProperties;
    QMap<QString, QString> m_storedAttributes;
    QString m_pluginName;
    qint32 m_marker = 0;
    bool m_active = false; // activated and not deactivated since

    // The current response window.
    GazeSample m_last;
    EyeStatistics m_left;
    EyeStatistics m_right;
    int m_sampleCount = 0;
    quint64 m_sampleSerial = 0; // every sample processed, never reset
    QMap<Element*, AreaHit> m_areas;
    qint64 m_frequency = 0;
    qint64 m_windowStart = 0;

    qint32 m_hitCountThreshold = 1;
    qint32 m_durationThreshold = 0;
};

} // namespace arvella
