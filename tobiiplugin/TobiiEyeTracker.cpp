/*
 * Implements the engine's eye-tracker interface on top of the SDK. connect finds or addresses a
 * tracker, configures it and registers handlers; activate starts tracking; deactivate stops it and
 * writes the log. SDK handlers run on the main-loop thread: gaze items cross to this object's
 * thread through a queued signal, where processGazeData converts, sends and logs them. The
 * tracker, factory, browser and connected flag are shared between the threads under m_stateMutex.
 * Most operations run inside guarded, which turns exceptions into a host message and false.
 */
#include "tobiiplugin/TobiiEyeTracker.h"

#include "tobiiplugin/CalibrationWindow.h"
#include "tobiiplugin/GazeConversion.h"
#include "tobiiplugin/LogFile.h"
#include "tobiiplugin/MainLoopThread.h"
#include "platform/core/PerformanceCounter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDebug>
#include <QScreen>

#include <cstdio>
#include <cstring>

namespace tobiiplugin {

namespace {

constexpr int ExecutionError = 5;
// Sent with the path of the log file once disconnect has stopped tracking and written the samples.
constexpr int DataMessage = 7;
constexpr qint64 BrowseTimeoutMs = 5000;

// Codes of the plug-in's own failures.
constexpr quint32 CalibrationFailedCode = 1;
constexpr quint32 InvalidArgumentCode = 2;
constexpr quint32 NotInitializedCode = 5;
constexpr quint32 SearchTimedOutCode = 30;

// Lower case, because names are lower-cased before they are compared. All but calibrationmode are
// handled by storeValue, so a new name needs a branch there.
constexpr const char* AttributeNames[] = {"calibrationmode", "framerate",    "hostname", "illuminationmode",
                                          "ipaddress",       "lowblinkmode", "unitname"};
// Each name has a branch in propertyText. Only the six that storeValue knows can also be set; for
// the others setPropertyValue raises an error.
constexpr const char* PropertyNames[] = {
    "framerate", "framerates",   "generation", "hostname",     "illuminationmode", "illuminationmodes",
    "ipaddress", "lowblinkmode", "model",      "serialnumber", "unitname",         "version"};

// The one live tracker. Set as the constructor's last step and cleared in the destructor, so
// CreateEyeTracker can hand out the same object again.
std::atomic<TobiiEyeTracker*> g_instance{nullptr};

[[noreturn]] void raise(quint32 code, const char* message)
{
    // Uses the SDK's exception type, so guarded reports the plug-in's own failures with a code,
    // just like those of the SDK.
    throw tobiisdk::EyeTrackerException(code, QString::fromLatin1(message));
}

// The string out-parameter protocol of the plug-in boundary.
bool copyOut(const QByteArray& value, char* buffer, int* length)
{
    if (length == nullptr)
        return false;
    // One more for the closing NUL. For "Tobii" that is 6: a length of 0 becomes 6 and succeeds, a
    // length of 4 becomes 6 and fails, and a length of 6 or more gets the copy.
    const int needed = int(value.size()) + 1;
    if (*length == 0) {
        *length = needed;
        return true;
    }
    if (*length < needed) {
        *length = needed;
        return false;
    }
    // Checked last, because a caller that only asks for the size needs no buffer.
    if (buffer == nullptr)
        return false;
    std::memcpy(buffer, value.constData(), size_t(needed));
    return true;
}

QByteArray number(double value)
{
    // Six significant digits without trailing zeros: 60 gives "60" and 59.94 gives "59.94".
    return QString::number(value, 'g', 6).toUtf8();
}

QRect primaryScreenGeometry()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen this is an empty rectangle, for which gazeSampleOf computes a width and
    // height of 0.
    return screen != nullptr ? screen->geometry() : QRect();
}

// Keeps a text cut to a byte limit whole as UTF-8: a sequence cut in the middle goes.
void trimToUtf8Boundary(char* text)
{
    size_t length = std::strlen(text);
    size_t start = length;
    // UTF-8 continuation bytes have the top bits 10; stepping back over them leaves start just
    // behind the lead byte.
    while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80)
        --start;
    if (start == 0)
        return;
    const auto lead = static_cast<unsigned char>(text[start - 1]);
    // The lead byte tells how long the sequence should be. For a text ending in E2 82, E2
    // announces three bytes but only two are there, so the text is ended at E2.
    const size_t expected = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (expected > 1 && length - (start - 1) < expected)
        text[start - 1] = '\0';
}

} // namespace

TobiiEyeTracker::TobiiEyeTracker(tobiisdk::Sdk& sdk) : m_sdk(sdk)
{
    // A queued connection copies its arguments into an event, for which Qt must know the type.
    qRegisterMetaType<tobiisdk::GazeDataItem::pointer_t>("tobiisdk::GazeDataItem::pointer_t");
    // Queued, because the signal is emitted on the SDK's loop thread while the log and the display
    // rectangle are used on this object's thread.
    QObject::connect(this, &TobiiEyeTracker::gazeDataReceived, this, &TobiiEyeTracker::processGazeData,
                     Qt::QueuedConnection);
    m_sdk.initialize();
    m_log = std::make_unique<LogFile>([this](int kind, const QString& text) { notify(kind, text); });
    // Owned by the unique_ptr until it has started, then kept as a plain pointer, since the
    // destructor may have to leave a thread that is still running.
    auto thread = std::make_unique<MainLoopThread>(m_sdk);
    thread->start(QThread::InheritPriority);
    m_mainLoopThread = thread.release();
    // Last, so a constructor that throws leaves no pointer to a half-built object behind.
    g_instance = this;
}

TobiiEyeTracker::~TobiiEyeTracker()
{
    // First, while the loop still runs: it stops tracking and writes the log.
    disconnect();
    tobiisdk::EyeTrackerBrowser::pointer_t browser;
    {
        std::lock_guard lock(m_stateMutex);
        // Moved out under the lock but stopped outside it: handleBrowserEvent takes the same mutex
        // on the loop thread, and a stop that waited for that handler could not return.
        browser = std::move(m_browser);
    }
    if (browser) {
        // An exception leaving a destructor would end the program, so an SDK failure to stop is
        // dropped here.
        try {
            browser->stop();
        } catch (const tobiisdk::EyeTrackerException&) {
        }
        browser.reset();
    }
    // The loop goes before the window and the log, since the SDK's handlers run on it and use this
    // object.
    const bool ended = m_mainLoopThread->shutdown();
    g_instance = nullptr;
    delete m_calibrationWindow;
    // Destroying the log tries once more to write samples that are still queued.
    m_log.reset();
    if (ended) {
        delete m_mainLoopThread;
    } else {
        // Never terminated: it goes when it ends by itself.
        qWarning().noquote() << QStringLiteral(
            "Tobii eye tracker thread still runs; it is left to end by itself.");
        QObject::connect(m_mainLoopThread, &QThread::finished, m_mainLoopThread, &QObject::deleteLater);
    }
}

TobiiEyeTracker* TobiiEyeTracker::instance()
{
    return g_instance.load();
}

void TobiiEyeTracker::notify(int kind, const QString& text)
{
    // Loaded once, so the check and the call use the same pointer. Until a host is set, messages
    // are dropped. The text bytes exist only for the length of the call.
    if (arvella::IAREyeTrackerHost* host = m_host.load())
        host->notify(kind, text.toUtf8().constData());
}

// Only exceptions are reported; a plain false from the operation passes through silently. That
// lets guarded calls nest: a failure in configureEyeTracker is reported under that name, and
// connect then just returns false.
bool TobiiEyeTracker::guarded(const char* function, const std::function<bool()>& operation)
{
    // Stays 0 for exceptions that carry no SDK code.
    quint32 code = 0;
    QString message;
    try {
        return operation();
    } catch (const tobiisdk::EyeTrackerException& e) {
        code = e.code();
        message = QString::fromUtf8(e.what());
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QStringLiteral("Unknown exception");
    }
    // Message and function are filled in by one arg call, so a "%3" inside the message is not
    // taken for a placeholder.
    notify(ExecutionError, QStringLiteral("Tobii Eyetracker Error %1: '%2' [function %3]")
                               .arg(code)
                               .arg(message, QLatin1String(function)));
    return false;
}

// Used by the handlers on the loop thread, where there is no caller to return false to. The code
// is printed in hexadecimal, unlike in guarded: 30 appears as 1e.
void TobiiEyeTracker::reportSdkError(const char* context, quint32 code, const char* message)
{
    // Holds 255 bytes and the NUL. A longer text is cut at a byte, possibly inside a character,
    // which is why it is trimmed next.
    char text[256];
    std::snprintf(text, sizeof text, "%s: Eye tracker failed with error code %x: %s", context, code, message);
    trimToUtf8Boundary(text);
    if (arvella::IAREyeTrackerHost* host = m_host.load())
        host->notify(ExecutionError, text);
}

tobiisdk::EyeTracker::pointer_t TobiiEyeTracker::tracker() const
{
    // The caller gets its own copy of the pointer, so the tracker stays alive for it even if a
    // handler clears m_tracker meanwhile.
    std::lock_guard lock(m_stateMutex);
    return m_tracker;
}

bool TobiiEyeTracker::isConnected() const
{
    std::lock_guard lock(m_stateMutex);
    return m_connected;
}

QString TobiiEyeTracker::logFilePath() const
{
    return m_log->filePath();
}

void TobiiEyeTracker::dropTracker()
{
    // Declared before the lock because locals are destroyed in reverse order: the mutex is free
    // again by the time the SDK objects are let go.
    tobiisdk::EyeTracker::pointer_t tracker;
    tobiisdk::EyeTrackerFactory::pointer_t factory;
    std::lock_guard lock(m_stateMutex);
    tracker = std::move(m_tracker);
    factory = std::move(m_factory);
    // Both go here, after the lock is released.
}

// ---- Operations

bool TobiiEyeTracker::setHost(arvella::IAREyeTrackerHost* host)
{
    return guarded("setHost", [&] {
        // A null host is refused, and the report goes to the host set earlier, if there is one.
        if (host == nullptr)
            raise(InvalidArgumentCode, "Invalid NULL pointer argument.");
        m_host = host;
        return true;
    });
}

bool TobiiEyeTracker::setContext(void* context)
{
    // Null is not a way to clear the context; deactivate does that.
    if (context == nullptr)
        return false;
    m_context = context;
    return true;
}

bool TobiiEyeTracker::setSessionData(const char* date, const char* time, const char* groupId,
                                     const char* subjectId, const char* dataDirectory,
                                     const char* gazeDataFileName)
{
    // Not wrapped in guarded: the log reports its own set-up failures through the callback given
    // to it in the constructor.
    return m_log->open(QString::fromUtf8(date), QString::fromUtf8(time), QString::fromUtf8(groupId),
                       QString::fromUtf8(subjectId), QString::fromUtf8(dataDirectory),
                       QString::fromUtf8(gazeDataFileName));
}

bool TobiiEyeTracker::name(char* buffer, int* length)
{
    return copyOut(m_name, buffer, length);
}

bool TobiiEyeTracker::description(char* buffer, int* length)
{
    return copyOut(m_description, buffer, length);
}

bool TobiiEyeTracker::connect()
{
    qDebug().noquote() << QStringLiteral("TobiiEyeTracker::connect()");
    if (isConnected())
        return true;
    return guarded("connect", [&] {
        {
            std::lock_guard lock(m_stateMutex);
            // Forgets the factory of an earlier attempt, which the search below would otherwise
            // take for a new find.
            m_factory.reset();
        }
        if (m_mainLoopThread == nullptr)
            raise(NotInitializedCode, "Main thread loop is uninitialized.");
        tobiisdk::MainLoop& loop = m_mainLoopThread->mainLoop();

        tobiisdk::EyeTrackerFactory::pointer_t factory;
        // The address wins over the host name, and either one skips the search on the network.
        if (!m_ipAddress.isEmpty()) {
            factory = m_sdk.createFactory(m_ipAddress);
        } else if (!m_hostName.isEmpty()) {
            factory = m_sdk.createFactory(m_hostName);
        } else {
            // Browse: the handler sets the factory of the first tracker found and signals.
            m_factoryFound.reset();
            tobiisdk::EyeTrackerBrowser::pointer_t browser = m_sdk.createBrowser(loop);
            browser->setEventHandler([this](int kind, tobiisdk::EyeTrackerInfo::pointer_t info) {
                handleBrowserEvent(kind, info);
            });
            tobiisdk::EyeTrackerBrowser::pointer_t previous;
            {
                std::lock_guard lock(m_stateMutex);
                // A browser left from an earlier connect is replaced under the lock and stopped
                // outside it, so two searches do not feed the same signal.
                previous = std::exchange(m_browser, browser);
            }
            if (previous)
                previous->stop();
            // Started only after the handler is set and the browser stored, so no early event is
            // missed.
            browser->start();
            arvella::platform::IClock& clock = arvella::platform::clock();
            // A fixed end point for the whole search: trackers that give no factory wake the loop
            // but do not extend the five seconds.
            const qint64 deadline =
                clock.counts() + BrowseTimeoutMs * (arvella::platform::CountsPerSecond / 1000);
            const auto found = [this] {
                std::lock_guard lock(m_stateMutex);
                return m_factory;
            };
            for (;;) {
                clock.waitForSignal(deadline, m_factoryFound);
                factory = found();
                if (factory || clock.counts() >= deadline)
                    break;
                // A tracker was found but gave no factory: look on.
                m_factoryFound.reset();
                // Read again because the handler may have stored a factory and signalled between
                // the read above and the reset. The reset wipes that signal, and without this read
                // the loop would wait for one that never comes.
                factory = found();
                if (factory)
                    break;
            }
            if (!factory) {
                browser->stop();
                raise(SearchTimedOutCode, "Search for eye trackers on the network timed out.");
            }
            // A found factory leaves the browser running: it reports a tracker that goes away.
        }

        qDebug().noquote() << factory->representation();
        tobiisdk::EyeTracker::pointer_t tracker = factory->createEyeTracker(loop);
        {
            // Stored before the handlers are registered, so a connection error during
            // configuration finds the tracker and can drop it.
            std::lock_guard lock(m_stateMutex);
            m_factory = factory;
            m_tracker = tracker;
        }
        if (!configureEyeTracker(tracker)) {
            // The local references go first; dropTracker then releases the ones kept in the
            // members. The failure was already reported by configureEyeTracker.
            tracker.reset();
            factory.reset();
            dropTracker();
            return false;
        }
        qDebug().noquote() << QStringLiteral("TobiiEyeTracker::connect - Connected!");
        // The comparison and the flag share one lock, so a connection error cannot slip in between
        // and leave the object connected without a tracker.
        std::lock_guard lock(m_stateMutex);
        // A connection error between creation and here dropped the tracker again.
        if (m_tracker != tracker)
            return false;
        m_connected = true;
        return true;
    });
}

bool TobiiEyeTracker::configureEyeTracker(const tobiisdk::EyeTracker::pointer_t& tracker)
{
    return guarded("configureEyeTracker", [&] {
        if (!tracker)
            raise(NotInitializedCode, "The error tracker is not initialized.");
        // Zero or an empty text means that the setting was not given; the tracker then keeps its
        // own value.
        if (m_frameRate.load() != 0)
            tracker->setFrameRate(m_frameRate.load());
        if (m_lowBlinkMode != 0)
            tracker->setLowBlinkMode(m_lowBlinkMode);
        if (!m_unitName.isEmpty())
            tracker->setUnitName(m_unitName);
        if (!m_illuminationMode.isEmpty())
            tracker->setIlluminationMode(m_illuminationMode);
        // The handlers are added after the settings, and all of them run on the loop thread. The
        // gaze handler does no work there beyond emitting the signal.
        tracker->addConnectionErrorHandler([this](quint32 code) { handleConnectionError(code); });
        tracker->addGazeDataHandler(
            [this](tobiisdk::GazeDataItem::pointer_t item) { emit gazeDataReceived(item); });
        // Keeps the rate the tracker reports, which then also serves as the setting for the next
        // connect.
        tracker->addFrameRateChangedHandler([this](float rate) { m_frameRate = rate; });
        return true;
    });
}

void TobiiEyeTracker::handleBrowserEvent(int kind, const tobiisdk::EyeTrackerInfo::pointer_t& info)
{
    if (kind == tobiisdk::EyeTrackerBrowser::TrackerFound) {
        {
            std::lock_guard lock(m_stateMutex);
            // While a tracker is in use, further finds are ignored and wake nobody.
            if (m_tracker)
                return;
        }
        try {
            // Asked for without the lock, as it is a call into the SDK that may throw. The state
            // is therefore checked again before the factory is stored.
            tobiisdk::EyeTrackerFactory::pointer_t factory = info->factory();
            qDebug().noquote() << factory->representation();
            std::lock_guard lock(m_stateMutex);
            if (!m_tracker)
                m_factory = std::move(factory);
        } catch (const tobiisdk::EyeTrackerException& e) {
            reportSdkError("handleBrowserEvent: TRACKER_FOUND", e.code(), e.what());
        }
        // Set even when no factory was obtained: connect wakes, sees none and goes on searching
        // until its deadline.
        m_factoryFound.set();
    } else if (kind == tobiisdk::EyeTrackerBrowser::TrackerRemoved) {
        // Declared before the lock, so the tracker is released only after the mutex is free.
        tobiisdk::EyeTracker::pointer_t gone;
        std::lock_guard lock(m_stateMutex);
        if (m_tracker) {
            gone = std::move(m_tracker);
            m_connected = false;
        }
    }
}

void TobiiEyeTracker::handleConnectionError(quint32 code)
{
    // The error arrives as a bare code, so the message part stays empty.
    reportSdkError("handleConnectionError", code, "");
    emit connectionError(code);
    tobiisdk::EyeTracker::pointer_t gone;
    std::lock_guard lock(m_stateMutex);
    gone = std::move(m_tracker);
    // From here activate fails until connect has made a new tracker. Samples already queued stay
    // in the log until disconnect or a later flush.
    m_connected = false;
}

bool TobiiEyeTracker::disconnect()
{
    return guarded("disconnect", [&] {
        bool wasConnected = false;
        {
            std::lock_guard lock(m_stateMutex);
            // Read and cleared in one step, so a second disconnect does not stop tracking again.
            wasConnected = std::exchange(m_connected, false);
        }
        bool result = true;
        if (wasConnected) {
            // deactivate reports its own failure. The path is announced only when tracking stopped
            // and the samples were written.
            result = deactivate();
            if (result)
                notify(DataMessage, m_log->filePath());
        }
        // Samples of a tracker that went away before they were written.
        if (m_log->hasQueuedSamples())
            m_log->flush();
        // Done even when stopping failed. A running browser is left alone; the next search or the
        // destructor stops it.
        dropTracker();
        return result;
    });
}

bool TobiiEyeTracker::calibrate()
{
    // Calibration connects on demand. This stands outside guarded because connect reports its own
    // errors.
    if (!connect())
        return false;
    return guarded("calibrate", [&] {
        // Widgets need a QApplication; a program with only a core or GUI application object cannot
        // show the window.
        if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
            raise(NotInitializedCode, "The calibration window needs the program's windows.");
        tobiisdk::EyeTracker::pointer_t tracker = this->tracker();
        // The tracker may have been lost on the loop thread since connect returned. The local copy
        // keeps it alive during the modal run.
        if (!tracker)
            raise(NotInitializedCode, "The eyetracker is not initialized.");
        m_displayRect = primaryScreenGeometry();
        if (m_calibrationWindow == nullptr)
            m_calibrationWindow = new CalibrationWindow(this);
        m_calibrationWindow->move(m_displayRect.topLeft());
        m_calibrationWindow->setTracker(tracker);
        m_calibrationWindow->loadCalibrationPoints();
        m_calibrationWindow->prepare(m_displayRect);
        // Override cursors stack up, so each one set needs exactly one restore. The catch block
        // restores it before the exception travels on to guarded, or the cursor would stay hidden.
        QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
        int result = QDialog::Rejected;
        try {
            result = m_calibrationWindow->runModal();
        } catch (...) {
            QGuiApplication::restoreOverrideCursor();
            throw;
        }
        QGuiApplication::restoreOverrideCursor();
        // Raised rather than just returned, so the host hears of a cancelled calibration too.
        if (result != QDialog::Accepted)
            raise(CalibrationFailedCode, "Calibration was cancelled or failed.");
        return true;
    });
}

bool TobiiEyeTracker::activate()
{
    return guarded("activate", [&] {
        tobiisdk::EyeTracker::pointer_t tracker;
        bool connected = false;
        {
            // Both values are read under one lock, so they describe the same moment.
            std::lock_guard lock(m_stateMutex);
            tracker = m_tracker;
            connected = m_connected;
        }
        if (!tracker || !connected || m_mainLoopThread == nullptr)
            raise(NotInitializedCode, "The eyetracker is not initialized.");
        // The rectangle used to scale the samples is taken here, not per sample; a screen change
        // during tracking takes effect with the next activate or calibrate.
        m_displayRect = primaryScreenGeometry();
        qDebug() << "_displayRect=" << m_displayRect;
        tracker->startTracking();
        return true;
    });
}

bool TobiiEyeTracker::deactivate()
{
    return guarded("deactivate", [&] {
        // The steps must stay in this order: stop the tracker, handle the items already posted,
        // then write the log.
        tobiisdk::EyeTracker::pointer_t tracker = this->tracker();
        if (!tracker || m_mainLoopThread == nullptr) {
            // The samples of a tracker that went away are still written.
            m_log->flush();
            raise(NotInitializedCode, "The eyetracker is not initialized.");
        }
        m_context = nullptr;
        try {
            tracker->stopTracking();
        } catch (...) {
            // A failed stop must not cost the samples queued so far; they are written before the
            // error goes on to guarded.
            m_log->flush();
            throw;
        }
        // Items already on their way to this thread belong to the window that ends now.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        // By now processGazeData has queued the last delivered items, so they are written as well.
        // Flushing before that would leave them waiting.
        return m_log->flush();
    });
}

bool TobiiEyeTracker::setMarker(int marker)
{
    // The marker is put on a sample when processGazeData handles it, not when the tracker delivers
    // the item.
    m_marker = marker;
    return true;
}

bool TobiiEyeTracker::attributeNames(const char* const** names, int* count)
{
    if (names == nullptr || count == nullptr)
        return false;
    *names = AttributeNames;
    *count = int(std::size(AttributeNames));
    // The caller gets the static table itself and must not free it; the count is 7 for the
    // attributes.
    return true;
}

bool TobiiEyeTracker::propertyNames(const char* const** names, int* count)
{
    if (names == nullptr || count == nullptr)
        return false;
    *names = PropertyNames;
    *count = int(std::size(PropertyNames));
    return true;
}

// Values are only remembered here and reach a tracker when the next connect configures it. A
// connected tracker is not changed.
bool TobiiEyeTracker::storeValue(const QByteArray& name, const char* value)
{
    const QString text = QString::fromUtf8(value != nullptr ? value : "");
    if (name == "framerate") {
        bool ok = false;
        const float rate = text.trimmed().toFloat(&ok);
        // Text that is not a number counts as not given: " 60 " gives 60, while "60Hz" gives 0,
        // which leaves the tracker's rate alone.
        m_frameRate = ok ? rate : 0.0f;
    } else if (name == "hostname") {
        m_hostName = text;
    } else if (name == "illuminationmode") {
        m_illuminationMode = text;
    } else if (name == "ipaddress") {
        m_ipAddress = text;
    } else if (name == "unitname") {
        m_unitName = text;
    } else if (name == "lowblinkmode") {
        bool ok = false;
        const int mode = text.trimmed().toInt(&ok, 10);
        m_lowBlinkMode = ok ? mode : 0;
    } else {
        return false;
    }
    return true;
}

bool TobiiEyeTracker::setAttributeValue(const char* name, const char* value)
{
    return guarded("setAttributeValue", [&] {
        // A null name becomes an empty one, which matches nothing and raises the error below.
        const QByteArray key = QByteArray(name != nullptr ? name : "").toLower();
        // Handled apart from storeValue, so it can be set as an attribute but not as a property.
        if (key == "calibrationmode") {
            m_calibrationMode = QString::fromUtf8(value != nullptr ? value : "");
            return true;
        }
        if (!storeValue(key, value))
            raise(InvalidArgumentCode, "Invalid attribute name for Tobii eyetracker.");
        return true;
    });
}

bool TobiiEyeTracker::setPropertyValue(const char* name, const char* value)
{
    return guarded("setPropertyValue", [&] {
        if (!storeValue(QByteArray(name != nullptr ? name : "").toLower(), value))
            raise(InvalidArgumentCode, "Invalid property name for Tobii eyetracker.");
        return true;
    });
}

// Most values come from the tracker when there is one. Without it, the text is the stored setting
// where one exists and empty otherwise; host name and address are the stored ones in both cases.
// False means that the name is unknown.
bool TobiiEyeTracker::propertyText(const QByteArray& name, QByteArray& text, bool& swallowed)
{
    swallowed = false;
    const tobiisdk::EyeTracker::pointer_t tracker = this->tracker();
    // Makes one comma-separated text, so the rates 60 and 120 become "60,120"; an empty list gives
    // an empty text.
    const auto joined = [](const auto& list, auto format) {
        QByteArray out;
        for (const auto& item : list) {
            if (!out.isEmpty())
                out += ',';
            out += format(item);
        }
        return out;
    };
    // The three reads whose SDK errors go unreported.
    const auto quietly = [&](const std::function<QByteArray()> read) {
        // Other SDK reads let their exception through to guarded in propertyValue, which reports
        // it; here only the flag tells the caller.
        try {
            return read();
        } catch (const tobiisdk::EyeTrackerException&) {
            swallowed = true;
            return QByteArray();
        }
    };
    if (name == "framerate") {
        text = number(tracker ? tracker->frameRate() : m_frameRate.load());
    } else if (name == "framerates") {
        text =
            tracker ? joined(tracker->frameRates(), [](float rate) { return number(rate); }) : QByteArray();
    } else if (name == "generation") {
        text = tracker ? tracker->unitInfo().generation.toUtf8() : QByteArray();
    } else if (name == "hostname") {
        text = m_hostName.toUtf8();
    } else if (name == "illuminationmode") {
        text = tracker ? quietly([&] { return tracker->illuminationMode().toUtf8(); })
                       : m_illuminationMode.toUtf8();
    } else if (name == "illuminationmodes") {
        text = tracker ? quietly([&] {
            return joined(tracker->illuminationModes(), [](const QString& mode) { return mode.toUtf8(); });
        })
                       : QByteArray();
    } else if (name == "ipaddress") {
        text = m_ipAddress.toUtf8();
    } else if (name == "lowblinkmode") {
        text = tracker ? quietly([&] { return QByteArray::number(tracker->lowBlinkMode()); })
                       : QByteArray::number(m_lowBlinkMode);
    } else if (name == "model") {
        text = tracker ? tracker->unitInfo().model.toUtf8() : QByteArray();
    } else if (name == "serialnumber") {
        text = tracker ? tracker->unitInfo().serialNumber.toUtf8() : QByteArray();
    } else if (name == "unitname") {
        text = tracker ? tracker->unitName().toUtf8() : m_unitName.toUtf8();
    } else if (name == "version") {
        text = tracker ? tracker->unitInfo().firmwareVersion.toUtf8() : QByteArray();
    } else {
        return false;
    }
    return true;
}

bool TobiiEyeTracker::propertyValue(const char* name, char* buffer, int* length)
{
    bool known = false;
    const bool ok = guarded("propertyValue", [&] {
        QByteArray text;
        bool swallowed = false;
        known = propertyText(QByteArray(name != nullptr ? name : "").toLower(), text, swallowed);
        // An unknown name fails without a message to the host, whereas setPropertyValue raises an
        // error for it.
        if (!known)
            return false;
        if (swallowed)
            return true; // neither the buffer nor the length is written
        return copyOut(text, buffer, length);
    });
    return ok && known;
}

bool TobiiEyeTracker::isAvailable()
{
    // The object itself is the proof: CreateEyeTracker makes none without an SDK.
    return true;
}

// ---- Gaze data

void TobiiEyeTracker::processGazeData(tobiisdk::GazeDataItem::pointer_t gazeDataItem)
{
    if (!gazeDataItem)
        return;
    arvella::GazeSample sample;
    // Samples whose validity pair gives no focus are neither sent nor logged.
    if (!gazeSampleOf(*gazeDataItem, m_displayRect, m_marker, sample))
        return;
    // The host gets a pointer to a local sample that is gone after this function, so it is good
    // only during the call.
    if (arvella::IAREyeTrackerHost* host = m_host.load())
        host->sendGazeData(&sample);
    // Logged whether or not a host is set; the file is written later, by flush.
    m_log->enqueue(sample);
}

// ---- Entry points

namespace {

// Runs an entry point; what it throws goes to the debug log as "<entry>: Caught ...", and the
// entry point fails.
bool caughtAtEntry(const char* entry, const std::function<bool()>& body)
{
    // The plug-in's entry points may be called before any host is set, so failures go to the debug
    // log rather than through notify.
    try {
        return body();
    } catch (const tobiisdk::EyeTrackerException& ex) {
        qWarning("%s: Caught tobiisdk::EyeTrackerException ex.what()=%s ex.code()=%d", entry, ex.what(),
                 int(ex.code()));
    } catch (const std::exception& ex) {
        qWarning("%s: Caught std:exception ex.what()=%s", entry, ex.what());
    } catch (...) {
        qWarning("%s: Caught Unknown Exception", entry);
    }
    return false;
}

} // namespace

bool CreateEyeTracker(arvella::IAREyeTracker** tracker)
{
    qDebug().noquote() << QStringLiteral("CreateEyeTracker");
    return caughtAtEntry("CreateEyeTracker", [tracker] {
        if (tracker == nullptr)
            return false;
        *tracker = nullptr;
        // A second call returns the existing object and counts nothing, so a single
        // DestroyEyeTracker ends it for all holders.
        TobiiEyeTracker* instance = TobiiEyeTracker::instance();
        if (instance == nullptr) {
            tobiisdk::Sdk* sdk = tobiisdk::sdk();
            if (sdk == nullptr)
                raise(NotInitializedCode, "No eye-tracker SDK is present.");
            // If the constructor throws, the caller's pointer is still null and the entry point
            // returns false.
            instance = new TobiiEyeTracker(*sdk);
        }
        *tracker = instance;
        return true;
    });
}

bool DestroyEyeTracker(arvella::IAREyeTracker* tracker)
{
    return caughtAtEntry("DestroyEyeTracker", [tracker] {
        TobiiEyeTracker* instance = TobiiEyeTracker::instance();
        // Only the live instance is deleted: after a first destroy there is none, so repeating the
        // call returns false. The cast makes both sides interface pointers before they are
        // compared.
        if (instance == nullptr || tracker != static_cast<arvella::IAREyeTracker*>(instance))
            return false;
        delete instance;
        qDebug().noquote() << QStringLiteral("Deleted TobiiEyeTracker");
        return true;
    });
}

} // namespace tobiiplugin
