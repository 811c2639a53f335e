// The data editor on a large data file, offscreen: a generated file of 100,000 trial rows by ten
// columns (1,000,000 cells, values as the engine writes them, CR LF after every row) is opened as
// the shell opens a data document (clearUndo, loadText, setUnmodified, finishLoad), then sorted by
// two columns, filtered and saved. Prints each step's time and the peak resident memory.
//
//   bench_data_editor_bench [--quick] [--rows N]
//
// Targets (100,000 rows; --quick: 10,000 rows, targets scaled by a tenth): text to model ready
// <= 1 s, the resize to contents <= 3 s, sorting by two columns (model reset included) <= 0.5 s,
// switching a filter on <= 0.2 s, saving <= 0.5 s.

#include "bench/BenchTarget.h"
#include "editor/dataeditor/DataController.h"
#include "editor/dataeditor/DataEditorModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>

namespace {

// A data file as a run of an experiment writes it: a header row, then one row per trial.
QString generatedFile(int rows)
{
    QRandomGenerator random(44);
    static const char* const conditions[] = {"congruent", "incongruent", "neutral", "catch"};
    static const char* const responses[] = {"left", "right", "none"};
    QString text = QStringLiteral("Subject\tGroup\tSession\tBlock\tTrial\tCondition\tStimulus\tResponse\tRT\tCorrect\r\n");
    text.reserve(qsizetype(rows) * 60);
    for (int row = 0; row < rows; ++row) {
        const int subject = row / 5000 + 1;
        text += QStringLiteral("s%1\tg%2\t%3\t%4\t%5\t%6\tpic%7.png\t%8\t%9\t%10\r\n")
                    .arg(subject, 2, 10, QLatin1Char('0'))
                    .arg(subject % 2 + 1)
                    .arg(row / 2500 % 2 + 1)
                    .arg(row / 500 % 5 + 1)
                    .arg(row % 500 + 1)
                    .arg(QLatin1String(conditions[random.bounded(4)]))
                    .arg(random.bounded(50) + 1)
                    .arg(QLatin1String(responses[random.bounded(3)]))
                    .arg(random.bounded(200, 1500))
                    .arg(random.bounded(2));
    }
    return text;
}

double peakResidentMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

} // namespace

int main(int argc, char** argv)
{
    bool quick = false;
    int rows = 100000;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) {
            quick = true;
            rows = 10000;
        } else if (std::strcmp(argv[i], "--rows") == 0 && i + 1 < argc) {
            rows = std::atoi(argv[++i]);
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The timing lines of filtering and sorting go to the debug output; they would time the terminal.
    QApplication application(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    const double scale = double(rows) / 100000.0;
    const QString text = generatedFile(rows);
    std::printf("file: %d rows x 10 columns, %lld characters, peak %.0f MB before opening\n", rows,
                static_cast<long long>(text.size()), peakResidentMegabytes());

    DataController controller;
    DataEditorModel* const model = controller.model();
    QElapsedTimer timer;

    controller.clearUndo();
    timer.start();
    controller.loadText(text);
    controller.setUnmodified();
    const double load = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    controller.finishLoad();
    const double resize = double(timer.nsecsElapsed()) / 1e6;

    timer.restart();
    model->setSortColumns({{5, Qt::AscendingOrder}, {8, Qt::DescendingOrder}});
    controller.apply(DocumentController::Command(0), true);
    const double sort = double(timer.nsecsElapsed()) / 1e6;

    model->setFilterForColumn(7, {CellAtom(QStringLiteral("none"))});
    timer.restart();
    controller.apply(DocumentController::Command(1), true);
    const double filter = double(timer.nsecsElapsed()) / 1e6;
    const int shown = model->rowCount();

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("bench.ardat"));
    timer.restart();
    const QByteArray bytes = controller.contentText(false).toUtf8();
    QFile file(path);
    const bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    file.close();
    const double save = double(timer.nsecsElapsed()) / 1e6;
    if (!written || bytes != text.toUtf8()) {
        std::fprintf(stderr, "the saved file is not the opened one (%s)\n", written ? "other bytes" : "not written");
        return 2;
    }

    std::printf("load %.1f ms, resize to contents %.1f ms, sort %.1f ms, filter %.1f ms (%d rows shown), save %.1f ms\n",
                load, resize, sort, filter, shown, save);
    std::printf("atoms in the pool: %lld, peak resident memory %.0f MB\n",
                static_cast<long long>(CellAtom::poolSize()), peakResidentMegabytes());

    arvella::bench::BenchTargets targets;
    targets.atMost("data_editor_load", load, 1000.0 * scale, "ms");
    targets.atMost("data_editor_resize", resize, 3000.0 * scale, "ms");
    targets.atMost("data_editor_sort", sort, 500.0 * scale, "ms");
    targets.atMost("data_editor_filter", filter, 200.0 * scale, "ms");
    targets.atMost("data_editor_save", save, 500.0 * scale, "ms");
    (void)quick;
    return targets.exitCode();
}
