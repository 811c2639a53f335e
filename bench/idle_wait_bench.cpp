// Idle wait benchmark: how long the run thread's waits really last and how much processor time
// they take on the real clock. Prints, for each way of waiting, the wall time, the overshoot past
// the deadline and the waiting thread's processor time (CLOCK_THREAD_CPUTIME_ID) over a number of
// waits: a pumping wait (waitMsPumping) woken through the Qt event loop and through the run
// queue's condition, the clock's idle wait without a wake, and a busy wait for comparison.
//
//   bench_idle_wait_bench [--quick] [--ms 100] [--waits 10]
// Options: --ms N (100), the length of each wait; --waits N (10), waits per row; --quick: waits of
// 50 ms. The real clock is used whatever ARVELLA_PLATFORM says.
//
// Targets, for each idle wait (not the busy wait): the median processor time stays at or under
// 5% of the wait (an idle wait spins only its last 200 us), and the median overshoot past the
// deadline at or under 200 us (the spin ends it on time). Both are shares or margins of one wait,
// so --quick keeps them.

#include "bench/BenchTarget.h"
#include "engine/native/window/RunWindow.h"
#include "platform/core/MonotonicClock.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/window/RunQueue.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace {

using arvella::platform::CountsPerSecond;
using arvella::platform::MonotonicClock;

double threadCpuMs()
{
    timespec cpu{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    return double(cpu.tv_sec) * 1000.0 + double(cpu.tv_nsec) / 1e6;
}

struct Sample
{
    double wallMs;
    double overshootUs;
    double cpuMs;
};

struct Row
{
    const char* name;
    const char* target; // the name of its targets; none for the busy wait
    bool runThread;     // the run queue wakes this thread's Qt event loop
    std::function<void(qint64 ms)> wait;
};

constexpr double MaxProcessorShare = 5.0; // % of the wait
constexpr double MaxOvershootUs = 200.0;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double largest(const std::vector<double>& values)
{
    return *std::max_element(values.begin(), values.end());
}

void measure(MonotonicClock& clock, const Row& row, qint64 ms, int waits, arvella::bench::BenchTargets& targets)
{
    arvella::platform::runQueue().setRunThread(row.runThread ? QThread::currentThread() : nullptr);
    std::vector<double> wall;
    std::vector<double> overshoot;
    std::vector<double> cpu;
    for (int i = 0; i < waits; ++i) {
        const qint64 start = clock.counts();
        const qint64 deadline = start + ms * CountsPerSecond / 1000;
        const double cpuBefore = threadCpuMs();
        row.wait(ms);
        const double cpuAfter = threadCpuMs();
        const qint64 end = clock.counts();
        wall.push_back(double(end - start) * 1000.0 / double(CountsPerSecond));
        overshoot.push_back(double(end - deadline) * 1e6 / double(CountsPerSecond));
        cpu.push_back(cpuAfter - cpuBefore);
    }
    std::printf("%-34s %9.3f %9.3f %11.1f %11.1f %9.3f %9.3f\n", row.name, median(wall), largest(wall),
                median(overshoot), largest(overshoot), median(cpu), largest(cpu));
    std::fflush(stdout);
    if (row.target != nullptr) {
        const std::string name = row.target;
        targets.atMost(name + ".cpu-share", 100.0 * median(cpu) / double(ms), MaxProcessorShare, "%");
        targets.atMost(name + ".overshoot", median(overshoot), MaxOvershootUs, "us");
    }
}

} // namespace

int main(int argc, char** argv)
{
    const bool quick = arvella::bench::quickRun(argc, argv);
    qint64 ms = quick ? 50 : 100;
    int waits = 10;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0)
            continue;
        if (i + 1 < argc && std::strcmp(argv[i], "--ms") == 0) {
            ms = std::max<qint64>(1, std::atoll(argv[++i]));
        } else if (i + 1 < argc && std::strcmp(argv[i], "--waits") == 0) {
            waits = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "idle_wait_bench: unknown option %s\nusage: bench_idle_wait_bench [--quick] "
                                 "[--ms N] [--waits N]\n", argv[i]);
            return 2;
        }
    }
    QCoreApplication application(argc, argv);
    MonotonicClock clock;
    arvella::platform::setClockForTesting(&clock);

    const Row rows[] = {
        {"waitMsPumping, Qt event loop", "pumping-eventloop", true,
         [](qint64 wait) { arvella::waitMsPumping(wait); }},
        {"waitMsPumping, queue condition", "pumping-condition", false,
         [](qint64 wait) { arvella::waitMsPumping(wait); }},
        {"idleUntil without a wake", "idle-until", false,
         [&clock](qint64 wait) { clock.idleUntil(clock.counts() + wait * CountsPerSecond / 1000, nullptr); }},
        {"busyWaitMs (spins, for comparison)", nullptr, false, [](qint64 wait) { arvella::busyWaitMs(wait); }},
    };
    std::printf("%d waits of %lld ms on the real clock (spin margin %lld us)\n", waits,
                static_cast<long long>(ms),
                static_cast<long long>(MonotonicClock::IdleSpinMargin * 1'000'000 / CountsPerSecond));
    std::printf("%-34s %-19s %-23s %-19s\n", "", "wall time (ms)", "past the deadline (us)",
                "processor time (ms)");
    std::printf("%-34s %9s %9s %11s %11s %9s %9s\n", "wait", "median", "max", "median", "max", "median",
                "max");
    arvella::bench::BenchTargets targets;
    for (const Row& row : rows)
        measure(clock, row, ms, waits, targets);

    arvella::platform::runQueue().setRunThread(nullptr);
    arvella::platform::setClockForTesting(nullptr);
    return targets.exitCode();
}
