#pragma once

#include "engine/eyetracking/EyeTrackerPlugin.h"
#include "platform/core/WaitSignal.h"
#include "platform/tobii/TobiiSdk.h"

#include <QByteArray>
#include <QObject>
#include <QRect>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace tobiiplugin {

class CalibrationWindow;
class LogFile;
class MainLoopThread;

// The eye-tracker plug-in that the program carries for Tobii eye trackers, on the SDK interface of
// tobiisdk (see tobiisdk::sdk()). It finds the tracker by IP address, host name or browsing,
// configures and calibrates it, delivers its gaze samples in display pixels to the host and writes
// them to its gaze-data log.
//
// Threads: the operations run on the engine's thread, which creates the object. The SDK's handlers
// run on the main-loop thread: gaze items cross to the engine's thread by a queued signal; the
// browser and connection-error handlers change the factory, the tracker and the connected flag
// only under the state lock, which the engine's thread takes to read them.
class TobiiEyeTracker : public QObject, public arvella::IAREyeTracker
{
    Q_OBJECT

public:
    // Initialises the SDK, creates the log and starts the main-loop thread; an SDK failure raises
    // its exception.
    explicit TobiiEyeTracker(tobiisdk::Sdk& sdk);
    ~TobiiEyeTracker() override;

    // The one instance, null when none exists.
    static TobiiEyeTracker* instance();

    bool setHost(arvella::IAREyeTrackerHost* host) override;
    bool setContext(void* context) override;
    bool setSessionData(const char* date, const char* time, const char* groupId, const char* subjectId,
                        const char* dataDirectory, const char* gazeDataFileName) override;
    bool name(char* buffer, int* length) override;
    bool description(char* buffer, int* length) override;
    bool connect() override;
    bool disconnect() override;
    bool calibrate() override;
    bool activate() override;
    bool deactivate() override;
    bool setMarker(int marker) override;
    bool attributeNames(const char* const** names, int* count) override;
    bool setAttributeValue(const char* name, const char* value) override;
    bool propertyNames(const char* const** names, int* count) override;
    bool setPropertyValue(const char* name, const char* value) override;
    bool propertyValue(const char* name, char* buffer, int* length) override;
    bool isAvailable() override;

    // The connected tracker, null when none.
    tobiisdk::EyeTracker::pointer_t tracker() const;
    bool isConnected() const;
    QRect displayRect() const { return m_displayRect; }
    // The calibration window, once the first calibration made it.
    CalibrationWindow* calibrationWindow() const { return m_calibrationWindow; }
    QString logFilePath() const;

    // Reports an SDK failure seen by a handler: "<context>: Eye tracker failed with error code <hex
    // code>: <message>", cut to 255 bytes, as an execution error. Any thread.
    void reportSdkError(const char* context, quint32 code, const char* message);

signals:
    void connectionError(quint32 e);
    void gazeDataReceived(tobiisdk::GazeDataItem::pointer_t gazeDataItem);

public slots:
    void processGazeData(tobiisdk::GazeDataItem::pointer_t gazeDataItem);

private:
    // Runs an operation, turning an SDK exception (or any other) into an execution error
    // "Tobii Eyetracker Error <code>: '<message>' [function <function>]" and false.
    bool guarded(const char* function, const std::function<bool()>& operation);
    void notify(int kind, const QString& text);
    bool configureEyeTracker(const tobiisdk::EyeTracker::pointer_t& tracker);
    void handleBrowserEvent(int kind, const tobiisdk::EyeTrackerInfo::pointer_t& info);
    void handleConnectionError(quint32 code);
    // Drops the tracker and the factory (outside the lock: the SDK may run code as they go).
    void dropTracker();
    bool storeValue(const QByteArray& name, const char* value);
    // The property's text; false for an unknown name. swallowed: an SDK error the property hides.
    bool propertyText(const QByteArray& name, QByteArray& text, bool& swallowed);

    tobiisdk::Sdk& m_sdk;
    std::atomic<arvella::IAREyeTrackerHost*> m_host{nullptr};
    const QByteArray m_name = QByteArrayLiteral("TobiiEyeTracker");
    const QByteArray m_description = QByteArrayLiteral("Tobii Eye Tracker");
    MainLoopThread* m_mainLoopThread = nullptr;

    // The state the SDK's handlers change, under the lock.
    mutable std::mutex m_stateMutex;
    tobiisdk::EyeTrackerBrowser::pointer_t m_browser;
    tobiisdk::EyeTrackerFactory::pointer_t m_factory;
    tobiisdk::EyeTracker::pointer_t m_tracker;
    bool m_connected = false;
    arvella::platform::WaitSignal m_factoryFound;

    void* m_context = nullptr;
    QString m_ipAddress;
    QString m_hostName;
    QString m_unitName;
    QString m_illuminationMode;
    QString m_calibrationMode;         // kept: the SDK offers no calibration modes
    std::atomic<float> m_frameRate{0}; // also set by the frame-rate handler
    int m_lowBlinkMode = 0;
    int m_marker = 0;
    CalibrationWindow* m_calibrationWindow = nullptr;
    QRect m_displayRect;
    std::unique_ptr<LogFile> m_log;
};

// The plug-in's entry points, handed out by the built-in loader in place of a library's exports.
bool CreateEyeTracker(arvella::IAREyeTracker** tracker);
bool DestroyEyeTracker(arvella::IAREyeTracker* tracker);

} // namespace tobiiplugin
