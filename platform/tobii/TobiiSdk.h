#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <exception>
#include <functional>
#include <memory>
#include <string>

// The operations of a Tobii eye-tracker SDK that the built-in eye-tracker plug-in calls, as an
// interface of ours. No vendor SDK is packaged for Linux: the one backend is the simulated SDK
// (SimTobiiSdk), chosen only by its own setting (see sdk()). A real tracker needs an adapter from
// its vendor's library to this interface.
//
// Threads: every handler (browser events, gaze data, connection errors, frame-rate changes,
// calibration completions) runs on the thread that runs the main loop. The other calls may come
// from any thread; objects are safe to share between the caller's thread and the main loop.
namespace tobiisdk {

// What every failed call raises: a message text and a numeric code.
class EyeTrackerException : public std::exception
{
public:
    EyeTrackerException(quint32 code, const QString& message) : m_code(code), m_message(message.toStdString())
    {
    }

    const char* what() const noexcept override { return m_message.c_str(); }
    quint32 code() const noexcept { return m_code; }

private:
    quint32 m_code;
    std::string m_message;
};

struct Point2D
{
    double x = 0;
    double y = 0;
};

struct Point3D
{
    double x = 0;
    double y = 0;
    double z = 0;
};

// One gaze measurement of both eyes. The screen points are normalised to the screen (0 to 1);
// validity codes run from 0 (sure) to 4 (the eye was not found).
struct GazeDataItem
{
    using pointer_t = std::shared_ptr<GazeDataItem>;

    qint64 timestamp = 0;
    Point3D leftEyePosition;
    Point3D rightEyePosition;
    Point3D leftGazePoint3d;
    Point3D rightGazePoint3d;
    Point2D leftGazePoint2d;
    Point2D rightGazePoint2d;
    float leftPupilDiameter = 0;
    float rightPupilDiameter = 0;
    quint32 leftValidity = 4;
    quint32 rightValidity = 4;
};

struct UnitInfo
{
    QString serialNumber;
    QString model;
    QString generation;
    QString firmwareVersion;
};

// Runs the SDK's work: every handler is called on the thread inside run().
class MainLoop
{
public:
    using pointer_t = std::shared_ptr<MainLoop>;
    virtual ~MainLoop() = default;

    // Blocks the calling thread until quit() (from any thread; a quit before run() ends the next
    // run() at once).
    virtual void run() = 0;
    virtual void quit() = 0;
};

// A measured calibration, as the tracker keeps it.
class Calibration
{
public:
    using pointer_t = std::shared_ptr<Calibration>;
    virtual ~Calibration() = default;

    // The points it was measured on, in the order they were added.
    virtual QList<Point2D> points() const = 0;
};

// Called with 0 on success, else an error code.
using CompletionHandler = std::function<void(quint32 errorCode)>;

class EyeTracker
{
public:
    using pointer_t = std::shared_ptr<EyeTracker>;
    virtual ~EyeTracker() = default;

    virtual void setFrameRate(float rate) = 0;
    virtual void setLowBlinkMode(int mode) = 0;
    virtual void setUnitName(const QString& name) = 0;
    virtual void setIlluminationMode(const QString& mode) = 0;
    virtual float frameRate() = 0;
    virtual QList<float> frameRates() = 0;
    virtual int lowBlinkMode() = 0;
    virtual QString unitName() = 0;
    virtual QString illuminationMode() = 0;
    virtual QList<QString> illuminationModes() = 0;
    virtual UnitInfo unitInfo() = 0;

    // Gaze items flow to the gaze-data handlers between these two.
    virtual void startTracking() = 0;
    virtual void stopTracking() = 0;

    virtual void startCalibration() = 0;
    // Measures the point (normalised to the screen); the handler learns when it is done.
    virtual void addCalibrationPoint(Point2D point, CompletionHandler done) = 0;
    // Computes the calibration from the points measured; the handler gets 0 on success.
    virtual void computeCalibration(CompletionHandler done) = 0;
    virtual Calibration::pointer_t calibration() = 0;

    virtual void addGazeDataHandler(std::function<void(GazeDataItem::pointer_t)> handler) = 0;
    virtual void addConnectionErrorHandler(std::function<void(quint32 errorCode)> handler) = 0;
    virtual void addFrameRateChangedHandler(std::function<void(float rate)> handler) = 0;
};

// Opens one tracker.
class EyeTrackerFactory
{
public:
    using pointer_t = std::shared_ptr<EyeTrackerFactory>;
    virtual ~EyeTrackerFactory() = default;

    // A text naming the tracker, for logs.
    virtual QString representation() const = 0;
    // Connects to the tracker; its handlers will run on the loop.
    virtual EyeTracker::pointer_t createEyeTracker(MainLoop& loop) = 0;
};

// A tracker the browser saw on the network.
class EyeTrackerInfo
{
public:
    using pointer_t = std::shared_ptr<EyeTrackerInfo>;
    virtual ~EyeTrackerInfo() = default;

    virtual QString productId() const = 0;
    virtual EyeTrackerFactory::pointer_t factory() const = 0;
};

// Looks for trackers on the network and reports each as an event on the main loop.
class EyeTrackerBrowser
{
public:
    using pointer_t = std::shared_ptr<EyeTrackerBrowser>;
    enum EventKind
    {
        TrackerFound = 0,
        TrackerUpdated = 1,
        TrackerRemoved = 2,
    };
    using EventHandler = std::function<void(int kind, EyeTrackerInfo::pointer_t info)>;

    virtual ~EyeTrackerBrowser() = default;

    virtual void setEventHandler(EventHandler handler) = 0;
    virtual void start() = 0;
    // No event comes once it returns, unless the browser is started again.
    virtual void stop() = 0;
};

class Sdk
{
public:
    virtual ~Sdk() = default;

    virtual void initialize() = 0;
    virtual MainLoop::pointer_t createMainLoop() = 0;
    virtual EyeTrackerBrowser::pointer_t createBrowser(MainLoop& loop) = 0;
    // The factory of a networked tracker by its IP address or host name; whether it answers shows
    // when the tracker is created.
    virtual EyeTrackerFactory::pointer_t createFactory(const QString& addressOrHostName) = 0;
};

// The process's SDK, or null when none is present. Only its own setting chooses one:
// ARVELLA_TOBII_SDK=sim (any case) with ARVELLA_TOBII_SCENARIO naming a scenario file gives the
// simulated SDK; unset or empty gives none. Other values, and a scenario that cannot be read, give
// none too and are reported once on stderr. ARVELLA_PLATFORM never chooses it. Decided on the
// first call; thread-safe.
Sdk* sdk();

// Puts sdk in place of the process's SDK (nullptr: no SDK) until restoreSdkForTesting(). The caller
// keeps ownership.
void setSdkForTesting(Sdk* sdk);
void restoreSdkForTesting();

} // namespace tobiisdk
