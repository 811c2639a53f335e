// Simulated-run benchmark: how long the arvella program takes to run a script of many short trials
// unattended on the simulated platform, as a script's author checks a new script before anyone
// sits in front of it.
//
// It writes a script of N trials (N = 1000; 200 with --quick), each showing one text and taking
// the space bar as its valid response, and runs it with the built arvella program in the fast and
// in the monkey run mode (ARVELLA_PLATFORM=sim, the offscreen Qt platform, data, settings and log
// in a private folder). For each mode it prints the wall time of the whole program from start to
// exit (the median of the repeats), the same for a script of one trial (the program's start, the
// display, the data file: what every run costs), the time per further trial, and the rows the data
// file holds, which must be N: a run that failed or lost rows is no measurement (exit 2).
//
// Targets: each mode's whole run of 1000 trials within 1000 ms. With --quick the start alone takes
// a good part of the 200 ms a fifth of the trials would be allowed, so the quick target is the
// trials' share, the run past the one-trial run's time: within 1 ms per trial (200 ms).
//
//   bench_simrun_bench [--quick] [--trials N] [--repeat R] [--arvella PATH] [--keep FOLDER]
//
// --repeat runs each script R times (5; 3 with --quick); --keep leaves the script, data file and
// output of the last run of each under FOLDER.

#include "bench/BenchTarget.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace {

constexpr const char* Name = "bench_simrun_bench";
constexpr const char* ScriptName = "simrun.arx";
constexpr const char* DataName = "simrun.ardat";
constexpr int FullTrials = 1000;
constexpr int QuickTrials = 200;
// A thousand trials within a second: a millisecond per trial.
constexpr double TargetMsPerTrial = 1.0;
// A run that takes this long has stalled.
constexpr int RunTimeoutMs = 120'000;

[[noreturn]] void cannotMeasure(const QString& reason)
{
    std::fprintf(stderr, "%s: %s\n", Name, qPrintable(reason));
    std::exit(2);
}

struct Options
{
    bool quick = false;
    int trials = FullTrials;
    int repeat = 5;
    QString arvella = QStringLiteral(ARVELLA_PROGRAM);
    QString keep;
};

Options parseOptions(int argc, char** argv)
{
    Options options;
    options.quick = arvella::bench::quickRun(argc, argv);
    if (options.quick) {
        options.trials = QuickTrials;
        options.repeat = 3;
    }
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--trials") == 0 && hasValue)
            options.trials = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--repeat") == 0 && hasValue)
            options.repeat = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--arvella") == 0 && hasValue)
            options.arvella = QString::fromLocal8Bit(argv[++i]);
        else if (std::strcmp(argv[i], "--keep") == 0 && hasValue)
            options.keep = QString::fromLocal8Bit(argv[++i]);
        else if (std::strcmp(argv[i], "--quick") != 0)
            cannotMeasure(QStringLiteral("unknown option %1").arg(QString::fromLocal8Bit(argv[i])));
    }
    if (options.trials < 1 || options.repeat < 1)
        cannotMeasure(QStringLiteral("--trials and --repeat need a number of at least 1"));
    return options;
}

// One text and the space bar, trials times.
QString scriptText(int trials)
{
    return QStringLiteral("<text stimulus>\n"
                          "/items = (\"Press the space bar\")\n"
                          "</text>\n\n"
                          "<trial press>\n"
                          "/stimulustimes = [0 = stimulus]\n"
                          "/validresponse = (\" \")\n"
                          "</trial>\n\n"
                          "<block presses>\n"
                          "/trials = [1-%1 = press]\n"
                          "</block>\n")
        .arg(trials);
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The data rows of the file: its lines less the header.
std::optional<int> dataRows(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    int lines = 0;
    while (!file.atEnd()) {
        if (!file.readLine().trimmed().isEmpty())
            ++lines;
    }
    return std::max(lines - 1, 0);
}

struct Run
{
    double ms = 0.0;
    int rows = 0;
};

// Runs a script of trials once in mode in a fresh folder, from the program's start to its exit.
Run runOnce(const Options& options, const QString& folder, const QString& mode, int trials)
{
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder))
        cannotMeasure(QStringLiteral("the folder %1 cannot be made").arg(folder));
    // It is also the run's runtime folder, which must be private.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString script = QDir(folder).filePath(QLatin1String(ScriptName));
    if (!writeFile(script, scriptText(trials).toUtf8()))
        cannotMeasure(QStringLiteral("the script %1 cannot be written").arg(script));

    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    variables.insert(QStringLiteral("ARVELLA_PLATFORM"), QStringLiteral("sim"));
    variables.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    variables.insert(QStringLiteral("XDG_DATA_HOME"), folder + QStringLiteral("/data"));
    variables.insert(QStringLiteral("XDG_CONFIG_HOME"), folder + QStringLiteral("/config"));
    variables.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder);
    variables.remove(QStringLiteral("DISPLAY"));
    variables.remove(QStringLiteral("ARVELLA_FRAMELOG"));
    variables.remove(QStringLiteral("DEBUGARVELLALOG"));

    QProcess process;
    process.setProcessEnvironment(variables);
    process.setWorkingDirectory(folder);
    process.setStandardOutputFile(QDir(folder).filePath(QStringLiteral("stdout.txt")));
    process.setStandardErrorFile(QDir(folder).filePath(QStringLiteral("stderr.txt")));
    const auto start = std::chrono::steady_clock::now();
    process.start(options.arvella, {script, QStringLiteral("-s"), QStringLiteral("1"), QStringLiteral("-g"),
                                    QStringLiteral("1"), QStringLiteral("-m"), mode});
    if (!process.waitForStarted(30'000))
        cannotMeasure(QStringLiteral("%1 does not start: %2").arg(options.arvella, process.errorString()));
    if (!process.waitForFinished(RunTimeoutMs)) {
        process.kill();
        process.waitForFinished(5'000);
        cannotMeasure(QStringLiteral("the %1 run did not end within %2 s").arg(mode).arg(RunTimeoutMs / 1000));
    }
    const auto end = std::chrono::steady_clock::now();
    // The program ends with 1 when the script ran without errors.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 1)
        cannotMeasure(QStringLiteral("the %1 run failed (exit %2); its output is in %3")
                          .arg(mode)
                          .arg(process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1)
                          .arg(folder));

    Run run;
    run.ms = std::chrono::duration<double, std::milli>(end - start).count();
    const std::optional<int> rows = dataRows(QDir(folder).filePath(QLatin1String(DataName)));
    if (!rows)
        cannotMeasure(QStringLiteral("the %1 run wrote no data file in %2").arg(mode, folder));
    run.rows = *rows;
    if (run.rows != trials)
        cannotMeasure(QStringLiteral("the %1 run wrote %2 rows for %3 trials (see %4)")
                          .arg(mode)
                          .arg(run.rows)
                          .arg(trials)
                          .arg(folder));
    return run;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

// The median wall time of the repeats of a script of trials in mode.
double medianRunMs(const Options& options, const QString& folder, const QString& mode, int trials)
{
    std::vector<double> times;
    for (int i = 0; i < options.repeat; ++i)
        times.push_back(runOnce(options, folder, mode, trials).ms);
    return median(times);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const Options options = parseOptions(argc, argv);
    if (!QFile::exists(options.arvella))
        cannotMeasure(QStringLiteral("no arvella program at %1 (--arvella names one)").arg(options.arvella));

    QTemporaryDir scratch;
    if (!scratch.isValid())
        cannotMeasure(QStringLiteral("no temporary folder"));
    const QString root = options.keep.isEmpty() ? scratch.path() : options.keep;
    arvella::bench::BenchTargets targets;
    std::printf("%d trials of one text answered with the space bar; medians of %d run(s)\n", options.trials,
                options.repeat);
    for (const char* mode : {"fast", "monkey"}) {
        const QString word = QLatin1String(mode);
        const double startMs = medianRunMs(options, QDir(root).filePath(word + QStringLiteral("-1")), word, 1);
        const double wholeMs =
            medianRunMs(options, QDir(root).filePath(word + QStringLiteral("-%1").arg(options.trials)), word,
                        options.trials);
        const double trialsMs = wholeMs - startMs;
        std::printf("%-6s %8.1f ms for %d trials and %d data rows; one trial %.1f ms; %.3f ms per further trial\n",
                    mode, wholeMs, options.trials, options.trials, startMs,
                    options.trials > 1 ? trialsMs / (options.trials - 1) : 0.0);
        std::fflush(stdout);
        const std::string name = std::string("simrun_") + mode + "_" + std::to_string(options.trials) + "_trials";
        if (options.quick)
            targets.atMost(name + "_past_start", trialsMs, TargetMsPerTrial * options.trials, "ms");
        else
            targets.atMost(name, wholeMs, TargetMsPerTrial * options.trials, "ms");
    }
    return targets.exitCode();
}
