// A sample eye-tracker plug-in: built from the plug-in header alone, it shows what a plug-in
// library does and lets tests drive the engine's side of the boundary without a tracker.
//
// Attributes: "samples" ("x,y,leftvalidity,rightvalidity,timestamp;..." sent at activate, each
// with all three pixel points at (x, y), pupils 1.0 and the last marker; four more numbers in an
// entry give the pupils: left width, left height, right width, right height), "connectresult" and
// "calibrateresult" ("0" refuses, with an error through notify), "threaded" ("1" sends from a
// thread of its own), "label". Properties: "label" (read and write), "connected", "samplecount".
// disconnect writes "<data directory>/sampletracker_<subject id>.txt" and reports it as a data
// file.
//
// For tests: SAMPLETRACKER_JOURNAL names a file to which every call appends a line, and
// SAMPLETRACKER_FAIL lists (comma-separated) the steps that fail: "create", "createnull",
// "sethost", "sessiondata", "attributenames", "propertynames", and "silentproperties" (property
// reads answer true without touching the buffer or the length, as a plug-in that swallowed an
// error of its tracker may).

#include "engine/eyetracking/EyeTrackerPlugin.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using arvella::GazeSample;
using arvella::IAREyeTracker;
using arvella::IAREyeTrackerHost;

constexpr int ExecutionError = 5;
constexpr int DataFile = 7;

const char* const AttributeNames[] = {"calibrateresult", "connectresult", "label", "samples", "threaded"};
const char* const PropertyNames[] = {"connected", "label", "samplecount"};

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

bool failureInjected(const std::string& step)
{
    std::stringstream list(environment("SAMPLETRACKER_FAIL"));
    std::string entry;
    while (std::getline(list, entry, ','))
        if (entry == step)
            return true;
    return false;
}

// One line in the call journal, when a journal is asked for. Calls come from one thread at a
// time, but the sending thread writes too.
void journal(const std::string& line)
{
    static std::mutex lock;
    const std::string path = environment("SAMPLETRACKER_JOURNAL");
    if (path.empty())
        return;
    const std::lock_guard<std::mutex> guard(lock);
    std::ofstream file(path, std::ios::app);
    file << line << '\n';
}

// The text out-parameter protocol of the plug-in interface.
bool copyOut(const std::string& value, char* buffer, int* length)
{
    if (length == nullptr)
        return false;
    const int needed = int(value.size()) + 1;
    if (*length == 0) {
        *length = needed;
        return true;
    }
    if (*length < needed) {
        *length = needed;
        return false;
    }
    if (buffer == nullptr)
        return false;
    std::memcpy(buffer, value.c_str(), std::size_t(needed));
    return true;
}

struct Sample
{
    double x = 0, y = 0;
    unsigned leftValidity = 0, rightValidity = 0;
    long long timestamp = 0;
    float pupils[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

// "x,y,lv,rv,timestamp[,lpw,lph,rpw,rph];..."; malformed entries are skipped.
std::vector<Sample> parseSamples(const std::string& text)
{
    std::vector<Sample> samples;
    std::stringstream entries(text);
    std::string entry;
    while (std::getline(entries, entry, ';')) {
        Sample sample;
        const int read = std::sscanf(entry.c_str(), " %lf , %lf , %u , %u , %lld , %f , %f , %f , %f", &sample.x,
                                     &sample.y, &sample.leftValidity, &sample.rightValidity, &sample.timestamp,
                                     &sample.pupils[0], &sample.pupils[1], &sample.pupils[2], &sample.pupils[3]);
        if (read == 5 || read == 9)
            samples.push_back(sample);
    }
    return samples;
}

class SampleTracker final : public IAREyeTracker
{
public:
    ~SampleTracker() { stopSending(); }

    bool setHost(IAREyeTrackerHost* host) override
    {
        journal("setHost");
        if (host == nullptr || failureInjected("sethost"))
            return false;
        m_host = host;
        return true;
    }
    bool setContext(void* context) override
    {
        journal("setContext");
        m_context = context;
        return context != nullptr;
    }
    bool setSessionData(const char* date, const char* time, const char* groupId, const char* subjectId,
                        const char* dataDirectory, const char* gazeDataFileName) override
    {
        journal(std::string("setSessionData ") + date + ' ' + time + ' ' + groupId + ' ' + subjectId + ' ' + dataDirectory
                + ' ' + gazeDataFileName);
        if (failureInjected("sessiondata"))
            return false;
        m_subjectId = subjectId;
        m_dataDirectory = dataDirectory;
        return true;
    }
    bool name(char* buffer, int* length) override { return copyOut("SampleTracker", buffer, length); }
    bool description(char* buffer, int* length) override { return copyOut("Sample Eye Tracker", buffer, length); }

    bool connect() override
    {
        journal("connect");
        if (m_connectResult == "0") {
            report(ExecutionError, "Sample tracker refused to connect.");
            return false;
        }
        m_connected = true;
        return true;
    }
    bool disconnect() override
    {
        journal("disconnect");
        stopSending();
        if (!m_connected)
            return true;
        m_connected = false;
        const std::string path = m_dataDirectory + "/sampletracker_" + m_subjectId + ".txt";
        std::ofstream file(path, std::ios::trunc);
        file << "label=" << m_label << "\nsamples=" << m_sampleCount << '\n';
        if (!file) {
            report(ExecutionError, "Sample tracker could not write " + path);
            return false;
        }
        file.close();
        report(DataFile, path);
        return true;
    }
    bool calibrate() override
    {
        journal("calibrate");
        if (m_calibrateResult == "0") {
            report(ExecutionError, "Sample tracker calibration failed.");
            return false;
        }
        return true;
    }
    bool activate() override
    {
        journal("activate");
        stopSending();
        if (m_host == nullptr)
            return false;
        if (m_threaded == "1")
            m_sender = std::thread([this] { sendSamples(); });
        else
            sendSamples();
        return true;
    }
    bool deactivate() override
    {
        journal("deactivate");
        stopSending();
        return true;
    }
    bool setMarker(int marker) override
    {
        journal("setMarker " + std::to_string(marker));
        m_marker = marker;
        return true;
    }
    bool attributeNames(const char* const** names, int* count) override
    {
        if (names == nullptr || count == nullptr || failureInjected("attributenames"))
            return false;
        *names = AttributeNames;
        *count = int(std::size(AttributeNames));
        return true;
    }
    bool setAttributeValue(const char* name, const char* value) override
    {
        if (name == nullptr || value == nullptr)
            return false;
        journal(std::string("setAttributeValue ") + name + '=' + value);
        const std::string key = name;
        if (key == "samples")
            m_samples = parseSamples(value);
        else if (key == "connectresult")
            m_connectResult = value;
        else if (key == "calibrateresult")
            m_calibrateResult = value;
        else if (key == "threaded")
            m_threaded = value;
        else if (key == "label")
            m_label = value;
        else
            return false;
        return true;
    }
    bool propertyNames(const char* const** names, int* count) override
    {
        if (names == nullptr || count == nullptr || failureInjected("propertynames"))
            return false;
        *names = PropertyNames;
        *count = int(std::size(PropertyNames));
        return true;
    }
    bool setPropertyValue(const char* name, const char* value) override
    {
        if (name == nullptr || value == nullptr)
            return false;
        journal(std::string("setPropertyValue ") + name + '=' + value);
        if (std::string(name) != "label")
            return false;
        m_label = value;
        return true;
    }
    bool propertyValue(const char* name, char* buffer, int* length) override
    {
        if (name == nullptr)
            return false;
        if (failureInjected("silentproperties"))
            return true;
        const std::string key = name;
        if (key == "label")
            return copyOut(m_label, buffer, length);
        if (key == "connected")
            return copyOut(m_connected ? "1" : "0", buffer, length);
        if (key == "samplecount")
            return copyOut(std::to_string(m_sampleCount), buffer, length);
        return false;
    }
    bool isAvailable() override { return true; }

private:
    void report(int kind, const std::string& text)
    {
        if (m_host != nullptr)
            m_host->notify(kind, text.c_str());
    }

    // Every sample in one reused record: the host copies it.
    void sendSamples()
    {
        for (const Sample& sample : m_samples) {
            m_record.timestamp = sample.timestamp;
            m_record.marker = m_marker;
            m_record.leftPixelX = m_record.rightPixelX = m_record.focusPixelX = sample.x;
            m_record.leftPixelY = m_record.rightPixelY = m_record.focusPixelY = sample.y;
            m_record.leftPupilWidth = sample.pupils[0];
            m_record.leftPupilHeight = sample.pupils[1];
            m_record.rightPupilWidth = sample.pupils[2];
            m_record.rightPupilHeight = sample.pupils[3];
            m_record.leftValidity = sample.leftValidity;
            m_record.rightValidity = sample.rightValidity;
            if (m_host->sendGazeData(&m_record))
                ++m_sampleCount;
        }
    }

    void stopSending()
    {
        if (m_sender.joinable())
            m_sender.join();
    }

    IAREyeTrackerHost* m_host = nullptr;
    void* m_context = nullptr;
    std::string m_subjectId;
    std::string m_dataDirectory;
    std::string m_connectResult;
    std::string m_calibrateResult;
    std::string m_threaded;
    std::string m_label;
    std::vector<Sample> m_samples;
    GazeSample m_record;
    std::atomic<int> m_marker{0}; // read by the sending thread
    int m_sampleCount = 0;
    bool m_connected = false;
    std::thread m_sender;
};

SampleTracker* g_tracker = nullptr;

} // namespace

ARVELLA_EYETRACKER_EXPORT bool CreateEyeTracker(arvella::IAREyeTracker** tracker)
{
    journal("CreateEyeTracker");
    if (tracker == nullptr || failureInjected("create"))
        return false;
    if (failureInjected("createnull")) {
        *tracker = nullptr;
        return true;
    }
    if (g_tracker == nullptr)
        g_tracker = new SampleTracker;
    *tracker = g_tracker;
    return true;
}

#ifndef SAMPLETRACKER_WITHOUT_DESTROY
ARVELLA_EYETRACKER_EXPORT bool DestroyEyeTracker(arvella::IAREyeTracker* tracker)
{
    journal("DestroyEyeTracker");
    if (g_tracker == nullptr || tracker != g_tracker)
        return false;
    delete g_tracker;
    g_tracker = nullptr;
    return true;
}
#endif
