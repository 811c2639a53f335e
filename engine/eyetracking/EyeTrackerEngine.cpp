/*
 * Connects the script to an eye-tracker plug-in and turns gaze samples into property values and
 * area hits. Loading the plug-in yields the names it understands; its settings are stored as the
 * script is read and handed over in connect. During a response window each sample replaces the
 * last one and feeds the pupil statistics of the eyes it is valid for, and testAreasOfInterest
 * then measures how long the gaze has stayed on each stimulus. resetGazeStatistics must run as a
 * window opens, because dwell times count from the moment it records.
 */
#include "engine/eyetracking/EyeTrackerEngine.h"

#include "engine/eyetracking/EyeTrackerHost.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/AttributeCommand.h"
#include "engine/model/Property.h"
#include "engine/stimuli/Stimulus.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/window/RunMessage.h"
#include "platform/window/RunQueue.h"

#include <QByteArray>

#include <climits>
#include <exception>

namespace arvella {

namespace {

const QLatin1String UnableToParse{"Unable to parse command."};

// The script properties of the element, read-only but for the two thresholds.
constexpr PropertyCode ReadOnlyProperties[] = {
    prop::plugin,
    prop::lastmarker,
    prop::lasttimestamp,
    prop::lastx,
    prop::lastex,
    prop::lasty,
    prop::lastey,
    prop::lastleftx,
    prop::lastlefty,
    prop::lastrightx,
    prop::lastrighty,
    prop::lastleftpupilwidth,
    prop::lastleftpupilheight,
    prop::lastrightpupilwidth,
    prop::lastpupilwidth,
    prop::lastrightpupilheight,
    prop::lastpupilheight,
    prop::maxleftpupilwidth,
    prop::maxleftpupilheight,
    prop::maxrightpupilwidth,
    prop::maxpupilwidth,
    prop::maxrightpupilheight,
    prop::maxpupilheight,
    prop::minleftpupilwidth,
    prop::minleftpupilheight,
    prop::minrightpupilwidth,
    prop::minpupilwidth,
    prop::minrightpupilheight,
    prop::minpupilheight,
    prop::meanleftpupilwidth,
    prop::meanleftpupilheight,
    prop::meanrightpupilwidth,
    prop::meanrightpupilheight,
    prop::meanpupilwidth,
    prop::meanpupilheight,
    prop::lastleftvalidity,
    prop::lastrightvalidity,
};

// A plug-in's static name table as a list; false for a table the plug-in did not give.
bool appendNames(const char* const* names, int count, QStringList& list)
{
    // A null table is accepted when the count is 0: the plug-in simply has no names. Null entries
    // inside a table are skipped, so the list can be shorter than count.
    if (count < 0 || (count > 0 && names == nullptr))
        return false;
    for (int i = 0; i < count; ++i) {
        if (names[i] != nullptr)
            list.append(QString::fromUtf8(names[i]));
    }
    return true;
}

} // namespace

// A value of 0 counts towards the mean but not the minimum. Widths 0, 3 and 2 give validCount 3, a
// maximum of 3, a minimum of 2 and a mean of 5/3.
void EyeTrackerEngine::EyeStatistics::add(float width, float height)
{
    ++validCount;
    sumWidth += width;
    sumHeight += height;
    if (width > maxWidth)
        maxWidth = width;
    if (height > maxHeight)
        maxHeight = height;
    // A minimum of 0 means that no positive value came yet.
    if (width > 0 && (minWidth == 0 || minWidth > width))
        minWidth = width;
    if (height > 0 && (minHeight == 0 || minHeight > height))
        minHeight = height;
}

// The counter frequency is read once; testAreasOfInterest needs it to turn ticks into
// milliseconds.
EyeTrackerEngine::EyeTrackerEngine()
    : Element(QString(), QString(), element::eyetracker), m_frequency(platform::performanceFrequency())
{
}

// Does nothing more when the run has already released the plug-in, since the host is null by then.
EyeTrackerEngine::~EyeTrackerEngine()
{
    releasePlugin();
}

// ---- PropertyBag -------------------------------------------------------------------------------

void EyeTrackerEngine::registerProperties()
{
    Element::registerProperties();
    for (PropertyCode code : ReadOnlyProperties)
        addProperty(code, true, -1, -1);
    addProperty(prop::aoidurationthreshold, false, -1, -1);
    addProperty(prop::aoihitcountthreshold, false, -1, -1);
}

// Each eye weighs the same, however many samples it has: a left mean of 4 from ten samples and a
// right mean of 2 from one give 3. An eye without samples is left out rather than counted as 0, so
// with one eye tracked the result is that eye's mean.
double EyeTrackerEngine::meanOfEyes(const EyeStatistics& left, const EyeStatistics& right, bool width)
{
    double sum = 0;
    int eyes = 0;
    for (const EyeStatistics* eye : {&left, &right}) {
        if (eye->validCount < 1)
            continue;
        sum += width ? eye->meanWidth() : eye->meanHeight();
        ++eyes;
    }
    return eyes == 0 ? 0.0 : sum / eyes;
}

bool EyeTrackerEngine::getProperty(Property& property, ExpressionValue& value)
{
    const PropertyCode code = property.code();
    if (code >= FirstNamedPropertyCode) {
        // The code of a plug-in property is its position in m_pluginProperties plus
        // FirstNamedPropertyCode. The name must match as well; otherwise Element gets the request.
        const qsizetype index = code - FirstNamedPropertyCode;
        if (index >= m_pluginProperties.size() || property.name().compare(m_pluginProperties.at(index), Qt::CaseInsensitive) != 0)
            return Element::getProperty(property, value);
        QString text;
        // A failed read returns before value is touched.
        if (!readPluginProperty(m_pluginProperties.at(index), text))
            return false;
        value.setString(text);
        return true;
    }
    switch (code) {
    case prop::plugin:
        value.setString(m_pluginName);
        return true;
    case prop::aoidurationthreshold:
        value.setInt(m_durationThreshold);
        return true;
    case prop::aoihitcountthreshold:
        value.setInt(m_hitCountThreshold);
        return true;
    case prop::lastmarker:
        value.setInt(m_last.marker);
        return true;
    case prop::lasttimestamp:
        value.setInt64(m_last.timestamp);
        return true;
    case prop::lastx:
    case prop::lastex:
        value.setDouble(m_last.focusPixelX);
        return true;
    case prop::lasty:
    case prop::lastey:
        value.setDouble(m_last.focusPixelY);
        return true;
    case prop::lastleftx:
        value.setDouble(m_last.leftPixelX);
        return true;
    case prop::lastlefty:
        value.setDouble(m_last.leftPixelY);
        return true;
    case prop::lastrightx:
        value.setDouble(m_last.rightPixelX);
        return true;
    case prop::lastrighty:
        value.setDouble(m_last.rightPixelY);
        return true;
    case prop::lastleftpupilwidth:
        value.setDouble(m_last.leftPupilWidth);
        return true;
    case prop::lastleftpupilheight:
        value.setDouble(m_last.leftPupilHeight);
        return true;
    // The last, maximum and minimum pupil names without a side answer the right eye's figure.
    case prop::lastrightpupilwidth:
    case prop::lastpupilwidth:
        value.setDouble(m_last.rightPupilWidth);
        return true;
    case prop::lastrightpupilheight:
    case prop::lastpupilheight:
        value.setDouble(m_last.rightPupilHeight);
        return true;
    case prop::maxleftpupilwidth:
        value.setDouble(m_left.maxWidth);
        return true;
    case prop::maxleftpupilheight:
        value.setDouble(m_left.maxHeight);
        return true;
    case prop::maxrightpupilwidth:
    case prop::maxpupilwidth:
        value.setDouble(m_right.maxWidth);
        return true;
    case prop::maxrightpupilheight:
    case prop::maxpupilheight:
        value.setDouble(m_right.maxHeight);
        return true;
    case prop::minleftpupilwidth:
        value.setDouble(m_left.minWidth);
        return true;
    case prop::minleftpupilheight:
        value.setDouble(m_left.minHeight);
        return true;
    case prop::minrightpupilwidth:
    case prop::minpupilwidth:
        value.setDouble(m_right.minWidth);
        return true;
    case prop::minrightpupilheight:
    case prop::minpupilheight:
        value.setDouble(m_right.minHeight);
        return true;
    case prop::meanleftpupilwidth:
        value.setDouble(m_left.meanWidth());
        return true;
    case prop::meanleftpupilheight:
        value.setDouble(m_left.meanHeight());
        return true;
    case prop::meanrightpupilwidth:
        value.setDouble(m_right.meanWidth());
        return true;
    case prop::meanrightpupilheight:
        value.setDouble(m_right.meanHeight());
        return true;
    // Unlike the other names without a side, the two plain means combine both eyes.
    case prop::meanpupilwidth:
        value.setDouble(meanOfEyes(m_left, m_right, true));
        return true;
    case prop::meanpupilheight:
        value.setDouble(meanOfEyes(m_left, m_right, false));
        return true;
    case prop::lastleftvalidity:
        value.setInt64(m_last.leftValidity);
        return true;
    case prop::lastrightvalidity:
        value.setInt64(m_last.rightValidity);
        return true;
    default:
        return Element::getProperty(property, value);
    }
}

bool EyeTrackerEngine::setProperty(Property& property, const ExpressionValue& value)
{
    const PropertyCode code = property.code();
    switch (code) {
    case prop::aoidurationthreshold:
        m_durationThreshold = qint32(value.toInteger());
        return true;
    case prop::aoihitcountthreshold:
        m_hitCountThreshold = qint32(value.toInteger());
        return true;
    default:
        break;
    }
    if (code >= FirstNamedPropertyCode && code - FirstNamedPropertyCode < m_pluginProperties.size()) {
        IAREyeTracker* tracker = plugin();
        if (tracker == nullptr)
            return false;
        const QByteArray name = m_pluginProperties.at(code - FirstNamedPropertyCode).toUtf8();
        // The plug-in receives the value as UTF-8 text, whatever its type, and its answer becomes
        // the result. The temporary text lives until the end of this statement, so the pointer is
        // good only during the call.
        return tracker->setPropertyValue(name.constData(), value.toString().toUtf8().constData());
    }
    return Element::setProperty(property, value);
}

// Asks the plug-in twice: first with a null buffer to learn the length, then with a buffer of that
// length to get the text. A refusal of either call gives false and leaves text unchanged.
bool EyeTrackerEngine::readPluginProperty(const QString& name, QString& text)
{
    IAREyeTracker* tracker = plugin();
    if (tracker == nullptr)
        return false;
    const QByteArray utf8 = name.toUtf8();
    int length = 0;
    if (!tracker->propertyValue(utf8.constData(), nullptr, &length))
        return false;
    // A plug-in that answers the size query without a size has no text to give.
    if (length <= 0) {
        text.clear();
        return true;
    }
    // Zero-filled, so that a plug-in that answers without writing leaves an empty text.
    QByteArray buffer(length, '\0');
    int bufferLength = length;
    if (!tracker->propertyValue(utf8.constData(), buffer.data(), &bufferLength))
        return false;
    // Decoding stops at the first zero byte or at the end of the buffer, so it does not matter
    // whether the length includes a terminator: "ready" reported as 5 or as 6 bytes gives the same
    // five characters.
    text = QString::fromUtf8(buffer.constData(), qstrnlen(buffer.constData(), size_t(buffer.size())));
    return true;
}

// ---- Element -----------------------------------------------------------------------------------

bool EyeTrackerEngine::setAttribute(AttributeCommand& command)
{
    // Standard exceptions thrown in here end as an error report and false, so they do not reach
    // the caller.
    try {
        const QString& text = command.value;
        switch (command.code) {
        case attr::aoidurationthreshold:
            return checkAttributeEnd(text, parseIntegerInRange(text, 0, 0, INT_MAX, m_durationThreshold), 0) >= 0;
        case attr::aoihitcountthreshold:
            return checkAttributeEnd(text, parseIntegerInRange(text, 0, 1, INT_MAX, m_hitCountThreshold), 0) >= 0;
        case attr::plugin:
            if (parseQuotedString(text, m_pluginName) < 0)
                return false;
            // The plug-in is loaded at once, because the attributes that follow can be matched
            // only against the names it declares.
            return loadPlugin();
        default:
            break;
        }
        // The plug-in's own settings, by the names it declared.
        const QString name = command.name.toLower();
        for (const QString& pluginAttribute : std::as_const(m_pluginAttributes)) {
            if (pluginAttribute.toLower() != name)
                continue;
            QString setting;
            if (parseQuotedString(text, setting) < 0)
                return false;
            // Stored under the spelling the plug-in declared, not the script's. A second setting
            // of the same name replaces the first. The plug-in itself sees none of this until
            // connect.
            m_storedAttributes.insert(pluginAttribute, setting);
            return true;
        }
        return Element::setAttribute(command);
    } catch (const std::exception&) {
        reportError(UnableToParse);
        return false;
    }
}

// ---- The plug-in -------------------------------------------------------------------------------

IAREyeTracker* EyeTrackerEngine::plugin() const
{
    // Null before a plug-in is loaded and after it is released, so callers test the result;
    // loadPlugin instead relies on createHost having succeeded.
    return m_host ? m_host->plugin() : nullptr;
}

bool EyeTrackerEngine::createHost()
{
    if (m_pluginName.isEmpty()) {
        reportError(QStringLiteral("Can't create eye tracker without pluginName!"));
        return false;
    }
    if (!m_host)
        m_host = std::make_unique<EyeTrackerHost>(this);
    if (!m_host->loadPlugin(m_pluginName)) {
        // The report comes before the reset because the error text is read from the host. Dropping
        // the host afterwards makes plugin() answer null again.
        report(QStringLiteral("Unable to load eyetracker plugin '%1' due to error: '%2'.").arg(m_pluginName, m_host->lastError()),
               RuntimeMessageKind::ExecutionError);
        m_host.reset();
        return false;
    }
    return true;
}

bool EyeTrackerEngine::loadPlugin()
{
    // Only the attribute names start afresh. The property names stay, since their positions are
    // already in use as property codes.
    m_pluginAttributes.clear();
    if (!createHost())
        return false;
    IAREyeTracker* tracker = plugin();
    const char* const* names = nullptr;
    int count = 0;
    if (!tracker->attributeNames(&names, &count) || !appendNames(names, count, m_pluginAttributes))
        return false;
    // Cleared so that the attribute table cannot be taken for the property table if the plug-in
    // answers without setting the outs.
    names = nullptr;
    count = 0;
    QStringList properties;
    if (!tracker->propertyNames(&names, &count) || !appendNames(names, count, properties))
        return false;
    for (const QString& name : std::as_const(properties)) {
        if (m_pluginProperties.contains(name))
            continue;
        m_pluginProperties.append(name);
        // The name has just been appended, so size - 1 is its index: a third name sits at index 2
        // and gets FirstNamedPropertyCode + 2, from which getProperty and setProperty recover the
        // index.
        addNamedProperty(name, PropertyCode(FirstNamedPropertyCode + m_pluginProperties.size() - 1));
    }
    return true;
}

bool EyeTrackerEngine::isPluginLoaded() const
{
    return plugin() != nullptr;
}

bool EyeTrackerEngine::connect()
{
    IAREyeTracker* tracker = plugin();
    if (tracker == nullptr)
        return false;
    // The first setting the plug-in refuses ends the attempt, and its connect is then not called.
    for (auto it = m_storedAttributes.cbegin(); it != m_storedAttributes.cend(); ++it) {
        if (!tracker->setAttributeValue(it.key().toUtf8().constData(), it.value().toUtf8().constData()))
            return false;
    }
    return tracker->connect();
}

bool EyeTrackerEngine::calibrate()
{
    IAREyeTracker* tracker = plugin();
    return tracker != nullptr && tracker->calibrate();
}

bool EyeTrackerEngine::setMarker(qint64 value)
{
    IAREyeTracker* tracker = plugin();
    if (tracker == nullptr)
        return false;
    // Kept even if the plug-in refuses the marker, because postSimulatedGaze puts it into the
    // samples it makes. Without a plug-in the old marker stays.
    m_marker = qint32(value);
    return tracker->setMarker(m_marker);
}

// The order matters: the window is closed first, then the device is disconnected, and only then is
// the host destroyed, since the tracker pointer is obtained from it. A second call finds no host
// and returns.
void EyeTrackerEngine::releasePlugin()
{
    if (!m_host)
        return;
    if (IAREyeTracker* tracker = m_host->plugin()) {
        // A window that never closed (a run stopped inside it) still hands its samples over.
        if (m_active)
            tracker->deactivate();
        m_active = false;
        tracker->disconnect();
    }
    // Destroying the host destroys the plug-in and unloads its library.
    m_host.reset();
}

// The flag takes the plug-in's own answer, so releasePlugin does not deactivate a plug-in that
// refused to start.
void EyeTrackerEngine::activate()
{
    if (IAREyeTracker* tracker = plugin())
        m_active = tracker->activate();
}

void EyeTrackerEngine::deactivate()
{
    if (IAREyeTracker* tracker = plugin())
        tracker->deactivate();
    m_active = false;
}

// Posts the sample to the run queue instead of processing it here, so the statistics are unchanged
// when this returns. No plug-in is needed.
bool EyeTrackerEngine::postSimulatedGaze(double x, double y)
{
    platform::runQueue().post(platform::RunMessageId::GazeSample, 0, 0,
                              platform::makePayload(simulatedGazeSample(x, y, m_marker)));
    return true;
}

// ---- Gaze statistics and areas -----------------------------------------------------------------

void EyeTrackerEngine::resetGazeStatistics()
{
    // Both validities are set to 0 explicitly, so what the properties report before the first
    // sample does not depend on how GazeSample initialises itself.
    m_last = GazeSample();
    m_last.leftValidity = 0;
    m_last.rightValidity = 0;
    m_left = EyeStatistics();
    m_right = EyeStatistics();
    m_sampleCount = 0;
    // Stored dwell starts are relative to the previous window start and would mean nothing against
    // the new one.
    m_areas.clear();
    m_windowStart = platform::performanceCounter();
}

// A sample that is valid for neither eye still becomes the last sample and advances the serial;
// only the pupil statistics ignore it. An eye counts with validity 0 or 1, and from 2 upwards it
// is left out.
void EyeTrackerEngine::processGazeSample(const GazeSample& sample)
{
    m_last = sample;
    ++m_sampleCount;
    ++m_sampleSerial;
    if (sample.leftValidity < 2)
        m_left.add(sample.leftPupilWidth, sample.leftPupilHeight);
    if (sample.rightValidity < 2)
        m_right.add(sample.rightPupilWidth, sample.rightPupilHeight);
}

// Answers whether the gaze has met both thresholds on at least one of the stimuli. With thresholds
// of 3 hits and 200 ms, samples inside the rectangle checked at 100, 180 and 310 ms give 1 hit
// with dwell 0, 2 hits with dwell 80, and 3 hits with dwell 210, which matches. One sample outside
// in between would have started the count again.
bool EyeTrackerEngine::testAreasOfInterest(const QList<Element*>& stimuli, double x, double y)
{
    // Fractions are cut off, so a gaze at 99.9 is tested as pixel 99.
    const qint32 px = qint32(x);
    const qint32 py = qint32(y);
    bool matched = false;
    // The loop does not stop at a match, because the hits and dwell of the remaining stimuli must
    // be brought up to date too.
    for (Element* element : stimuli) {
        auto* stimulus = dynamic_cast<Stimulus*>(element);
        if (stimulus == nullptr)
            continue;
        const PixelRect rect = stimulus->rect();
        AreaHit& area = m_areas[element];
        // The right and bottom edges lie outside: left 100 with width 50 covers pixels 100 to 149.
        // The differences are taken in 64 bits so that coordinates far apart cannot overflow.
        const bool outside = px < rect.left || py < rect.top || qint64(py) - rect.top >= rect.height
                             || qint64(px) - rect.left >= rect.width;
        if (outside) {
            // Leaving the rectangle discards hits and dwell together; time spent there earlier
            // does not add to a later visit.
            area = AreaHit();
            area.sample = m_sampleSerial;
            continue;
        }
        // A sample counts once per stimulus, however many checks (valid, then correct) ask.
        if (area.sample != m_sampleSerial || area.hits == 0) {
            // Multiplying before dividing keeps the milliseconds: 25,000,000 ticks at 10,000,000
            // per second give 2500 ms, where dividing first would give 2000. A frequency of 0
            // yields 0 instead of a division by zero.
            const qint64 elapsed = m_frequency > 0
                                       ? (platform::performanceCounter() - m_windowStart) * 1000 / m_frequency
                                       : 0;
            // Noting the serial makes another check of the same sample skip this block. An area
            // with no hits enters it regardless, so a stimulus that moves under a resting gaze
            // gets its first hit without a new sample.
            area.sample = m_sampleSerial;
            ++area.hits;
            if (!area.dwelling) {
                area.dwelling = true;
                area.dwellStart = elapsed;
                area.dwell = 0;
            } else {
                // Dwell grows only when a new sample is checked, not with the passing of time:
                // while no samples arrive it keeps its last value.
                area.dwell = elapsed - area.dwellStart;
            }
        }
        // Tested outside the block above, so repeated checks of one sample give the same answer.
        // With the initial thresholds of 1 hit and 0 ms, the first hit already matches.
        if (area.hits >= m_hitCountThreshold && area.dwell >= m_durationThreshold)
            matched = true;
    }
    return matched;
}

} // namespace arvella
