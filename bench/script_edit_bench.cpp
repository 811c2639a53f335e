// Script editing benchmark: a generated script of 10,000 lines in the script editor widget, its
// edits relayed to the script model, the model's codes copied onto the document by the lexer, as
// a script tab edits.
//
//   bench_script_edit_bench [--quick] [--lines N] [--edits N]
// Phases: the model reads the whole text (reparseAll); one-byte inserts and deletes at seeded
// positions inside element bodies (between attributes), each relayed through the widget
// (textModified), re-read by the model and styled by the lexer over the screen after the edit
// (SCI_COLOURISE of the next 60 lines; the screen is styled before the edit as going there shows
// it); a double quote typed into a value near the top, which turns the rest of the script into
// one string. Runs on one core. Targets (Release): reparseAll at most 50 ms, the worst insert and
// delete at most 5 ms each, the quote at most 16 ms; --quick: 1,000 lines and 200 edits with the
// same limits.

#include "bench/BenchTarget.h"
#include "editor/scripteditor/ARScintilla.h"
#include "editor/scripteditor/ScriptModel.h"

#include <QApplication>
#include <QElapsedTimer>

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace {

// Trials with stimuli, texts with items, a block every fifty trials: about 10 lines per element pair.
QByteArray generatedScript(int lines)
{
    QByteArray script = "This script was generated for the editing benchmark.\n\n";
    for (int i = 0; script.count('\n') < lines; ++i) {
        const QByteArray n = QByteArray::number(i);
        script += "<text word" + n + ">\n/items = (\"alpha" + n + "\", \"beta~\"" + n + "\", \"<%values.v%>\")\n"
                  "/position = (50%, 50%)\n</text>\n\n";
        script += "<trial t" + n + ">\n/stimulustimes = [1=word" + n + "]\n/validresponse = (\"a\", \"b\")\n"
                  "/correctresponse = (\"a\")\n/timeout = <% 1000 + " + n + " %>\n</trial>\n\n";
        if (i % 50 == 49)
            script += "<block b" + n + ">\n/trials = [1-50 = noreplace(t1, t2, t3)]\n</block>\n\n";
    }
    return script;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

double percentile99(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() * 99 / 100];
}

long over(const std::vector<double>& values, double limit)
{
    return long(std::count_if(values.begin(), values.end(), [limit](double v) { return v > limit; }));
}

double worst(const std::vector<double>& values)
{
    return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
}

} // namespace

int main(int argc, char** argv)
{
    using arvella::bench::BenchTargets;
    const bool quick = arvella::bench::quickRun(argc, argv);
    const int lines = arvella::bench::intArgument(argc, argv, "--lines", quick ? 1000 : 10000);
    const int editCount = arvella::bench::intArgument(argc, argv, "--edits", quick ? 200 : 1000);

    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu() >= 0 ? sched_getcpu() : 0, &one);
    sched_setaffinity(0, sizeof(one), &one);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    ARScintilla editor;
    ScriptModel model;
    QObject::connect(&editor, &ARScintilla::textModified, &model, &ScriptModel::textModified);
    QObject::connect(&model, &ScriptModel::setStyleList, &editor, &ARScintilla::lexSetStyleList);
    const QByteArray script = generatedScript(lines);
    editor.setText(QString::fromUtf8(script));
    // Opened and scrolled through once: the document is styled to its end.
    editor.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
    std::printf("script: %d lines, %lld bytes, %lld elements\n",
                int(editor.SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT)), static_cast<long long>(script.size()),
                static_cast<long long>(model.elements().size()));

    QElapsedTimer timer;
    std::vector<double> reparse;
    for (int i = 0; i < 5; ++i) {
        timer.start();
        model.reparseAll(script);
        reparse.push_back(timer.nsecsElapsed() / 1e6);
    }

    // Styles what a screen shows after the edit, as a paint would ask the lexer.
    const auto styleScreen = [&editor](int position) {
        const long line = editor.SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, position);
        const long start = editor.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
        const long end = editor.SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, line + 60);
        editor.SendScintilla(QsciScintillaBase::SCI_COLOURISE, start, end);
    };
    // Positions in element bodies (between the attributes), seeded.
    std::vector<int> bodyPositions;
    for (int i = 0; i < model.styleList().size(); ++i) {
        if (model.styleAt(i) == ScriptStyle::Body)
            bodyPositions.push_back(i);
    }
    std::mt19937 random(42);
    std::vector<double> inserts;
    std::vector<double> deletes;
    for (int i = 0; i < editCount && !bodyPositions.empty(); ++i) {
        const int position = bodyPositions[random() % bodyPositions.size()];
        // Going there shows (and styles) its screen first; the edit is timed from then on.
        styleScreen(position);
        timer.start();
        editor.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, static_cast<unsigned long>(position), "x");
        styleScreen(position);
        inserts.push_back(timer.nsecsElapsed() / 1e6);
        timer.start();
        editor.SendScintilla(QsciScintillaBase::SCI_DELETERANGE, static_cast<unsigned long>(position), 1L);
        styleScreen(position);
        deletes.push_back(timer.nsecsElapsed() / 1e6);
    }

    // A quote typed into the first value turns everything after it into one string.
    const int value = int(script.indexOf("/position = (")) + 13;
    timer.start();
    editor.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, static_cast<unsigned long>(value), "\"");
    styleScreen(value);
    const double quote = timer.nsecsElapsed() / 1e6;
    const qsizetype elementsInString = model.elements().size();
    timer.start();
    editor.SendScintilla(QsciScintillaBase::SCI_DELETERANGE, static_cast<unsigned long>(value), 1L);
    styleScreen(value);
    const double unquote = timer.nsecsElapsed() / 1e6;

    std::printf("reparseAll: median %.3f ms, worst %.3f ms\n", median(reparse), worst(reparse));
    // A busy machine preempts now and then: the 99th percentile and the count over 5 ms tell such
    // outliers from slow edits.
    std::printf("one-byte insert: median %.3f ms, 99th percentile %.3f ms, worst %.3f ms, %ld of %zu over 5 ms\n",
                median(inserts), percentile99(inserts), worst(inserts), over(inserts, 5.0), inserts.size());
    std::printf("one-byte delete: median %.3f ms, 99th percentile %.3f ms, worst %.3f ms, %ld of %zu over 5 ms\n",
                median(deletes), percentile99(deletes), worst(deletes), over(deletes, 5.0), deletes.size());
    std::printf("unmatched quote: %.3f ms (%lld elements left), removing it again %.3f ms (%lld elements)\n", quote,
                static_cast<long long>(elementsInString), unquote, static_cast<long long>(model.elements().size()));

    BenchTargets targets;
    targets.atMost("reparse_all", median(reparse), 50.0, "ms");
    targets.atMost("insert_worst", worst(inserts), 5.0, "ms");
    targets.atMost("delete_worst", worst(deletes), 5.0, "ms");
    targets.atMost("unmatched_quote", quote, 16.0, "ms");
    return targets.exitCode();
}
