// List benchmark: a list of a million pool entries built with its script, drawn from a thousand
// times and destroyed with the script. Every pool entry is a member of the list's indexed property
// poolitems (list.big.poolitems.n), so the build registers a million properties and the script's
// end lets go of them again; a removal that searched the whole bag made that end quadratic (33 s
// for a list of 50,000 entries).
//
//   bench_list_bench [--quick] [--entries N] [--draws N]
// The list is "<list big> /items = (1, 2, 3, 4, 5) /poolsize = N </list>", built by
// Script::buildScript; each draw is a new selection without replacement (List::select), as each
// trial makes one. Phases: build, draws, destroy (the script going away). Target: the three
// together at most 1000 ms for a million entries and a thousand draws (the limit scales with the
// entries); --quick: 100,000 entries, 100 draws, 100 ms.

#include "bench/BenchTarget.h"
#include "engine/host/RunContext.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/script/Script.h"
#include "engine/selection/List.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <sys/resource.h>

#include <cstdio>
#include <memory>

namespace {

using namespace arvella;

int g_errors = 0;

void onMessage(const RuntimeMessage& message)
{
    if (message.kind() == RuntimeMessageKind::ScriptError || message.kind() == RuntimeMessageKind::ExecutionError) {
        if (++g_errors == 1)
            std::fprintf(stderr, "error: %s\n", qPrintable(message.text()));
    }
}

QString listScript(int entries)
{
    return QStringLiteral("<list big>\n/items = (1, 2, 3, 4, 5)\n/poolsize = %1\n</list>\n").arg(entries);
}

double ms(qint64 nanoseconds)
{
    return double(nanoseconds) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool quick = bench::quickRun(argc, argv);
    const int entries = bench::intArgument(argc, argv, "--entries", quick ? 100'000 : 1'000'000);
    const int draws = bench::intArgument(argc, argv, "--draws", quick ? 100 : 1000);
    // The whole cycle in linear time: the limit follows the entries.
    const double limitMs = 1000.0 * double(entries) / 1'000'000.0;

    const QString text = listScript(entries);
    std::printf("list: %d pool entries, %d draws\n", entries, draws);

    RunContext context;
    context.setNotifyCallback(&onMessage);
    QElapsedTimer clock;
    clock.start();

    std::unique_ptr<Script> script = Script::create(&context);
    script->createBuiltInElements();
    const bool built = script->buildScript(QStringLiteral("/tmp/list_bench.arx"), text);
    const qint64 builtAt = clock.nsecsElapsed();
    auto* list = dynamic_cast<List*>(script->findElement(ElementFamily::Selectors, QStringLiteral("big")));
    if (!built || list == nullptr || list->poolSize() != entries) {
        std::fprintf(stderr, "the list was not built: %s, pool of %d\n", built ? "built" : "build failed",
                     list != nullptr ? list->poolSize() : -1);
        return 2;
    }

    qint64 sum = 0;
    for (int k = 0; k < draws; ++k)
        sum += list->select(true).toInteger();
    const qint64 drawnAt = clock.nsecsElapsed();
    if (list->selectedCount() != draws) {
        std::fprintf(stderr, "%d draws flagged %d pool entries\n", draws, list->selectedCount());
        return 2;
    }

    script.reset();
    const qint64 destroyedAt = clock.nsecsElapsed();

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("build %.1f ms, draws %.1f ms (sum of values %lld), destroy %.1f ms; in all %.1f ms; "
                "peak resident memory %.1f MB\n",
                ms(builtAt), ms(drawnAt - builtAt), static_cast<long long>(sum), ms(destroyedAt - drawnAt),
                ms(destroyedAt), double(usage.ru_maxrss) / 1024.0);

    bench::BenchTargets targets;
    targets.atMost("list_build_draw_destroy", ms(destroyedAt), limitMs, "ms");
    return targets.exitCode();
}
