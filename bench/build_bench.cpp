// Script build benchmark: how long reading, extracting and building a large script takes. Generates
// a script of trials, text stimuli and counters (with a values and an expressions element that
// refer to them), writes it to a temporary file, reads it back with readScript and builds it with
// Script::buildScript, then prints the time of each phase and the peak resident memory.
//
//   bench_build_bench --trials 10000 --texts 1000 --counters 200 --rounds 1
// Phases: read (readScript), extract (include expansion and the element factory, from "Extracting
// elements" to "Parsing elements"), build (every element's build step, the compile of every
// expression and the collected reports), destroy (the script going away). The whole build should
// stay under a second on one core.

#include "bench/BenchTarget.h"
#include "engine/host/RunContext.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/script/Script.h"
#include "engine/script/ScriptReader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>

namespace {

using namespace arvella;

QElapsedTimer g_clock;
qint64 g_extractStart = 0;
qint64 g_buildStart = 0;
int g_messages = 0;
int g_errors = 0;

void onMessage(const RuntimeMessage& message)
{
    ++g_messages;
    if (message.kind() == RuntimeMessageKind::ScriptError)
        ++g_errors;
    if (message.kind() != RuntimeMessageKind::ScriptBold)
        return;
    const QString text = message.text();
    if (g_extractStart == 0 && text.startsWith(QLatin1String("Extracting elements")))
        g_extractStart = g_clock.nsecsElapsed();
    else if (text.startsWith(QLatin1String("Parsing elements")))
        g_buildStart = g_clock.nsecsElapsed();
}

QString generateScript(int trials, int texts, int counters)
{
    QString text;
    text.reserve(trials * 120 + texts * 80 + counters * 90);
    text += QStringLiteral("<values>\n/score = 0\n/limit = 10\n</values>\n");
    text += QStringLiteral("<expressions>\n/doubled = values.score * 2\n/half = values.limit / 2\n</expressions>\n");
    for (int i = 1; i <= counters; ++i)
        text += QStringLiteral("<counter c%1>\n/select = noreplace\n/items = (1, 2, 3, 4, 5)\n</counter>\n").arg(i);
    for (int i = 1; i <= texts; ++i)
        text += QStringLiteral("<text text%1>\n</text>\n").arg(i);
    for (int i = 1; i <= trials; ++i)
        text += QStringLiteral("<trial t%1>\n/trialduration = values.limit + %2\n</trial>\n").arg(i).arg(i % 7);
    return text;
}

double ms(qint64 nanoseconds)
{
    return double(nanoseconds) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int trials = bench::intArgument(argc, argv, "--trials", 10000);
    const int texts = bench::intArgument(argc, argv, "--texts", 1000);
    const int counters = bench::intArgument(argc, argv, "--counters", 200);
    const int rounds = bench::intArgument(argc, argv, "--rounds", 1);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.arx"));
    const QString generated = generateScript(trials, texts, counters);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        file.write(generated.toUtf8());
    }
    std::printf("script: %d trials, %d texts, %d counters, %lld characters\n", trials, texts, counters,
                static_cast<long long>(generated.size()));

    for (int round = 1; round <= rounds; ++round) {
        RunContext context;
        context.setNotifyCallback(&onMessage);
        g_extractStart = g_buildStart = 0;
        g_messages = g_errors = 0;
        g_clock.start();

        QString text;
        if (!readScript(text, path, QString())) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            return 1;
        }
        const qint64 read = g_clock.nsecsElapsed();

        std::unique_ptr<Script> script = Script::create(&context);
        script->createBuiltInElements();
        const bool built = script->buildScript(path, text);
        const qint64 done = g_clock.nsecsElapsed();
        script.reset();
        const qint64 destroyed = g_clock.nsecsElapsed();

        std::printf("round %d: read %.1f ms, extract %.1f ms, build %.1f ms (whole build %.1f ms), "
                    "destroy %.1f ms; %s, %d messages, %d errors\n",
                    round, ms(read), ms(g_buildStart - g_extractStart), ms(done - g_buildStart),
                    ms(done - read), ms(destroyed - done), built ? "built" : "not built", g_messages,
                    g_errors);
    }

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak resident memory: %.1f MB\n", double(usage.ru_maxrss) / 1024.0);
    return 0;
}
