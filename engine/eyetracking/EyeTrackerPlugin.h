#pragma once

// The boundary between the engine and an eye-tracker plug-in. A plug-in library is built apart
// from the program from this header alone, so it needs nothing but the standard library, and
// the order of the operations, their argument lists and the layout of GazeSample form a fixed
// binary contract. Only plain values cross it: bool results, int codes, NUL-terminated 8-bit
// texts (UTF-8 from the engine), caller-owned character buffers and GazeSample. No exception
// ever crosses it.
//
// Texts handed out through a buffer (name, description, propertyValue) follow one protocol; n is
// the text's length in bytes plus one for its terminator:
//   1. a null length pointer: false;
//   2. *length == 0: *length = n, true (a size query; the buffer is not touched);
//   3. *length < n: *length = n, false;
//   4. otherwise a null buffer gives false, else the text and its terminator are copied and the
//      result is true (*length is left as it is).
// Callers ask with a length of 0, allocate n bytes and ask again.

#include <cstddef>
#include <cstdint>

namespace arvella {

// One sample of both eyes: 200 bytes, little-endian, every field at a fixed offset (padding
// included), passed by pointer between separately built modules. Pixel positions count from the
// display rectangle's top-left corner; the 3-D fields are in the tracker's own space and units.
// Validity codes run from 0 to 4; below 2 counts as a valid eye, 4 means the eye was not found.
struct GazeSample
{
    static constexpr std::uint32_t Valid = 0;
    static constexpr std::uint32_t NoEye = 4;
    static constexpr std::uint64_t Size = 200;

    std::uint64_t size = Size; // always 200, never copied from another sample
    std::uint8_t reserved = 0; // written 0, read by nobody
    std::int64_t timestamp = 0; // the tracker's time stamp; 0 in simulated samples
    std::int32_t marker = 0;    // the marker current when the sample was taken
    double leftPixelX = 0, leftPixelY = 0;
    double rightPixelX = 0, rightPixelY = 0;
    double focusPixelX = 0, focusPixelY = 0; // where the subject looks, from both eyes
    double leftGazeX = 0, leftGazeY = 0, leftGazeZ = 0;
    double rightGazeX = 0, rightGazeY = 0, rightGazeZ = 0;
    double leftEyeX = 0, leftEyeY = 0, leftEyeZ = 0;
    double rightEyeX = 0, rightEyeY = 0, rightEyeZ = 0;
    float leftPupilWidth = 0, leftPupilHeight = 0;
    float rightPupilWidth = 0, rightPupilHeight = 0;
    std::uint32_t leftValidity = NoEye;
    std::uint32_t rightValidity = NoEye;

    GazeSample() = default;
    GazeSample(const GazeSample& other) { copyFields(other); }
    GazeSample& operator=(const GazeSample& other)
    {
        if (this != &other)
            copyFields(other);
        return *this;
    }
    ~GazeSample() = default;

private:
    // Every field but the size, which stays 200.
    void copyFields(const GazeSample& other)
    {
        size = Size;
        reserved = other.reserved;
        timestamp = other.timestamp;
        marker = other.marker;
        leftPixelX = other.leftPixelX;
        leftPixelY = other.leftPixelY;
        rightPixelX = other.rightPixelX;
        rightPixelY = other.rightPixelY;
        focusPixelX = other.focusPixelX;
        focusPixelY = other.focusPixelY;
        leftGazeX = other.leftGazeX;
        leftGazeY = other.leftGazeY;
        leftGazeZ = other.leftGazeZ;
        rightGazeX = other.rightGazeX;
        rightGazeY = other.rightGazeY;
        rightGazeZ = other.rightGazeZ;
        leftEyeX = other.leftEyeX;
        leftEyeY = other.leftEyeY;
        leftEyeZ = other.leftEyeZ;
        rightEyeX = other.rightEyeX;
        rightEyeY = other.rightEyeY;
        rightEyeZ = other.rightEyeZ;
        leftPupilWidth = other.leftPupilWidth;
        leftPupilHeight = other.leftPupilHeight;
        rightPupilWidth = other.rightPupilWidth;
        rightPupilHeight = other.rightPupilHeight;
        leftValidity = other.leftValidity;
        rightValidity = other.rightValidity;
    }
};

static_assert(sizeof(GazeSample) == 200, "a gaze sample is 200 bytes");
static_assert(offsetof(GazeSample, size) == 0);
static_assert(offsetof(GazeSample, reserved) == 8);
static_assert(offsetof(GazeSample, timestamp) == 16);
static_assert(offsetof(GazeSample, marker) == 24);
static_assert(offsetof(GazeSample, leftPixelX) == 32);
static_assert(offsetof(GazeSample, leftPixelY) == 40);
static_assert(offsetof(GazeSample, rightPixelX) == 48);
static_assert(offsetof(GazeSample, rightPixelY) == 56);
static_assert(offsetof(GazeSample, focusPixelX) == 64);
static_assert(offsetof(GazeSample, focusPixelY) == 72);
static_assert(offsetof(GazeSample, leftGazeX) == 80);
static_assert(offsetof(GazeSample, leftGazeY) == 88);
static_assert(offsetof(GazeSample, leftGazeZ) == 96);
static_assert(offsetof(GazeSample, rightGazeX) == 104);
static_assert(offsetof(GazeSample, rightGazeY) == 112);
static_assert(offsetof(GazeSample, rightGazeZ) == 120);
static_assert(offsetof(GazeSample, leftEyeX) == 128);
static_assert(offsetof(GazeSample, leftEyeY) == 136);
static_assert(offsetof(GazeSample, leftEyeZ) == 144);
static_assert(offsetof(GazeSample, rightEyeX) == 152);
static_assert(offsetof(GazeSample, rightEyeY) == 160);
static_assert(offsetof(GazeSample, rightEyeZ) == 168);
static_assert(offsetof(GazeSample, leftPupilWidth) == 176);
static_assert(offsetof(GazeSample, leftPupilHeight) == 180);
static_assert(offsetof(GazeSample, rightPupilWidth) == 184);
static_assert(offsetof(GazeSample, rightPupilHeight) == 188);
static_assert(offsetof(GazeSample, leftValidity) == 192);
static_assert(offsetof(GazeSample, rightValidity) == 196);

// What the engine hands to a plug-in.
class IAREyeTrackerHost
{
public:
    // Reports a message of a runtime-message kind: 5 for an error, 7 with the full path of a data
    // file the plug-in wrote. The text is UTF-8. Callable from any thread.
    virtual void notify(int kind, const char* text) = 0;
    // Hands one sample to the engine, which copies it before returning. Callable from any thread.
    virtual bool sendGazeData(const GazeSample* sample) = 0;
    // Destroying the host unloads its plug-in.
    virtual ~IAREyeTrackerHost() = default;
};

// What a plug-in implements. Every operation catches its own exceptions and reports them through
// the host's notify. A plug-in is destroyed only through DestroyEyeTracker, never through this
// interface, so there is no virtual destructor.
class IAREyeTracker
{
public:
    // Stores the host; a null host fails.
    virtual bool setHost(IAREyeTrackerHost* host) = 0;
    // Stores an opaque pointer; null fails. The engine never calls it.
    virtual bool setContext(void* context) = 0;
    // Session texts for the plug-in's own files, once after setHost: the run's date and time, the
    // group and subject ids, the data directory and the gaze-data file name.
    virtual bool setSessionData(const char* date, const char* time, const char* groupId, const char* subjectId,
                                const char* dataDirectory, const char* gazeDataFileName) = 0;
    // The plug-in's identifier and its display name, under the buffer protocol above.
    virtual bool name(char* buffer, int* length) = 0;
    virtual bool description(char* buffer, int* length) = 0;
    // Finds and opens the tracker with the attribute values set so far; true when connected (also
    // when it already was).
    virtual bool connect() = 0;
    // Stops tracking and releases the tracker.
    virtual bool disconnect() = 0;
    // Runs the calibration with the subject; false when it fails or is cancelled.
    virtual bool calibrate() = 0;
    // Starts and stops delivering samples to the host.
    virtual bool activate() = 0;
    virtual bool deactivate() = 0;
    // The marker to stamp into every following sample.
    virtual bool setMarker(int marker) = 0;
    // The attribute names the plug-in accepts: an array it owns for its lifetime, and its length.
    virtual bool attributeNames(const char* const** names, int* count) = 0;
    // Sets one attribute; an unknown name fails.
    virtual bool setAttributeValue(const char* name, const char* value) = 0;
    // The readable property names, as for attributeNames.
    virtual bool propertyNames(const char* const** names, int* count) = 0;
    // Sets one property; an unknown or read-only name fails.
    virtual bool setPropertyValue(const char* name, const char* value) = 0;
    // A property's current value as text, under the buffer protocol above.
    virtual bool propertyValue(const char* name, char* buffer, int* length) = 0;
    // Whether the plug-in can work at all. The engine never calls it.
    virtual bool isAvailable() = 0;

protected:
    ~IAREyeTracker() = default;
};

// The two functions every plug-in library exports by name (unmangled). CreateEyeTracker creates
// the plug-in object, or hands out the existing one, and stores its interface in *tracker; a
// success with a null pointer counts as a failure. DestroyEyeTracker destroys the object that
// CreateEyeTracker handed out; false for any other pointer or when none exists.
using CreateEyeTrackerFunction = bool (*)(IAREyeTracker** tracker);
using DestroyEyeTrackerFunction = bool (*)(IAREyeTracker* tracker);

inline constexpr const char* CreateEyeTrackerSymbol = "CreateEyeTracker";
inline constexpr const char* DestroyEyeTrackerSymbol = "DestroyEyeTracker";

} // namespace arvella

// The exports of a plug-in library, which defines them with ARVELLA_EYETRACKER_EXPORT.
#define ARVELLA_EYETRACKER_EXPORT extern "C" __attribute__((visibility("default")))

ARVELLA_EYETRACKER_EXPORT bool CreateEyeTracker(arvella::IAREyeTracker** tracker);
ARVELLA_EYETRACKER_EXPORT bool DestroyEyeTracker(arvella::IAREyeTracker* tracker);
