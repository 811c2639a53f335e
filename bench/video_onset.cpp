// Movie-onset benchmark: how late a movie's first picture reaches the screen after the frame that
// starts its stimulus.
//
// It makes a clip with gst-launch-1.0 (a 320 x 240 test pattern of 1 s, VP8 in WebM), writes a
// script of N trials (N = 30; 8 with --quick), each showing the clip with a mark beside it and
// ending after 300 ms, and runs it with the built arvella program in the monkey run mode with
// ARVELLA_FRAMELOG naming a file in a private folder. The media player prerolls the clip at the
// trial's prepare and shows its prerolled picture when the stimulus starts; it logs the counter
// stamp at which that picture went to the screen ("picture" lines), beside the frames. For each
// picture the benchmark takes the stamp minus the onset of the frame logged before it (the frame
// the stimulus started with) and prints the median, the 95th percentile and the maximum in ms and
// in refreshes (the refresh measured from the frames' vertical blanks).
//
// By default the run is on the real platform (an X display is needed: scripts/bench starts Xvfb
// when DISPLAY is unset); --sim runs it on the simulated platform, where the picture must come
// exactly with its frame.
//
// Targets: real platform, the median and the 95th percentile below one refresh; simulated, the
// maximum exactly 0 ms.
//
//   bench_video_onset [--quick] [--sim] [--trials N] [--arvella PATH] [--keep FOLDER]

#include "bench/BenchTarget.h"
#include "platform/present/FrameLogReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using arvella::platform::FrameLogEntry;
using arvella::platform::FrameLogReader;

constexpr const char* Name = "bench_video_onset";
constexpr int FullTrials = 30;
constexpr int QuickTrials = 8;
constexpr int RunTimeoutMs = 180'000;

[[noreturn]] void cannotMeasure(const QString& reason)
{
    std::fprintf(stderr, "%s: %s\n", Name, qPrintable(reason));
    std::exit(2);
}

struct Options
{
    bool quick = false;
    bool sim = false;
    int trials = FullTrials;
    QString arvella = QStringLiteral(ARVELLA_PROGRAM);
    QString keep;
};

Options parseOptions(int argc, char** argv)
{
    Options options;
    options.quick = arvella::bench::quickRun(argc, argv);
    if (options.quick)
        options.trials = QuickTrials;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--trials") == 0 && hasValue)
            options.trials = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--arvella") == 0 && hasValue)
            options.arvella = QString::fromLocal8Bit(argv[++i]);
        else if (std::strcmp(argv[i], "--keep") == 0 && hasValue)
            options.keep = QString::fromLocal8Bit(argv[++i]);
        else if (std::strcmp(argv[i], "--sim") == 0)
            options.sim = true;
        else if (std::strcmp(argv[i], "--quick") != 0)
            cannotMeasure(QStringLiteral("unknown option %1\nusage: %2 [--quick] [--sim] [--trials N] [--arvella PATH] "
                                         "[--keep FOLDER]")
                              .arg(QString::fromLocal8Bit(argv[i]), QLatin1String(Name)));
    }
    if (options.trials < 1)
        cannotMeasure(QStringLiteral("--trials needs a number of at least 1"));
    return options;
}

QString scriptText(int trials)
{
    // A mark beside the clip makes the frame that starts it a frame of its own in the log.
    return QStringLiteral("<video clip>\n"
                          "/items = (\"clip.webm\")\n"
                          "</video>\n\n"
                          "<text mark>\n"
                          "/items = (\"+\")\n"
                          "/position = (10%, 10%)\n"
                          "</text>\n\n"
                          "<trial watch>\n"
                          "/stimulusframes = [1 = clip, mark]\n"
                          "/validresponse = (noresponse)\n"
                          "/timeout = 300\n"
                          "</trial>\n\n"
                          "<block watching>\n"
                          "/trials = [1-%1 = watch]\n"
                          "</block>\n")
        .arg(trials);
}

double percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    const size_t index = size_t(std::ceil(share * double(values.size()))) - 1;
    return values[std::min(index, values.size() - 1)];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const Options options = parseOptions(argc, argv);
    if (!options.sim && qEnvironmentVariableIsEmpty("DISPLAY"))
        cannotMeasure(QStringLiteral("no X display (DISPLAY is unset); --sim measures on the simulated platform"));
    if (QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0")).isEmpty())
        cannotMeasure(QStringLiteral("gst-launch-1.0 is not installed (gstreamer1.0-tools)"));

    QTemporaryDir temporary;
    const QString folder = options.keep.isEmpty() ? temporary.path() : options.keep;
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder))
        cannotMeasure(QStringLiteral("the folder %1 cannot be made").arg(folder));
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QDir dir(folder);

    QProcess make;
    make.start(QStringLiteral("gst-launch-1.0"),
               QProcess::splitCommand(QStringLiteral("-q videotestsrc num-buffers=30 ! "
                                                     "video/x-raw,width=320,height=240,framerate=30/1 ! vp8enc ! "
                                                     "webmmux ! filesink location=%1")
                                          .arg(dir.filePath(QStringLiteral("clip.webm")))));
    if (!make.waitForFinished(60'000) || make.exitCode() != 0)
        cannotMeasure(QStringLiteral("gst-launch-1.0 made no clip"));
    const QString script = dir.filePath(QStringLiteral("onset.arx"));
    QFile scriptFile(script);
    if (!scriptFile.open(QIODevice::WriteOnly) || scriptFile.write(scriptText(options.trials).toUtf8()) < 0)
        cannotMeasure(QStringLiteral("the script %1 cannot be written").arg(script));
    scriptFile.close();

    const QString frameLog = dir.filePath(QStringLiteral("frames.log"));
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    variables.insert(QStringLiteral("ARVELLA_PLATFORM"), options.sim ? QStringLiteral("sim") : QStringLiteral("real"));
    variables.insert(QStringLiteral("QT_QPA_PLATFORM"), options.sim ? QStringLiteral("offscreen") : QStringLiteral("xcb"));
    variables.insert(QStringLiteral("ARVELLA_FRAMELOG"), frameLog);
    variables.insert(QStringLiteral("ARVELLA_SIM_MEDIA"), QStringLiteral("clip.webm:320x240:1000"));
    if (!variables.contains(QStringLiteral("ARVELLA_AUDIO_DEVICE")))
        variables.insert(QStringLiteral("ARVELLA_AUDIO_DEVICE"), QStringLiteral("null"));
    variables.insert(QStringLiteral("XDG_DATA_HOME"), folder + QStringLiteral("/data"));
    variables.insert(QStringLiteral("XDG_CONFIG_HOME"), folder + QStringLiteral("/config"));
    variables.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder);
    if (options.sim)
        variables.remove(QStringLiteral("DISPLAY"));
    QProcess run;
    run.setProcessEnvironment(variables);
    run.setWorkingDirectory(folder);
    run.setStandardOutputFile(dir.filePath(QStringLiteral("stdout.txt")));
    run.setStandardErrorFile(dir.filePath(QStringLiteral("stderr.txt")));
    run.start(options.arvella, {script, QStringLiteral("-s"), QStringLiteral("1"), QStringLiteral("-g"),
                                QStringLiteral("1"), QStringLiteral("-m"), QStringLiteral("monkey")});
    if (!run.waitForStarted(30'000))
        cannotMeasure(QStringLiteral("%1 does not start: %2").arg(options.arvella, run.errorString()));
    if (!run.waitForFinished(RunTimeoutMs)) {
        run.kill();
        run.waitForFinished(5'000);
        cannotMeasure(QStringLiteral("the run did not end within %1 s").arg(RunTimeoutMs / 1000));
    }
    if (run.exitStatus() != QProcess::NormalExit || run.exitCode() != 1)
        cannotMeasure(QStringLiteral("the run failed (exit %1); see %2 (--keep keeps it)")
                          .arg(run.exitStatus() == QProcess::NormalExit ? run.exitCode() : -1)
                          .arg(folder));

    FrameLogReader reader(frameLog);
    QList<FrameLogEntry> entries;
    if (!reader.readNew(entries))
        cannotMeasure(QStringLiteral("the frame log %1 cannot be read: %2").arg(frameLog, reader.error()));
    qint64 frequency = 0;
    QMap<quint64, arvella::platform::FrameRecord> frames;
    std::vector<qint64> lates;
    std::vector<double> periods;
    arvella::platform::FrameRecord previous;
    for (const FrameLogEntry& entry : entries) {
        if (entry.kind == FrameLogEntry::Kind::Start) {
            frequency = entry.frequency;
            frames.clear();
            previous = {};
        } else if (entry.kind == FrameLogEntry::Kind::Frame) {
            frames.insert(entry.frame.sequence, entry.frame);
            const qint64 blanks = entry.frame.vblankIndex - previous.vblankIndex;
            if (previous.sequence != 0 && previous.vblankIndex >= 0 && blanks > 0)
                periods.push_back(double(entry.frame.onsetTime - previous.onsetTime) / double(blanks));
            previous = entry.frame;
        } else if (entry.kind == FrameLogEntry::Kind::Picture) {
            const auto started = frames.constFind(entry.picture.frameSequence);
            if (started != frames.cend())
                lates.push_back(entry.picture.stamp - started->onsetTime);
        }
    }
    if (frequency <= 0 || lates.empty())
        cannotMeasure(QStringLiteral("the run logged no first pictures (see %1)").arg(folder));
    if (int(lates.size()) != options.trials)
        std::printf("note: %zu first pictures for %d trials\n", lates.size(), options.trials);
    const double refreshMs = periods.empty() ? 1000.0 / 60.0 : percentile(periods, 0.5) * 1000.0 / double(frequency);

    std::vector<double> ms;
    for (qint64 late : lates)
        ms.push_back(double(late) * 1000.0 / double(frequency));
    const double median = percentile(ms, 0.5);
    const double p95 = percentile(ms, 0.95);
    const double maximum = *std::max_element(ms.begin(), ms.end());
    std::printf("%s platform, %zu pictures, refresh %.3f ms\n", options.sim ? "simulated" : "real", ms.size(), refreshMs);
    std::printf("first picture after its frame's onset: median %.3f ms (%.2f refreshes), 95th percentile %.3f ms "
                "(%.2f), maximum %.3f ms (%.2f)\n",
                median, median / refreshMs, p95, p95 / refreshMs, maximum, maximum / refreshMs);

    arvella::bench::BenchTargets targets;
    if (options.sim) {
        targets.atMost("video_onset_sim_max", maximum, 0.0, "ms");
    } else {
        targets.atMost("video_onset_median", median / refreshMs, 1.0, "refreshes");
        targets.atMost("video_onset_p95", p95 / refreshMs, 1.0, "refreshes");
    }
    return targets.exitCode();
}
