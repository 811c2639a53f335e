/*
 * Turns the JSON text of a scenario into a SimScenario whose fields keep their defaults wherever a
 * key is absent. parse() goes down from the root through readTracker(), readGazeFrame() and
 * readFaults(), which read JSON objects through an ObjectReader. The readers of one parse share a
 * single error string: the first problem stays in it, reading carries on, and parse() succeeds
 * only if the string is still empty at the end.
 */
#include "platform/tobii/SimTobiiScenario.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>

namespace tobiisdk {

namespace {

// Reads the keys of one JSON object, remembering the first problem; unknown keys are problems.
class ObjectReader
{
public:
    ObjectReader(const QJsonObject& object, QString where, QString& error)
        : m_object(object), m_where(std::move(where)), m_error(error)
    {
    }

    bool ok() const { return m_error.isEmpty(); }

    // Call after reading every known key.
    void rejectUnknownKeys()
    {
        // A key that take() has not been asked for yet counts as unknown, so a call made too early
        // would reject valid keys.
        for (auto it = m_object.begin(); it != m_object.end(); ++it) {
            if (!m_known.contains(it.key()))
                fail(QStringLiteral("unknown key \"%1\"").arg(it.key()));
        }
    }

    // An absent key leaves out untouched, so the caller's default stands. A JSON null is not
    // undefined and is reported as a wrong type. The boolean, number and point readers do the
    // same.
    void text(const char* key, QString& out)
    {
        const QJsonValue value = take(key);
        if (value.isUndefined())
            return;
        if (!value.isString())
            return fail(QStringLiteral("\"%1\" must be a text").arg(QLatin1String(key)));
        out = value.toString();
    }

    void boolean(const char* key, bool& out)
    {
        const QJsonValue value = take(key);
        if (value.isUndefined())
            return;
        if (!value.isBool())
            return fail(QStringLiteral("\"%1\" must be true or false").arg(QLatin1String(key)));
        out = value.toBool();
    }

    template <typename Number> void number(const char* key, Number& out)
    {
        const QJsonValue value = take(key);
        if (value.isUndefined())
            return;
        if (!value.isDouble())
            return fail(QStringLiteral("\"%1\" must be a number").arg(QLatin1String(key)));
        // Converted from double, so an integer field drops a fraction: 2.7 becomes 2.
        out = Number(value.toDouble());
    }

    // [x, y] or [x, y, z].
    void point(const char* key, double* out, int count)
    {
        const QJsonValue value = take(key);
        if (value.isUndefined())
            return;
        const QJsonArray array = value.toArray();
        // The whole list is checked before the first write, so a list of the wrong length or with
        // a text in it leaves every value of out as it was.
        bool numbers = value.isArray() && array.size() == count;
        for (int i = 0; numbers && i < count; ++i)
            numbers = array.at(i).isDouble();
        if (!numbers)
            return fail(QStringLiteral("\"%1\" must be %2 numbers").arg(QLatin1String(key)).arg(count));
        for (int i = 0; i < count; ++i)
            out[i] = array.at(i).toDouble();
    }

    // Returns an empty list both for an absent key and for a wrong type, so the caller's loop
    // simply does not run.
    QJsonArray array(const char* key)
    {
        const QJsonValue value = take(key);
        if (!value.isUndefined() && !value.isArray())
            fail(QStringLiteral("\"%1\" must be a list").arg(QLatin1String(key)));
        return value.toArray();
    }

    QJsonObject object(const char* key)
    {
        const QJsonValue value = take(key);
        if (!value.isUndefined() && !value.isObject())
            fail(QStringLiteral("\"%1\" must be an object").arg(QLatin1String(key)));
        return value.toObject();
    }

    void fail(const QString& problem)
    {
        if (m_error.isEmpty())
            m_error = m_where + QStringLiteral(": ") + problem;
    }

    const QString& where() const { return m_where; }

private:
    // Marks the key as known even when the object lacks it; the value is undefined then.
    QJsonValue take(const char* key)
    {
        const QString name = QLatin1String(key);
        m_known.insert(name);
        return m_object.value(name);
    }

    // A copy, since callers pass the temporary that toObject() returns.
    QJsonObject m_object;
    QString m_where;
    QString& m_error;
    QSet<QString> m_known;
};

// The keys of this object are operation names, not fixed words, so they are not checked; only the
// keys inside each fault are. Reading stops at the first entry that is no object.
void readFaults(const QJsonObject& object, const QString& where, QMap<QString, SimFault>& faults,
                QString& error)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isObject()) {
            // No reader exists for this entry, so the rule that the first problem wins is applied
            // by hand.
            if (error.isEmpty())
                error = QStringLiteral("%1: fault \"%2\" must be an object").arg(where, it.key());
            return;
        }
        ObjectReader reader(it.value().toObject(), where + QStringLiteral(" fault ") + it.key(), error);
        SimFault fault;
        reader.number("code", fault.code);
        reader.text("message", fault.message);
        reader.number("times", fault.times);
        reader.rejectUnknownKeys();
        faults.insert(it.key(), fault);
    }
}

SimGazeFrame readGazeFrame(const QJsonValue& value, const QString& where, QString& error)
{
    SimGazeFrame frame;
    ObjectReader reader(value.toObject(), where, error);
    if (!value.isObject()) {
        reader.fail(QStringLiteral("must be an object"));
        return frame;
    }
    double pair[2] = {0, 0};
    reader.point("left", &frame.left.x, 2);
    reader.point("right", &frame.right.x, 2);
    reader.point("leftEye", &frame.leftEye.x, 3);
    reader.point("rightEye", &frame.rightEye.x, 3);
    reader.point("leftGaze", &frame.leftGaze.x, 3);
    reader.point("rightGaze", &frame.rightGaze.x, 3);
    // point() writes doubles, while pupils are floats and validities unsigned integers, so both go
    // through pair. It is loaded with the current values first: without the "pupil" key, 3 and 3
    // go in and come back unchanged.
    pair[0] = frame.leftPupil;
    pair[1] = frame.rightPupil;
    reader.point("pupil", pair, 2);
    frame.leftPupil = float(pair[0]);
    frame.rightPupil = float(pair[1]);
    pair[0] = frame.leftValidity;
    pair[1] = frame.rightValidity;
    reader.point("validity", pair, 2);
    frame.leftValidity = quint32(pair[0]);
    frame.rightValidity = quint32(pair[1]);
    // -1 stands for an absent key. A negative timestamp in the file is treated the same way, while
    // 0 is a real timestamp and is kept.
    qint64 timestamp = -1;
    reader.number("timestamp", timestamp);
    if (timestamp >= 0)
        frame.timestamp = timestamp;
    reader.rejectUnknownKeys();
    return frame;
}

SimTrackerScript readTracker(const QJsonValue& value, int index, QString& error)
{
    SimTrackerScript tracker;
    const QString where = QStringLiteral("tracker %1").arg(index + 1);
    ObjectReader reader(value.toObject(), where, error);
    if (!value.isObject()) {
        reader.fail(QStringLiteral("must be an object"));
        return tracker;
    }
    reader.text("productId", tracker.productId);
    reader.text("address", tracker.address);
    reader.text("hostName", tracker.hostName);
    reader.boolean("browsable", tracker.browsable);
    reader.number("browseDelayMs", tracker.browseDelayMs);
    reader.number("lostAfterMs", tracker.lostAfterMs);
    reader.text("model", tracker.unit.model);
    reader.text("serialNumber", tracker.unit.serialNumber);
    reader.text("generation", tracker.unit.generation);
    reader.text("firmwareVersion", tracker.unit.firmwareVersion);
    const QJsonArray rates = reader.array("frameRates");
    // A list in the file replaces the default rate instead of adding to it, and its first entry
    // becomes the current rate. The "frameRate" key has to be read after this to win: [60, 120]
    // alone starts at 60, with "frameRate" 120 it starts at 120.
    if (!rates.isEmpty()) {
        tracker.frameRates.clear();
        for (const QJsonValue& rate : rates)
            tracker.frameRates.append(float(rate.toDouble()));
        tracker.frameRate = tracker.frameRates.first();
    }
    reader.number("frameRate", tracker.frameRate);
    for (const QJsonValue& mode : reader.array("illuminationModes"))
        tracker.illuminationModes.append(mode.toString());
    // The same order as for the rates: the first mode is the default that the next key may
    // replace.
    if (!tracker.illuminationModes.isEmpty())
        tracker.illuminationMode = tracker.illuminationModes.first();
    reader.text("illuminationMode", tracker.illuminationMode);
    reader.number("lowBlinkMode", tracker.lowBlinkMode);
    reader.text("unitName", tracker.unitName);
    const QJsonArray gaze = reader.array("gaze");
    for (int i = 0; i < gaze.size(); ++i)
        tracker.gaze.append(readGazeFrame(gaze.at(i), where + QStringLiteral(" gaze %1").arg(i + 1), error));
    reader.boolean("repeatGaze", tracker.repeatGaze);
    reader.number("pointDelayMs", tracker.pointDelayMs);
    reader.number("pointResult", tracker.pointResult);
    reader.number("computeDelayMs", tracker.computeDelayMs);
    reader.number("computeResult", tracker.computeResult);
    const QJsonArray lost = reader.array("connectionErrors");
    for (int i = 0; i < lost.size(); ++i) {
        ObjectReader errorReader(lost.at(i).toObject(),
                                 where + QStringLiteral(" connection error %1").arg(i + 1), error);
        SimConnectionError connectionError;
        errorReader.number("code", connectionError.code);
        errorReader.number("afterMs", connectionError.afterMs);
        // Starts as "connect", so an absent key means the same as that word.
        QString from = QStringLiteral("connect");
        errorReader.text("from", from);
        if (from == QLatin1String("tracking"))
            connectionError.from = SimConnectionError::Tracking;
        else if (from == QLatin1String("calibration"))
            connectionError.from = SimConnectionError::Calibration;
        else if (from != QLatin1String("connect"))
            errorReader.fail(QStringLiteral("\"from\" must be connect, tracking or calibration"));
        errorReader.rejectUnknownKeys();
        tracker.connectionErrors.append(connectionError);
    }
    readFaults(reader.object("faults"), where, tracker.faults, error);
    reader.rejectUnknownKeys();
    // The fallbacks end in a numbered name, "tracker-1" for index 0, so productId is never empty.
    // The simulated SDK begins the tracker's journal lines with it.
    if (tracker.productId.isEmpty())
        tracker.productId = !tracker.address.isEmpty() ? tracker.address : tracker.hostName;
    if (tracker.productId.isEmpty())
        tracker.productId = QStringLiteral("tracker-%1").arg(index + 1);
    return tracker;
}

} // namespace

bool SimScenario::parse(const QByteArray& json, SimScenario& scenario, QString& error)
{
    // Both out values are reset first. A text left in error by an earlier call would keep new
    // problems from being stored and make this call return false.
    scenario = SimScenario();
    error.clear();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        error =
            QStringLiteral("not JSON: %1 at offset %2").arg(parseError.errorString()).arg(parseError.offset);
        return false;
    }
    if (!document.isObject()) {
        error = QStringLiteral("the scenario must be a JSON object");
        return false;
    }
    ObjectReader reader(document.object(), QStringLiteral("scenario"), error);
    reader.text("journal", scenario.journalPath);
    readFaults(reader.object("faults"), QStringLiteral("scenario"), scenario.faults, error);
    const QJsonArray trackers = reader.array("trackers");
    // A tracker with a problem is still appended, with what could be read.
    for (int i = 0; i < trackers.size(); ++i)
        scenario.trackers.append(readTracker(trackers.at(i), i, error));
    reader.rejectUnknownKeys();
    // On failure the scenario may hold part of the file, so it is meaningful only when this
    // returns true.
    return error.isEmpty();
}

bool SimScenario::load(const QString& path, SimScenario& scenario, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        scenario = SimScenario();
        error = QStringLiteral("cannot read \"%1\": %2").arg(path, file.errorString());
        return false;
    }
    return parse(file.readAll(), scenario, error);
}

} // namespace tobiisdk
