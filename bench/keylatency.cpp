// Key-latency benchmark: how much later than the truth Arvella records a key press, beside the
// floor of the X input path measured in the same run.
//
// It runs a script of text trials answered with the space bar on a real X display, with the real
// platform (not the simulated one) and ARVELLA_FRAMELOG naming a file in a private folder. It
// follows that frame log as the run writes it: when a trial's stimulus frame appears it sends the
// space bar through XTEST at a known delay after the frame's onset stamp, and reads the stamp at
// which the run accepted the key. It does the same for a minimal Xlib program that only waits for
// the key (this program started with --floor-waiter), which is the floor no program on the display
// can beat. Each series runs idle and again with two cores kept busy by spinning threads, and the
// program prints the median, 95th percentile and maximum of (recorded - true latency) per series
// and the run's distance from the floor, against the targets (median within 0.1 ms of the floor,
// 95th percentile within 0.3 ms). Absolute figures move with the machine's load; only the
// distance from the floor measured in the same run says something.
//
//   bench_keylatency [--quick] [--trials N] [--delay MIN MAX] [--seed S] [--arvella PATH]
//                    [--engine stand-in] [--keep FOLDER]
//
// --quick takes 10 trials per series instead of 100 (the targets stay). Without DISPLAY the
// program starts its own Xvfb (an X server is all the input path needs; Xvfb's frames are not
// paced by a vertical blank, which does not matter here). --engine stand-in runs the measurement
// against a small stand-in of the run (this program with --stand-in: a window that writes a frame
// log as the run does) instead of Arvella, to check the benchmark itself.
//
// Latencies, all on the one performance counter (CLOCK_MONOTONIC, the counts of the frame log):
//   true latency     = the stamp taken just before the key goes to XTEST - the stimulus onset
//   recorded latency = the accepted-input stamp of the frame log - the stimulus onset
// so recorded - true is the accepted stamp minus the send stamp. What a researcher gets is the
// data file's latency: whole milliseconds, truncated, counted from the moment the response window
// opened, which for a trial of one frame is before that frame was drawn and presented. For each
// run series the program also prints the data file's latency - true latency: the frame log's
// figure, plus the time from the window's opening to the onset stamp, less the truncated fraction
// of a millisecond (0 to 1 ms).

#include "bench/BenchTarget.h"
#include "platform/core/MonotonicClock.h"
#include "platform/present/FrameLog.h"
#include "platform/present/FrameLogFile.h"
#include "platform/present/FrameLogReader.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// X11 last: its macros (None, Bool, Status, KeyPress) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

extern char** environ;

namespace {

using arvella::platform::FrameLog;
using arvella::platform::FrameLogEntry;
using arvella::platform::FrameLogReader;
using arvella::platform::FrameRecord;
using arvella::platform::MonotonicClock;

constexpr qint64 CountsPerMs = 10'000; // the counter's 100 ns counts
constexpr const char* Name = "bench_keylatency";

// The stimulus frame is the first frame that follows a quiet spell this long (after the previous
// accepted key, or after the frame before it); the script's pretrial pause makes the spell. The
// frame that follows an accepted key erases the stimulus (the response interrupt) and is never a
// stimulus, however late it comes: a loaded machine may show it 250 ms or more after the key.
constexpr int QuietBeforeStimulusMs = 250;
constexpr int PretrialPauseMs = 500;
// The response window opens right after the stimulus frame: a key sent much sooner could come
// before it and be lost.
constexpr int MinimumDelayMs = 50;
// How long the benchmark waits for a stimulus, for the accepted key, and for the run to end.
constexpr int StimulusTimeoutMs = 15'000;
constexpr int AcceptTimeoutMs = 3'000;
constexpr int ExitTimeoutMs = 30'000;
constexpr int BusyCores = 2;

double countsToMs(qint64 counts)
{
    return double(counts) / double(CountsPerMs);
}

// Nothing could be measured: says why and ends with 2.
[[noreturn]] void fail(const QString& text)
{
    std::fprintf(stderr, "%s: %s\n", Name, qPrintable(text));
    std::exit(2);
}

// ---- Options ---------------------------------------------------------------------------------------

constexpr int QuickTrials = 10;

struct Options
{
    int trials = 100;
    int delayMinMs = 150;
    int delayMaxMs = 350;
    unsigned seed = 18;
    QString arvella = QStringLiteral(ARVELLA_PROGRAM);
    bool standIn = false;
    QString keep;
};

bool parse(int argc, char** argv, Options& options)
{
    bool quick = false;
    bool trialsGiven = false;
    auto value = [&](int& i) -> const char* {
        if (i + 1 >= argc) {
            std::fprintf(stderr, "%s: %s needs a value\n", Name, argv[i]);
            return nullptr;
        }
        return argv[++i];
    };
    for (int i = 1; i < argc; ++i) {
        const QByteArray option = argv[i];
        const char* text = nullptr;
        if (option == "--quick") {
            quick = true;
        } else if (option == "--trials") {
            if (!(text = value(i)))
                return false;
            options.trials = std::max(1, std::atoi(text));
            trialsGiven = true;
        } else if (option == "--delay") {
            if (!(text = value(i)))
                return false;
            options.delayMinMs = std::max(MinimumDelayMs, std::atoi(text));
            if (!(text = value(i)))
                return false;
            options.delayMaxMs = std::max(options.delayMinMs, std::atoi(text));
        } else if (option == "--seed") {
            if (!(text = value(i)))
                return false;
            options.seed = unsigned(std::strtoul(text, nullptr, 10));
        } else if (option == "--arvella") {
            if (!(text = value(i)))
                return false;
            options.arvella = QString::fromLocal8Bit(text);
        } else if (option == "--engine") {
            if (!(text = value(i)))
                return false;
            if (QByteArray(text) == "stand-in")
                options.standIn = true;
            else if (QByteArray(text) != "arvella") {
                std::fprintf(stderr, "%s: --engine takes arvella or stand-in\n", Name);
                return false;
            }
        } else if (option == "--keep") {
            if (!(text = value(i)))
                return false;
            options.keep = QString::fromLocal8Bit(text);
        } else {
            std::fprintf(stderr,
                         "%s: unknown option %s\nusage: %s [--quick] [--trials N] [--delay MIN MAX] [--seed S] "
                         "[--arvella PATH] [--engine arvella|stand-in] [--keep FOLDER]\n",
                         Name, argv[i], Name);
            return false;
        }
    }
    if (quick && !trialsGiven)
        options.trials = QuickTrials;
    return true;
}

// ---- Child processes -------------------------------------------------------------------------------

// A program this benchmark started, ended by its own process id.
class Child
{
public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { stop(); }

    // Starts program with arguments and the extra environment; its output goes to a pipe this
    // object reads (pipeOutput) or to the file output. False with the reason in error.
    bool start(const QStringList& command, const std::map<QByteArray, QByteArray>& environment,
               bool pipeOutput, const QString& output, QString& error)
    {
        std::vector<QByteArray> arguments;
        for (const QString& argument : command)
            arguments.push_back(QFile::encodeName(argument));
        std::vector<char*> argv;
        for (QByteArray& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);

        std::map<QByteArray, QByteArray> merged;
        for (char** variable = environ; *variable; ++variable) {
            const QByteArray entry(*variable);
            const qsizetype equals = entry.indexOf('=');
            if (equals > 0)
                merged[entry.left(equals)] = entry.mid(equals + 1);
        }
        for (const auto& [name, value] : environment) {
            if (value.isNull())
                merged.erase(name);
            else
                merged[name] = value;
        }
        std::vector<QByteArray> entries;
        for (const auto& [name, value] : merged)
            entries.push_back(name + '=' + value);
        std::vector<char*> envp;
        for (QByteArray& entry : entries)
            envp.push_back(entry.data());
        envp.push_back(nullptr);

        int pipeFds[2] = {-1, -1};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const QByteArray outputName = QFile::encodeName(output);
        if (pipeOutput) {
            if (pipe2(pipeFds, O_CLOEXEC) != 0) {
                error = QString::fromLocal8Bit(std::strerror(errno));
                posix_spawn_file_actions_destroy(&actions);
                return false;
            }
            posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        } else {
            posix_spawn_file_actions_addopen(&actions, 1, outputName.constData(),
                                             O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
        }
        posix_spawn_file_actions_addopen(&actions, 2,
                                         pipeOutput ? "/dev/null" : outputName.constData(),
                                         O_WRONLY | O_APPEND, 0644);
        const int result = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (pipeOutput) {
            ::close(pipeFds[1]);
            m_output = pipeFds[0];
        }
        if (result != 0) {
            m_pid = -1;
            error = QStringLiteral("%1 cannot be started: %2").arg(command.first(), QString::fromLocal8Bit(std::strerror(result)));
            return false;
        }
        return true;
    }

    // The next line the child wrote on its pipe, without its "\n"; nothing after timeoutMs or at
    // the pipe's end.
    std::optional<QByteArray> readLine(int timeoutMs)
    {
        const qint64 end = m_clock.counts() + timeoutMs * CountsPerMs;
        for (;;) {
            const qsizetype newline = m_buffer.indexOf('\n');
            if (newline >= 0) {
                QByteArray line = m_buffer.left(newline);
                m_buffer.remove(0, newline + 1);
                return line;
            }
            const qint64 left = end - m_clock.counts();
            if (left <= 0 || m_output < 0)
                return std::nullopt;
            pollfd descriptor{m_output, POLLIN, 0};
            const int ready = ::poll(&descriptor, 1, int(left / CountsPerMs) + 1);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                continue;
            char bytes[512];
            const ssize_t got = ::read(m_output, bytes, sizeof bytes);
            if (got <= 0) {
                ::close(m_output);
                m_output = -1;
                continue;
            }
            m_buffer.append(bytes, got);
        }
    }

    bool isRunning()
    {
        if (m_pid <= 0)
            return false;
        int status = 0;
        const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            m_exitStatus = status;
            m_pid = -1;
            return false;
        }
        return true;
    }

    // Waits up to timeoutMs for the child to end; true when it did.
    bool waitForExit(int timeoutMs)
    {
        const qint64 end = m_clock.counts() + timeoutMs * CountsPerMs;
        while (isRunning()) {
            if (m_clock.counts() >= end)
                return false;
            m_clock.sleepFor(2 * CountsPerMs);
        }
        return true;
    }

    // The exit code, or -signal for a child a signal ended; 0 before it ended.
    int exitCode() const
    {
        if (WIFEXITED(m_exitStatus))
            return WEXITSTATUS(m_exitStatus);
        if (WIFSIGNALED(m_exitStatus))
            return -WTERMSIG(m_exitStatus);
        return 0;
    }

    // Asks the child to end (SIGTERM), and kills it when it has not after two seconds.
    void stop()
    {
        if (isRunning()) {
            ::kill(m_pid, SIGTERM);
            if (!waitForExit(2000)) {
                ::kill(m_pid, SIGKILL);
                int status = 0;
                while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
                }
                m_pid = -1;
            }
        }
        if (m_output >= 0)
            ::close(m_output);
        m_output = -1;
    }

private:
    MonotonicClock m_clock;
    pid_t m_pid = -1;
    int m_output = -1;
    int m_exitStatus = 0;
    QByteArray m_buffer;
};

// An Xvfb of the benchmark's own, on the first display number the server finds free.
class Xvfb
{
public:
    // The display name (":N"), or empty with the reason in error.
    QByteArray start(QString& error)
    {
        const QByteArray program = QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("Xvfb")));
        if (program.isEmpty()) {
            error = QStringLiteral("DISPLAY is not set and Xvfb is not installed (apt-get install xvfb)");
            return QByteArray();
        }
        int ready[2];
        if (pipe(ready) != 0) {
            error = QString::fromLocal8Bit(std::strerror(errno));
            return QByteArray();
        }
        fcntl(ready[0], F_SETFD, FD_CLOEXEC);
        QByteArray fd = QByteArray::number(ready[1]);
        char displayFd[] = "-displayfd";
        char screen[] = "-screen";
        char zero[] = "0";
        char geometry[] = "1280x1024x24";
        char noListen[] = "-nolisten";
        char tcp[] = "tcp";
        char* argv[] = {const_cast<char*>(program.constData()), displayFd, fd.data(), screen, zero,
                        geometry, noListen, tcp, nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawn(&m_pid, program.constData(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(ready[1]);
        if (spawned != 0) {
            ::close(ready[0]);
            m_pid = -1;
            error = QStringLiteral("Xvfb cannot be started: %1").arg(QString::fromLocal8Bit(std::strerror(spawned)));
            return QByteArray();
        }
        // The server writes its display number once it accepts clients.
        QByteArray number;
        char c = 0;
        for (ssize_t got; (got = ::read(ready[0], &c, 1)) != 0;) {
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            if (c == '\n')
                break;
            number.append(c);
        }
        ::close(ready[0]);
        if (number.isEmpty()) {
            error = QStringLiteral("Xvfb did not start");
            return QByteArray();
        }
        return ':' + number;
    }

    ~Xvfb()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
    }

private:
    pid_t m_pid = -1;
};

// ---- The key ---------------------------------------------------------------------------------------

// Sends the space bar through XTEST on a connection of its own.
class KeySender
{
public:
    ~KeySender()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }

    bool open(QString& error)
    {
        m_display = XOpenDisplay(nullptr);
        if (!m_display) {
            error = QStringLiteral("the X display %1 cannot be opened").arg(QString::fromLocal8Bit(qgetenv("DISPLAY")));
            return false;
        }
        int event = 0, base = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(m_display, &event, &base, &major, &minor)) {
            error = QStringLiteral("the X server offers no XTEST extension");
            return false;
        }
        m_key = XKeysymToKeycode(m_display, XK_space);
        if (m_key == 0) {
            error = QStringLiteral("the keyboard map has no space bar");
            return false;
        }
        // The window under the pointer has the keyboard where no window manager gives focus.
        const int screen = DefaultScreen(m_display);
        XTestFakeMotionEvent(m_display, screen, DisplayWidth(m_display, screen) / 2,
                             DisplayHeight(m_display, screen) / 2, CurrentTime);
        XSync(m_display, False);
        return true;
    }

    // Presses the key and answers the counter read just before the request went out.
    qint64 press()
    {
        const qint64 stamp = m_clock.counts();
        XTestFakeKeyEvent(m_display, m_key, True, CurrentTime);
        XFlush(m_display);
        return stamp;
    }

    void release()
    {
        XTestFakeKeyEvent(m_display, m_key, False, CurrentTime);
        XFlush(m_display);
    }

private:
    MonotonicClock m_clock;
    Display* m_display = nullptr;
    KeyCode m_key = 0;
};

// ---- Statistics ------------------------------------------------------------------------------------

struct Series
{
    QString name;
    // recorded - true latency per answered trial, ms.
    std::vector<double> deltas;
    // The run's data file: its latency - true latency, and its latency - the recorded latency, per
    // answered trial, ms (empty for the floor and the stand-in, which write none).
    std::vector<double> dataDeltas;
    std::vector<double> dataMinusLog;
    int lost = 0;
    QString error;
};

// Nearest rank.
double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const std::size_t rank = std::size_t(std::ceil(fraction * double(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// Keeps cores busy with spinning threads while it exists.
class BusyCoresLoad
{
public:
    explicit BusyCoresLoad(int cores)
    {
        for (int i = 0; i < cores; ++i) {
            m_threads.emplace_back([this] {
                volatile quint64 sink = 0;
                while (!m_stop.load(std::memory_order_relaxed))
                    sink = sink + 1;
            });
        }
    }
    ~BusyCoresLoad()
    {
        m_stop = true;
        for (std::thread& thread : m_threads)
            thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

// ---- The floor: a minimal Xlib program -------------------------------------------------------------

// A full-screen window that takes the keyboard focus.
Window openKeyWindow(Display* display)
{
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes{};
    attributes.event_mask = KeyPressMask | StructureNotifyMask;
    attributes.background_pixel = BlackPixel(display, screen);
    attributes.override_redirect = True;
    const Window window = XCreateWindow(display, RootWindow(display, screen), 0, 0,
                                        unsigned(DisplayWidth(display, screen)),
                                        unsigned(DisplayHeight(display, screen)), 0, CopyFromParent,
                                        InputOutput, CopyFromParent,
                                        CWEventMask | CWBackPixel | CWOverrideRedirect, &attributes);
    XMapRaised(display, window);
    for (XEvent event;;) {
        XNextEvent(display, &event);
        if (event.type == MapNotify)
            break;
    }
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    return window;
}

// Waits for key presses and writes the counter at which each arrived ("key <counts>"), keys
// times, then ends.
int floorWaiter(int keys)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
    openKeyWindow(display);
    MonotonicClock clock;
    std::printf("ready\n");
    std::fflush(stdout);
    for (int got = 0; got < keys;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != KeyPress)
            continue;
        const qint64 stamp = clock.counts();
        std::printf("key %lld\n", static_cast<long long>(stamp));
        std::fflush(stdout);
        ++got;
    }
    XCloseDisplay(display);
    return 0;
}

// The run's stand-in: writes the frame log ARVELLA_FRAMELOG names as a run of trials does (a
// first frame, then per trial a pretrial pause, the stimulus frame, the key accepted the moment
// it arrives, an erasing frame), so that the benchmark can be checked without Arvella.
int standIn(int trials)
{
    FrameLog log;
    MonotonicClock clock;
    QString error;
    if (!arvella::platform::openFrameLogFileFromEnvironment(log, clock.frequency(), QStringLiteral("stand-in"), error)
        || !log.hasFile()) {
        std::fprintf(stderr, "%s --stand-in: %s\n", Name, qPrintable(error.isEmpty() ? QStringLiteral("ARVELLA_FRAMELOG is not set") : error));
        return 1;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
    openKeyWindow(display);
    auto frame = [&](bool waited) {
        FrameRecord record;
        record.presentTime = clock.counts();
        record.onsetTime = record.presentTime;
        record.waited = waited;
        log.append(record);
    };
    frame(false);
    for (int trial = 0; trial < trials; ++trial) {
        clock.sleepFor(PretrialPauseMs * CountsPerMs);
        frame(true);
        for (;;) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == KeyPress) {
                log.appendInput(clock.counts());
                break;
            }
        }
        frame(false);
    }
    log.closeFile();
    XCloseDisplay(display);
    return 0;
}

// ---- Measurements ----------------------------------------------------------------------------------

// The floor: the key through the X server to a program that does nothing but wait for it.
Series measureFloor(const Options& options, KeySender& sender, std::mt19937& random, const QString& self)
{
    Series series;
    Child waiter;
    QString error;
    if (!waiter.start({self, QStringLiteral("--floor-waiter"), QString::number(options.trials)}, {}, true,
                      QString(), error)) {
        series.error = error;
        return series;
    }
    if (waiter.readLine(10'000) != QByteArray("ready")) {
        series.error = QStringLiteral("the Xlib waiter did not open its window");
        return series;
    }
    MonotonicClock clock;
    std::uniform_int_distribution<int> gap(options.delayMinMs, options.delayMaxMs);
    for (int trial = 0; trial < options.trials; ++trial) {
        clock.sleepFor(gap(random) * CountsPerMs);
        const qint64 sent = sender.press();
        const std::optional<QByteArray> line = waiter.readLine(AcceptTimeoutMs);
        sender.release();
        if (!line || !line->startsWith("key ")) {
            ++series.lost;
            continue;
        }
        bool ok = false;
        const qint64 received = line->mid(4).toLongLong(&ok);
        if (!ok) {
            series.error = QStringLiteral("the Xlib waiter wrote \"%1\"").arg(QString::fromUtf8(*line));
            return series;
        }
        series.deltas.push_back(countsToMs(received - sent));
    }
    waiter.waitForExit(2000);
    return series;
}

// One trial as the benchmark saw it, in counter counts.
struct TrialTiming
{
    qint64 onset = 0;      // the stimulus frame's onset stamp
    qint64 sent = 0;       // the stamp just before the key went to XTEST
    qint64 accepted = 0;   // the run's accepted-input stamp
    std::size_t input = 0; // which accepted input of the run it was: the trial's data row
};

// The latency the run's frame log gives a trial, in ms.
double recordedLatencyMs(const TrialTiming& trial)
{
    return countsToMs(trial.accepted - trial.onset);
}

double trueLatencyMs(const TrialTiming& trial)
{
    return countsToMs(trial.sent - trial.onset);
}

// Follows the run's frame log.
class FrameLogFollower
{
public:
    explicit FrameLogFollower(const QString& path) : m_reader(path) {}

    // Reads what was added; false with error() when the file is not of the format.
    bool poll()
    {
        QList<FrameLogEntry> entries;
        const bool ok = m_reader.readNew(entries);
        for (const FrameLogEntry& entry : entries) {
            switch (entry.kind) {
            case FrameLogEntry::Kind::Start:
                m_frequency = entry.frequency;
                m_previousFrame = -1;
                break;
            case FrameLogEntry::Kind::Frame: {
                const qint64 quietSince = std::max(m_previousFrame, m_lastInput);
                if (m_erasePending) {
                    m_erasePending = false;
                } else if (m_armed && m_previousFrame >= 0
                           && entry.frame.presentTime - quietSince >= QuietBeforeStimulusMs * CountsPerMs) {
                    m_stimuli.push_back(entry.frame);
                    m_armed = false;
                }
                m_previousFrame = entry.frame.presentTime;
                break;
            }
            case FrameLogEntry::Kind::Input:
                m_inputs.push_back(entry.input.stamp);
                m_lastInput = entry.input.stamp;
                m_armed = true;
                m_erasePending = true;
                break;
            case FrameLogEntry::Kind::Stop:
                m_stopped = true;
                break;
            }
        }
        return ok;
    }

    QString error() const { return m_reader.error(); }
    qint64 frequency() const { return m_frequency; }
    bool stopped() const { return m_stopped; }
    // Stimulus frames found and accepted inputs, in order.
    const std::vector<FrameRecord>& stimuli() const { return m_stimuli; }
    const std::vector<qint64>& inputs() const { return m_inputs; }
    // A key was not taken: look for the next stimulus after the key's time.
    void rearm(qint64 since)
    {
        m_lastInput = std::max(m_lastInput, since);
        m_armed = true;
    }

private:
    FrameLogReader m_reader;
    qint64 m_frequency = 0;
    qint64 m_previousFrame = -1;
    qint64 m_lastInput = -1;
    bool m_armed = true;
    // The next frame erases the stimulus an accepted key answered.
    bool m_erasePending = false;
    bool m_stopped = false;
    std::vector<FrameRecord> m_stimuli;
    std::vector<qint64> m_inputs;
};

QString tail(const QString& path, int lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QStringList all = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return all.mid(std::max<qsizetype>(0, all.size() - lines)).join(QLatin1Char('\n'));
}

// The latency cell of every row of the data file the run wrote (tab-separated cells, lines ending
// in CR LF, a header naming the columns), in ms; nothing with the reason in error.
std::optional<std::vector<qint64>> dataFileLatencies(const QString& path, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("the run wrote no data file %1 (%2)").arg(path, file.errorString());
        return std::nullopt;
    }
    QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    const qsizetype column = lines.isEmpty() ? -1 : lines.takeFirst().split(QLatin1Char('\t')).indexOf(QStringLiteral("latency"));
    if (column < 0) {
        error = QStringLiteral("the data file %1 has no latency column").arg(path);
        return std::nullopt;
    }
    std::vector<qint64> latencies;
    for (const QString& line : std::as_const(lines)) {
        bool ok = false;
        const qint64 latency = line.split(QLatin1Char('\t')).value(column).toLongLong(&ok);
        if (!ok) {
            error = QStringLiteral("the data file %1 has a row without a latency: %2").arg(path, line);
            return std::nullopt;
        }
        latencies.push_back(latency);
    }
    return latencies;
}

QString writeScript(const QString& folder, int trials)
{
    const QString path = QDir(folder).filePath(QStringLiteral("keylatency.arx"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString()));
    // A text stimulus answered with the space bar; the pretrial pause sets each stimulus apart in
    // the frame log.
    file.write(QStringLiteral("<text stimulus>\n"
                              "/items = (\"+\")\n"
                              "</text>\n\n"
                              "<trial keytrial>\n"
                              "/pretrialpause = %1\n"
                              "/stimulusframes = [1 = stimulus]\n"
                              "/validresponse = (\" \")\n"
                              "</trial>\n\n"
                              "<block keylatency>\n"
                              "/trials = [1-%2 = keytrial]\n"
                              "</block>\n")
                   .arg(PretrialPauseMs)
                   .arg(trials)
                   .toUtf8());
    return path;
}

// The run (or its stand-in): each stimulus frame answered with the key after a known delay.
Series measureRun(const Options& options, KeySender& sender, std::mt19937& random, const QString& self,
                  const QString& folder)
{
    Series series;
    QDir(folder).mkpath(QStringLiteral("runtime"));
    ::chmod(QFile::encodeName(QDir(folder).filePath(QStringLiteral("runtime"))).constData(), 0700);
    const QString frameLog = QDir(folder).filePath(QStringLiteral("frames.log"));
    const QString output = QDir(folder).filePath(QStringLiteral("run-output.txt"));
    // The run's data file, beside its script; a kept folder's file of an earlier run would be
    // appended to.
    const QString dataFile = QDir(folder).filePath(QStringLiteral("keylatency.ardat"));
    QFile::remove(frameLog);
    QFile::remove(dataFile);

    QStringList command;
    if (options.standIn) {
        command = {self, QStringLiteral("--stand-in"), QString::number(options.trials)};
    } else {
        command = {options.arvella, writeScript(folder, options.trials), QStringLiteral("-s"), QStringLiteral("1"),
                   QStringLiteral("-g"), QStringLiteral("1"), QStringLiteral("-m"), QStringLiteral("human")};
    }
    const std::map<QByteArray, QByteArray> environment = {
        {"ARVELLA_FRAMELOG", QFile::encodeName(frameLog)},
        {"ARVELLA_PLATFORM", "real"},
        {"QT_QPA_PLATFORM", "xcb"},
        {"XDG_RUNTIME_DIR", QFile::encodeName(QDir(folder).filePath(QStringLiteral("runtime")))},
        {"XDG_DATA_HOME", QFile::encodeName(QDir(folder).filePath(QStringLiteral("data")))},
        {"XDG_CONFIG_HOME", QFile::encodeName(QDir(folder).filePath(QStringLiteral("config")))},
    };
    Child run;
    QString error;
    if (!run.start(command, environment, false, output, error)) {
        series.error = error;
        return series;
    }

    MonotonicClock clock;
    FrameLogFollower log(frameLog);
    std::uniform_int_distribution<int> delay(options.delayMinMs, options.delayMaxMs);
    // Waits until ready() holds, reading the log every half millisecond; false after timeoutMs or
    // when the run ended or its log went wrong.
    auto waitFor = [&](auto ready, int timeoutMs) {
        const qint64 end = clock.counts() + timeoutMs * CountsPerMs;
        for (;;) {
            if (!log.poll()) {
                error = log.error();
                return false;
            }
            if (ready())
                return true;
            if (clock.counts() >= end || !run.isRunning())
                return false;
            clock.sleepFor(CountsPerMs / 2);
        }
    };
    auto runEnded = [&](const QString& what) {
        if (!error.isEmpty())
            return QStringLiteral("the frame log: %1").arg(error);
        QString text = run.isRunning() ? QStringLiteral("%1 within %2 s").arg(what).arg(StimulusTimeoutMs / 1000)
                                       : QStringLiteral("the run ended (exit code %1) before %2")
                                             .arg(run.exitCode())
                                             .arg(what);
        if (log.frequency() == 0)
            text += QStringLiteral("; it wrote no frame log");
        const QString said = tail(output, 8);
        if (!said.isEmpty())
            text += QStringLiteral("; its last output:\n") + said;
        return text;
    };

    std::vector<TrialTiming> timings;
    int answered = 0;
    while (answered + series.lost < options.trials) {
        const std::size_t stimulus = log.stimuli().size();
        if (!waitFor([&] { return log.stimuli().size() > stimulus; }, StimulusTimeoutMs)) {
            series.error = runEnded(QStringLiteral("stimulus %1 of %2 appeared in the frame log (does this build run trials?)")
                                        .arg(answered + series.lost + 1)
                                        .arg(options.trials));
            break;
        }
        if (log.frequency() != clock.frequency()) {
            series.error = QStringLiteral("the frame log counts %1 per second, not the monotonic clock's %2: "
                                          "is the run on the simulated platform?")
                               .arg(log.frequency())
                               .arg(clock.frequency());
            break;
        }
        TrialTiming trial;
        trial.onset = log.stimuli().back().onsetTime;
        clock.sleepUntil(trial.onset + delay(random) * CountsPerMs);
        const std::size_t inputs = log.inputs().size();
        trial.sent = sender.press();
        const bool taken = waitFor([&] { return log.inputs().size() > inputs; }, AcceptTimeoutMs);
        sender.release();
        if (!taken) {
            if (!error.isEmpty() || !run.isRunning()) {
                series.error = runEnded(QStringLiteral("it accepted a key"));
                break;
            }
            // Lost: the key arrived where no trial listened. The next stimulus is looked for from
            // here on; a trial still waiting gets further keys until it takes one.
            ++series.lost;
            log.rearm(trial.sent);
            for (int retry = 0; retry < 3 && log.inputs().size() == inputs; ++retry) {
                sender.press();
                waitFor([&] { return log.inputs().size() > inputs; }, AcceptTimeoutMs);
                sender.release();
            }
            continue;
        }
        trial.accepted = log.inputs()[inputs];
        trial.input = inputs;
        timings.push_back(trial);
        ++answered;
    }
    if (series.error.isEmpty() && !run.waitForExit(ExitTimeoutMs))
        series.error = QStringLiteral("the run did not end within %1 s after its last trial").arg(ExitTimeoutMs / 1000);
    run.stop();
    for (const TrialTiming& trial : timings)
        series.deltas.push_back(recordedLatencyMs(trial) - trueLatencyMs(trial));
    if (options.standIn || !series.error.isEmpty())
        return series;

    // Each trial writes one row, and each accepted key settled one trial: the n-th accepted input
    // is the n-th row.
    const std::optional<std::vector<qint64>> latencies = dataFileLatencies(dataFile, error);
    if (!latencies) {
        series.error = error;
        return series;
    }
    if (latencies->size() != log.inputs().size()) {
        series.error = QStringLiteral("the data file %1 has %2 rows for the %3 keys the run accepted")
                           .arg(dataFile)
                           .arg(latencies->size())
                           .arg(log.inputs().size());
        return series;
    }
    for (const TrialTiming& trial : timings) {
        const double latency = double((*latencies)[trial.input]);
        series.dataDeltas.push_back(latency - trueLatencyMs(trial));
        series.dataMinusLog.push_back(latency - recordedLatencyMs(trial));
    }
    return series;
}

// ---- Report ----------------------------------------------------------------------------------------

void printRow(const QString& name, const std::vector<double>& values, int lost, const QString& error)
{
    if (values.empty()) {
        std::printf("%-30s %5d %5d  %s\n", qPrintable(name), 0, lost, error.isEmpty() ? "no trials" : "failed");
        return;
    }
    std::printf("%-30s %5zu %5d  %8.3f %8.3f %8.3f\n", qPrintable(name), values.size(), lost, median(values),
                percentile(values, 0.95), *std::max_element(values.begin(), values.end()));
}

// The series' frame-log figures, and for a run that wrote a data file its data file's figures.
void printSeries(const Series& series)
{
    printRow(series.name, series.deltas, series.lost, series.error);
    if (!series.dataDeltas.empty())
        printRow(series.name + QStringLiteral(", data file"), series.dataDeltas, series.lost, series.error);
    std::fflush(stdout);
}

// The run's distance from the floor against the targets, and what the data file adds to the
// frame log's figure.
void reportDistance(arvella::bench::BenchTargets& targets, const char* runName, const char* condition,
                    const Series& floor, const Series& run)
{
    if (floor.deltas.empty() || run.deltas.empty()) {
        std::printf("%s - floor, %s: not measured\n", runName, condition);
        return;
    }
    const std::string prefix = std::string(runName) + '.' + QByteArray(condition).replace(' ', '-').toStdString();
    targets.atMost(prefix + ".median-floor", median(run.deltas) - median(floor.deltas), 0.1, "ms");
    targets.atMost(prefix + ".p95-floor", percentile(run.deltas, 0.95) - percentile(floor.deltas, 0.95), 0.3, "ms");
    if (!run.dataMinusLog.empty()) {
        // The window opens before the onset and the truncation takes less than 1 ms: a row that
        // comes out earlier than that belongs to another key.
        targets.atLeast(prefix + ".data-minus-log-min",
                        *std::min_element(run.dataMinusLog.begin(), run.dataMinusLog.end()), -1.0, "ms");
        std::printf("%s, %s: data file - frame log: median %+.3f ms, from %+.3f to %+.3f ms (the window opens "
                    "before the stimulus frame is drawn and presented; whole ms, truncated)\n",
                    runName, condition, median(run.dataMinusLog),
                    *std::min_element(run.dataMinusLog.begin(), run.dataMinusLog.end()),
                    *std::max_element(run.dataMinusLog.begin(), run.dataMinusLog.end()));
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The benchmark's own helpers.
    if (argc == 3 && std::strcmp(argv[1], "--floor-waiter") == 0)
        return floorWaiter(std::max(1, std::atoi(argv[2])));
    if (argc == 3 && std::strcmp(argv[1], "--stand-in") == 0)
        return standIn(std::max(1, std::atoi(argv[2])));

    Options options;
    if (!parse(argc, argv, options))
        return 2;
    std::signal(SIGPIPE, SIG_IGN);
    char selfPath[4096] = {};
    const ssize_t selfLength = ::readlink("/proc/self/exe", selfPath, sizeof selfPath - 1);
    if (selfLength <= 0)
        fail(QStringLiteral("the benchmark cannot find its own program"));
    const QString self = QString::fromLocal8Bit(selfPath, selfLength);
    if (!options.standIn && ::access(QFile::encodeName(options.arvella).constData(), X_OK) != 0)
        fail(QStringLiteral("the arvella program %1 is missing (build it, or name it with --arvella)").arg(options.arvella));

    Xvfb xvfb;
    QByteArray display = qgetenv("DISPLAY");
    QString where = QStringLiteral("the display %1").arg(QString::fromLocal8Bit(display));
    if (display.isEmpty()) {
        QString error;
        display = xvfb.start(error);
        if (display.isEmpty())
            fail(error);
        qputenv("DISPLAY", display);
        where = QStringLiteral("an Xvfb of its own on %1").arg(QString::fromLocal8Bit(display));
    }
    KeySender sender;
    QString error;
    if (!sender.open(error))
        fail(error);

    QTemporaryDir temporary;
    QString folder = options.keep;
    if (folder.isEmpty()) {
        if (!temporary.isValid())
            fail(QStringLiteral("no temporary folder"));
        folder = temporary.path();
    } else if (!QDir().mkpath(folder)) {
        fail(QStringLiteral("%1 cannot be made").arg(folder));
    }

    std::printf("%s: %d trials per series on %s; keys sent %d-%d ms after each stimulus onset (seed %u)\n", Name,
                options.trials, qPrintable(where), options.delayMinMs, options.delayMaxMs, options.seed);
    std::printf("run: %s\n", options.standIn ? "the benchmark's stand-in (--engine stand-in)" : qPrintable(options.arvella));
    std::printf("recorded latency: accepted-input stamp - stimulus onset (frame log), or the data file's "
                "latency (whole ms from the response window's opening); true latency: XTEST send stamp - "
                "stimulus onset\n\n");
    std::printf("%-30s %5s %5s  %8s %8s %8s   (recorded - true, ms)\n", "series", "n", "lost", "median", "p95", "max");
    std::fflush(stdout);

    std::mt19937 random(options.seed);
    const char* runName = options.standIn ? "stand-in" : "arvella";
    std::vector<Series> all;
    struct Condition
    {
        const char* name;
        int busy;
    };
    const Condition conditions[] = {{"idle", 0}, {"2 busy", BusyCores}};
    bool failed = false;
    for (const Condition& condition : conditions) {
        BusyCoresLoad load(condition.busy);
        Series floor = measureFloor(options, sender, random, self);
        floor.name = QStringLiteral("floor (Xlib), %1").arg(QLatin1String(condition.name));
        printSeries(floor);
        const QString runFolder = QDir(folder).filePath(QString::fromLatin1(condition.name).replace(QLatin1Char(' '), QLatin1Char('-')));
        QDir().mkpath(runFolder);
        Series run = measureRun(options, sender, random, self, runFolder);
        run.name = QStringLiteral("%1, %2").arg(QLatin1String(runName), QLatin1String(condition.name));
        printSeries(run);
        for (const Series* series : {&floor, &run}) {
            if (!series->error.isEmpty()) {
                std::fprintf(stderr, "%s: %s: %s\n", Name, qPrintable(series->name), qPrintable(series->error));
                failed = true;
            }
        }
        all.push_back(std::move(floor));
        all.push_back(std::move(run));
    }
    std::printf("\n");
    arvella::bench::BenchTargets targets;
    reportDistance(targets, runName, "idle", all[0], all[1]);
    reportDistance(targets, runName, "2 busy", all[2], all[3]);
    if (!options.keep.isEmpty())
        std::printf("\nframe logs, data files and run output kept in %s\n", qPrintable(folder));
    return failed ? 2 : targets.exitCode();
}
