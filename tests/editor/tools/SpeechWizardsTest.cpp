/*
 * Calls the two speech wizards on the simulated recogniser and checks their answers and what they
 * leave behind. One table drives both through a shared function signature, with and without a main
 * window, and after each call the cursor, the current Manager, the Logger and the run windows must
 * be as before. The last case leaves a window open, which is examined after the loop.
 */
#include "editor/tools/SpeechWizards.h"

#include "engine/host/Logger.h"
#include "engine/native/host/Manager.h"
#include "engine/native/window/RunWindow.h"
#include "platform/speech/SimRecognizer.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>

using namespace arvella;

namespace {

// Hidden windows count too, since topLevelWidgets() also lists widgets that are not shown.
bool anyRunWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<RunWindow*>(widget) != nullptr || dynamic_cast<RunWindow*>(widget) != nullptr)
            return true;
    }
    return false;
}

TEST(SpeechWizardsTest, EachWizardBorrowsATemporaryEngineAndAnswersWhatTheTrainingDid)
{
    ASSERT_NE(testsupport::widgetApplication(), nullptr);
    platform::simSpeechScript().clear();
    const Logger* logger = Logger::instance();
    QMainWindow mainWindow;
    // Taken after mainWindow is made, so that only windows opened by the wizards count as new
    // later.
    const QList<QWidget*> windowsBefore = QApplication::topLevelWidgets();

    struct Case
    {
        const char* wizard;
        bool (*run)(QWidget*);
        QWidget* mainWindow;
        bool expected;
    };
    const Case cases[] = {
        {"speech training without a main window", &SpeechWizards::runSpeechTrainingWizard, nullptr, false},
        {"microphone without a main window", &SpeechWizards::runMicrophoneWizard, nullptr, false},
        // The recogniser trains no voice.
        {"speech training", &SpeechWizards::runSpeechTrainingWizard, &mainWindow, false},
        // The microphone check opens for the main window.
        {"microphone", &SpeechWizards::runMicrophoneWizard, &mainWindow, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wizard);
        EXPECT_EQ(c.run(c.mainWindow), c.expected);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(Manager::current(), nullptr);
        // The same Logger object must be back, not merely some logger.
        EXPECT_EQ(Logger::instance(), logger);
        EXPECT_FALSE(anyRunWindow());
    }
    // The microphone check is a window of the main window, closed with it.
    QList<QWidget*> opened;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!windowsBefore.contains(widget) && widget->isVisible())
            opened << widget;
    }
    // Exactly one window also shows that the three calls answering false left none visible.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0]->parentWidget(), &mainWindow);
    opened[0]->close();

    // A recogniser that does not load: false.
    platform::simSpeechScript().setLoadFailure(QStringLiteral("no model"));
    // The waiting cursor must be gone on the failure path as well.
    EXPECT_FALSE(SpeechWizards::runMicrophoneWizard(&mainWindow));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The script is shared by the whole process, so the load failure must not reach later tests.
    platform::simSpeechScript().clear();
}

} // namespace
