#pragma once

#include "platform/tobii/TobiiSdk.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace tobiisdk {

// A failure the simulated SDK raises from one operation: its code and text, on every call or on
// the first `times` calls.
struct SimFault
{
    quint32 code = 0;
    QString message;
    int times = -1; // -1: every call
};

// One gaze item of a tracker's timeline. Without a timestamp the item carries the microseconds
// since tracking started.
struct SimGazeFrame
{
    std::optional<qint64> timestamp;
    Point2D left;
    Point2D right;
    Point3D leftEye;
    Point3D rightEye;
    Point3D leftGaze;
    Point3D rightGaze;
    float leftPupil = 3;
    float rightPupil = 3;
    quint32 leftValidity = 0;
    quint32 rightValidity = 0;
};

// A connection the tracker loses: the code its connection-error handlers get, afterMs after the
// tracker was created ("connect"), tracking started ("tracking") or calibration started
// ("calibration").
struct SimConnectionError
{
    enum From
    {
        Connect,
        Tracking,
        Calibration,
    };
    quint32 code = 0;
    qint64 afterMs = 0;
    From from = Connect;
};

// One simulated tracker: how it is found, what it reports, what it measures and how it fails.
struct SimTrackerScript
{
    QString productId; // defaults to the address, else the host name
    QString address;
    QString hostName;
    bool browsable = false;     // the browser finds it
    qint64 browseDelayMs = 100; // after the browser started
    qint64 lostAfterMs = -1;    // the browser reports it gone this long after finding it
    UnitInfo unit;
    QList<float> frameRates{60.0f};
    float frameRate = 60.0f;
    QList<QString> illuminationModes;
    QString illuminationMode;
    int lowBlinkMode = 0;
    QString unitName;
    QList<SimGazeFrame> gaze;  // delivered at the frame rate while tracking
    bool repeatGaze = true;    // from the start again after the last item
    qint64 pointDelayMs = 200; // a calibration point is measured this long after it is added
    quint32 pointResult = 0;
    qint64 computeDelayMs = 500; // the calibration is computed this long after it is asked for
    quint32 computeResult = 0;   // 0 succeeds
    QList<SimConnectionError> connectionErrors;
    QMap<QString, SimFault> faults; // by operation name (see SimTobiiSdk)
};

// What the simulated SDK finds on its network, read from a JSON scenario file:
//   {"journal": "<file each call is appended to>",
//    "faults": {"createBrowser": {"code": 7, "message": "...", "times": 1}},
//    "trackers": [{"address": "127.0.0.2", "hostName": "lab-tracker", "browsable": true,
//                  "browseDelayMs": 100, "lostAfterMs": -1, "productId": "TX300-0001",
//                  "model": "TX300", "serialNumber": "...", "generation": "...", "firmwareVersion": "...",
//                  "frameRates": [60, 120], "frameRate": 60, "illuminationModes": ["Default"],
//                  "illuminationMode": "Default", "lowBlinkMode": 0, "unitName": "",
//                  "gaze": [{"left": [0.25, 0.5], "right": [0.75, 0.5], "validity": [0, 0],
//                            "pupil": [3, 3], "leftEye": [x, y, z], "rightEye": [...],
//                            "leftGaze": [...], "rightGaze": [...], "timestamp": 0}],
//                  "repeatGaze": true, "pointDelayMs": 200, "pointResult": 0,
//                  "computeDelayMs": 500, "computeResult": 0,
//                  "connectionErrors": [{"code": 2, "afterMs": 1000, "from": "tracking"}],
//                  "faults": {"setFrameRate": {"code": 3, "message": "..."}}}]}
// Every key is optional; an unknown key is an error, so that a misspelt one cannot go unnoticed.
struct SimScenario
{
    QList<SimTrackerScript> trackers;
    QMap<QString, SimFault> faults; // SDK operations
    QString journalPath;

    // False with a reason when the text is no scenario.
    static bool parse(const QByteArray& json, SimScenario& scenario, QString& error);
    static bool load(const QString& path, SimScenario& scenario, QString& error);
};

} // namespace tobiisdk
