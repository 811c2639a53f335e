// What a person sees of the script editor: a fixture script with line numbers, on Xvfb with the
// openbox window manager, captured from the screen and compared with a golden picture (the caret
// hidden). ARVELLA_UPDATE_GOLDEN=1 writes the capture as the new golden picture (look at it first).

#include "editor/app/ARConfig.h"
#include "editor/scripteditor/ARScintilla.h"
#include "editor/scripteditor/ScriptModel.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/EnvironmentSkip.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QTest>

namespace {

// Takes a picture of the editor in a child process and compares it with a stored one. The parent
// test starts a private desktop, puts the output path into the environment variable named here and
// runs the disabled test as a child on that desktop. The child builds the editor, grabs it from
// the screen, saves the file and reports "shot taken"; the parent then loads the file and compares
// it.
constexpr const char* ShotVariable = "ARVELLA_SCRIPT_EDITOR_SHOT";

// Has a comment, an escaped quote, an expression inside a string and one outside. Its text is part
// of the picture, so changing it calls for a new golden picture.
const char Fixture[] = R"(This comment stands outside any element.
<defaults>
/screencolor = white
</defaults>

<text greeting>
/items = ("Hello", "~"quoted~"", "<%values.name%>")
/txcolor = blue
</text>

<trial first>
/stimulustimes = [1 = greeting]
/validresponse = (" ")
/timeout = <% 1000 + values.extra %>
</trial>

<block main>
/trials = [1-4 = first]
</block>
)";

TEST(ScriptEditorScreen, DISABLED_ShowsTheFixtureScript)
{
    // Keeps a run that includes disabled tests from executing this body without the desktop and
    // path the parent provides.
    if (!arvella::testsupport::isChildRun())
        GTEST_SKIP() << "runs as the child of TheFixtureScriptLooksAsTheGoldenPicture";
    ASSERT_NE(arvella::testsupport::widgetApplication(), nullptr);
    // A fixed font keeps glyphs and line heights independent of the desktop's default.
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    ASSERT_TRUE(ARConfig::instance().setEnableLineNumbers(true));
    ARScintilla editor;
    ScriptModel model;
    // Connected before setText, so the first text already reaches the model and its style codes
    // come back to the lexer.
    QObject::connect(&editor, &ARScintilla::textModified, &model, &ScriptModel::textModified);
    QObject::connect(&model, &ScriptModel::setStyleList, &editor, &ARScintilla::lexSetStyleList);
    // A blinking caret would make captures differ by chance. The UL suffix keeps the literal zero
    // from also matching the overloads that take a pointer.
    editor.SendScintilla(QsciScintillaBase::SCI_SETCARETWIDTH, 0UL);
    editor.setText(QString::fromUtf8(Fixture));
    editor.resize(620, 400);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    // A set-up wait for the X server to show what was painted, not a measurement.
    QTest::qWait(300);
    editor.repaint();
    QTest::qWait(300);
    const QImage shot = editor.screen()->grabWindow(editor.winId()).toImage();
    ASSERT_TRUE(shot.save(qEnvironmentVariable(ShotVariable)));
    arvella::testsupport::reportFromChild(QStringLiteral("shot taken"));
}

TEST(ScriptEditorScreen, TheFixtureScriptLooksAsTheGoldenPicture)
{
    if (!arvella::testsupport::DesktopSession::isInstalled())
        ARVELLA_ENVIRONMENT_SKIP("Xvfb or openbox is not installed");
    arvella::testsupport::DesktopSession desktop(QSize(800, 600));
    if (!desktop.isRunning())
        ARVELLA_ENVIRONMENT_SKIP("Xvfb with openbox did not start");
    QString folder = qEnvironmentVariable("ARVELLA_TEST_SCREENSHOTS");
    // The comma expression creates the requested folder and then yields its name; without the
    // variable the desktop's own folder is used.
    folder = folder.isEmpty() ? desktop.folder() : (QDir().mkpath(folder), folder);
    const QString path = QDir(folder).filePath(QStringLiteral("ScriptEditor.png"));
    const auto child = arvella::testsupport::runTestOnDesktop(
        desktop, QStringLiteral("ScriptEditorScreen.DISABLED_ShowsTheFixtureScript"), {{ShotVariable, QFile::encodeName(path)}});
    ASSERT_TRUE(child.started);
    EXPECT_EQ(child.exitCode, 0);
    // A skipped or unmatched test also exits with 0, so only this report proves that the child got
    // as far as saving the picture.
    ASSERT_TRUE(child.report.contains(QStringLiteral("shot taken"))) << qPrintable(child.report);

    const QImage shot(path);
    const QString goldenPath = QStringLiteral(ARVELLA_SOURCE_DIR "/tests/editor/scripteditor/golden/ScriptEditor.png");
    const QImage golden = arvella::testsupport::goldenPicture(shot, goldenPath);
    ASSERT_FALSE(golden.isNull()) << "no golden picture at " << qPrintable(goldenPath);
    // Checked first because the comparison below covers the whole rectangle of the shot.
    ASSERT_EQ(shot.size(), golden.size());
    EXPECT_EQ(arvella::testsupport::compareWithGolden(shot, golden, {shot.rect()}, 24, 60), QString());
}

} // namespace
