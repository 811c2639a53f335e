// A data file written by a simulated run is opened in the data editor, sorted, edited and saved;
// a second run appends its rows to the saved file as to its own.

#include "editor/dataeditor/DataController.h"
#include "editor/dataeditor/DataEditorModel.h"
#include "editor/documents/DocumentOpening.h"
#include "tests/editor/dataeditor/DataEditorTestSupport.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUndoStack>

#include <memory>

using namespace dataeditortest;

namespace {

// Five trials of the smallest example, answered by the simulated participant.
void writeScript(const QString& path)
{
    // The replacement matches this exact text to turn one trial into five. If the example's line
    // were written differently, nothing would be replaced and the row counts asserted in the test
    // would not hold.
    QString text = arvella::testsupport::readTextFile(QStringLiteral(ARVELLA_SOURCE_DIR "/examples/hello.arx"));
    text.replace(QStringLiteral("/trials = [1 = hello]"), QStringLiteral("/trials = [1-5 = hello]"));
    QFile file(path);
    // A failed ASSERT returns from this helper only, not from the test that calls it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
}

QByteArray readBytes(const QString& path)
{
    // Opened without QIODevice::Text, so the CR LF line ends come through unchanged for the byte
    // comparisons. A file that cannot be opened reads as empty.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int columnOf(const DataEditorModel& model, const QString& label)
{
    // The comparison is exact and case-sensitive. The first matching column wins, and -1 lets the
    // caller stop before using the result as an index.
    for (int c = 0; c < model.columnCount(); ++c) {
        if (model.headerData(c, Qt::Horizontal).toString() == label)
            return c;
    }
    return -1;
}

TEST(DataEditorEndToEndTest, AFileEditedAndSavedWhileSortedTakesTheNextRunsRowsWithoutARename)
{
    arvella::testsupport::widgetApplication();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString script = folder.filePath(QStringLiteral("hello.arx"));
    const QString dataFile = folder.filePath(QStringLiteral("hello.ardat"));
    writeScript(script);
    const QStringList arguments{script, QStringLiteral("-s"), QStringLiteral("1"), QStringLiteral("-g"),
                                QStringLiteral("1"), QStringLiteral("-m"), QStringLiteral("monkey")};

    const arvella::testsupport::ProgramRun first = arvella::testsupport::runProgram(arguments, folder.path());
    ASSERT_TRUE(first.finished);
    ASSERT_EQ(first.exitCode, 1) << first.console.toStdString();
    const QByteArray written = readBytes(dataFile);
    // The file has to end in a complete line end so that rows appended later start on a line of
    // their own.
    ASSERT_TRUE(written.endsWith("\r\n"));

    // Opened as the shell opens a data document, sorted, one cell of the last stored row edited,
    // saved.
    QString saved;
    {
        // The unique_ptr owns the controller and the block ends before the second run, so the
        // controller is gone by the time the program writes to the file again.
        const std::unique_ptr<DocumentController> opened(openDocument(dataFile, nullptr));
        auto* const controller = dynamic_cast<DataController*>(opened.get());
        ASSERT_NE(controller, nullptr);
        DataEditorModel& model = *controller->model();
        ASSERT_TRUE(model.table().hasHeader);
        // Six rows are the header in row 0 and the five trials.
        ASSERT_EQ(model.rowCount(), 6);
        EXPECT_FALSE(controller->isModified());
        // An unchanged table saves back byte for byte.
        EXPECT_EQ(controller->contentText(false).toUtf8(), written);
        const int latency = columnOf(model, QStringLiteral("latency"));
        const int trial = columnOf(model, QStringLiteral("trialnum"));
        ASSERT_GE(latency, 0);
        ASSERT_GE(trial, 0);
        ASSERT_TRUE(controller->apply(DocumentController::ShowSorting, true));
        model.setSortColumns({{trial, Qt::DescendingOrder}});
        // Trials descend while the header stays in row 0, so shown row 1 holds trial 5, which is
        // stored row 5. The edit below goes in through row 1 but has to come out in the last row
        // of the file.
        ASSERT_EQ(model.headerData(1, Qt::Vertical).toString(), QStringLiteral("5"));
        EXPECT_TRUE(model.setData(model.index(1, latency), QStringLiteral("4321")));
        EXPECT_TRUE(controller->isModified());
        ASSERT_TRUE(controller->save());
        EXPECT_FALSE(controller->isModified());
        saved = QString::fromUtf8(readBytes(dataFile));
        EXPECT_EQ(saved, controller->contentText(false));
    }

    const arvella::testsupport::ProgramRun second = arvella::testsupport::runProgram(arguments, folder.path());
    ASSERT_TRUE(second.finished);
    EXPECT_EQ(second.exitCode, 1) << second.console.toStdString();
    for (const QString& run : {second.console, second.log}) {
        EXPECT_FALSE(run.contains(QStringLiteral("Renamed invalid data file"))) << run.toStdString();
        EXPECT_FALSE(run.contains(QStringLiteral("Closed invalid DataFile"))) << run.toStdString();
    }
    EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("*altered*")}, QDir::Files), QStringList());

    // Reopened: the edit, then the second run's rows.
    const QByteArray appended = readBytes(dataFile);
    // The second run may only add after the saved bytes; a rewritten line or a changed line end
    // would break the prefix.
    EXPECT_TRUE(appended.startsWith(saved.toUtf8()));
    const std::unique_ptr<DocumentController> reopened(openDocument(dataFile, nullptr));
    auto* const controller = dynamic_cast<DataController*>(reopened.get());
    ASSERT_NE(controller, nullptr);
    const DataEditorModel& model = *controller->model();
    // One header, five trials of the first run and five of the second make 11, so the second run
    // must not write its header again.
    ASSERT_EQ(model.rowCount(), 11);
    const int latency = columnOf(model, QStringLiteral("latency"));
    // Row 5 is the last trial of the first run and row 10 the last of the second, so the edit must
    // stay in the former and not turn up in the latter.
    EXPECT_EQ(model.cellAt(5, latency).text(), QStringLiteral("4321"));
    EXPECT_NE(model.cellAt(10, latency).text(), QStringLiteral("4321"));
}

} // namespace
