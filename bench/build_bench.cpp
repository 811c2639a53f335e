// Script build benchmark: how reading, extracting and building a script grow with its size. For
// each size it generates a script of trials, text stimuli (one per ten trials) and counters (one
// per fifty trials), with a values and an expressions element that the trials' settings name,
// writes it to a temporary file, reads it back with readScript and builds it with
// Script::buildScript. It prints the time of each phase, the growth from one size to the next and
// the memory the built script holds, and checks the whole build of the larger sizes against targets.
//
//   bench_build_bench [--quick] [--rounds N] [--trials N]
// Sizes 1,000, 10,000 and 100,000 trials (--quick: 1,000 and 10,000; --trials: that one size), each
// built 3 times (--rounds). The first build of a size also pays for the memory the process takes
// from the system (page faults, which dominate on some virtual machines); the fastest round counts.
// Phases: read (readScript), extract (include expansion and the element factory, from "Extracting
// elements" to "Parsing elements"), build (every element's build step, the compile of every
// expression and the collected reports), destroy (the script going away); the whole build is read
// to the end of the build. Memory: the heap the built script holds (mallinfo2) and the peak resident
// memory of the process.
// Targets: the whole build of 10,000 trials within 300 ms and of 100,000 within 3,000 ms: a build
// that grows in step with the script. The generated script builds without errors or warnings;
// its messages are the headings and one header line per element (Element::reportCollectedMessages).

#include "bench/BenchTarget.h"
#include "engine/host/RunContext.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/script/Script.h"
#include "engine/script/ScriptReader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace arvella;

QElapsedTimer g_clock;
qint64 g_extractStart = 0;
qint64 g_buildStart = 0;

// The messages of one build by kind.
struct MessageCounts
{
    int total = 0;
    int headers = 0;
    int warnings = 0;
    int errors = 0;
};
MessageCounts g_messages;

void onMessage(const RuntimeMessage& message)
{
    ++g_messages.total;
    switch (message.kind()) {
    case RuntimeMessageKind::ScriptError:
    case RuntimeMessageKind::ExecutionError:
        ++g_messages.errors;
        break;
    case RuntimeMessageKind::ScriptWarning:
        ++g_messages.warnings;
        break;
    case RuntimeMessageKind::Text:
        ++g_messages.headers;
        break;
    case RuntimeMessageKind::ScriptBold: {
        const QString text = message.text();
        if (g_extractStart == 0 && text.startsWith(QLatin1String("Extracting elements")))
            g_extractStart = g_clock.nsecsElapsed();
        else if (text.startsWith(QLatin1String("Parsing elements")))
            g_buildStart = g_clock.nsecsElapsed();
        break;
    }
    default:
        break;
    }
}

struct ScriptSize
{
    int trials = 0;
    int texts = 0;
    int counters = 0;
};

ScriptSize sizeFor(int trials)
{
    return {trials, std::max(1, trials / 10), std::max(1, trials / 50)};
}

QString generateScript(const ScriptSize& size)
{
    QString text;
    text.reserve(qsizetype(size.trials) * 60 + qsizetype(size.texts) * 30 + qsizetype(size.counters) * 80);
    text += QStringLiteral("<values>\n/score = 0\n/limit = 10\n</values>\n");
    text += QStringLiteral("<expressions>\n/doubled = values.score * 2\n/half = values.limit / 2\n</expressions>\n");
    for (int i = 1; i <= size.counters; ++i)
        text += QStringLiteral("<counter c%1>\n/select = noreplace\n/items = (1, 2, 3, 4, 5)\n</counter>\n").arg(i);
    for (int i = 1; i <= size.texts; ++i)
        text += QStringLiteral("<text text%1>\n</text>\n").arg(i);
    for (int i = 1; i <= size.trials; ++i)
        text += QStringLiteral("<trial t%1>\n/trialduration = values.limit + %2\n</trial>\n").arg(i).arg(i % 7);
    return text;
}

double ms(qint64 nanoseconds)
{
    return double(nanoseconds) / 1e6;
}

// The heap in use now, in MB.
double heapInUseMb()
{
    return double(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

double peakResidentMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

struct Phases
{
    qint64 read = 0;
    qint64 extract = 0;
    qint64 build = 0;
    qint64 whole = 0;
    qint64 destroy = 0;
    double heapMb = 0.0;
};

// Reads and builds the script once; false (with the reason on stderr) when it could not.
bool buildOnce(const QString& path, Phases& phases)
{
    RunContext context;
    context.setNotifyCallback(&onMessage);
    g_extractStart = g_buildStart = 0;
    g_messages = {};
    g_clock.start();

    QString text;
    if (!readScript(text, path, QString())) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return false;
    }
    const qint64 read = g_clock.nsecsElapsed();

    std::unique_ptr<Script> script = Script::create(&context);
    if (!script) {
        std::fprintf(stderr, "no script could be created\n");
        return false;
    }
    script->createBuiltInElements();
    const bool built = script->buildScript(path, text);
    const qint64 done = g_clock.nsecsElapsed();
    const double heapBuilt = heapInUseMb();
    const qint64 destroyStart = g_clock.nsecsElapsed();
    script.reset();
    const qint64 destroyed = g_clock.nsecsElapsed();
    phases.heapMb = heapBuilt - heapInUseMb();

    if (!built || g_messages.errors > 0 || g_messages.warnings > 0) {
        std::fprintf(stderr, "the generated script did not build cleanly: %d errors, %d warnings\n",
                     g_messages.errors, g_messages.warnings);
        return false;
    }
    phases.read = read;
    phases.extract = g_buildStart - g_extractStart;
    phases.build = done - g_buildStart;
    phases.whole = done - read;
    phases.destroy = destroyed - destroyStart;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool quick = arvella::bench::quickRun(argc, argv);
    const int rounds = std::max(1, bench::intArgument(argc, argv, "--rounds", 3));
    const int onlyTrials = bench::intArgument(argc, argv, "--trials", 0);

    std::vector<int> sizes = quick ? std::vector<int>{1000, 10000} : std::vector<int>{1000, 10000, 100000};
    if (onlyTrials > 0)
        sizes = {onlyTrials};

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 2;
    }
    arvella::bench::BenchTargets targets;
    std::vector<Phases> measured;
    for (const int trials : sizes) {
        const ScriptSize size = sizeFor(trials);
        const QString path = dir.filePath(QStringLiteral("bench%1.arx").arg(trials));
        const QString generated = generateScript(size);
        {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(generated.toUtf8()) < 0) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                return 2;
            }
        }
        std::printf("script of %d trials, %d texts, %d counters: %lld characters\n", size.trials, size.texts,
                    size.counters, static_cast<long long>(generated.size()));

        Phases best;
        for (int round = 1; round <= rounds; ++round) {
            Phases phases;
            if (!buildOnce(path, phases))
                return 2;
            std::printf("  round %d: read %.1f ms, extract %.1f ms, build %.1f ms (whole build %.1f ms), "
                        "destroy %.1f ms\n",
                        round, ms(phases.read), ms(phases.extract), ms(phases.build), ms(phases.whole),
                        ms(phases.destroy));
            if (round == 1 || phases.whole < best.whole)
                best = phases;
        }
        std::printf("  %d messages (%d element headers), 0 warnings, 0 errors\n", g_messages.total,
                    g_messages.headers);
        std::printf("  fastest whole build %.1f ms, %.2f us per trial; the built script holds %.1f MB "
                    "(%.1f KB per trial); peak resident memory %.1f MB\n",
                    ms(best.whole), double(best.whole) / 1e3 / trials, best.heapMb, best.heapMb * 1024.0 / trials,
                    peakResidentMb());
        if (!measured.empty()) {
            const Phases& before = measured.back();
            const int previousTrials = sizes[measured.size() - 1];
            const auto factor = [](qint64 now, qint64 then) { return then > 0 ? double(now) / double(then) : 0.0; };
            std::printf("  growth from %d trials (x%.0f the trials): whole build x%.1f (read x%.1f, extract x%.1f, "
                        "build x%.1f, destroy x%.1f)\n",
                        previousTrials, double(trials) / previousTrials, factor(best.whole, before.whole),
                        factor(best.read, before.read), factor(best.extract, before.extract),
                        factor(best.build, before.build), factor(best.destroy, before.destroy));
        }
        measured.push_back(best);

        if (trials == 10000)
            targets.atMost("whole_build_10000_trials", ms(best.whole), 300.0, "ms");
        else if (trials == 100000)
            targets.atMost("whole_build_100000_trials", ms(best.whole), 3000.0, "ms");
    }
    std::printf("peak resident memory: %.1f MB\n", peakResidentMb());
    return targets.exitCode();
}
