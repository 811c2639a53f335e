/*
 * Checks how HelpController turns its calls into requests to a help viewer. Except where the
 * default binder is tested, a binder function is passed in that counts its calls and returns
 * either a recording viewer or none. The viewer is bound at the first request rather than in the
 * constructor, and the outcome is kept, even a failed one. Requests and bind count land in
 * file-wide variables, which SetUp clears before each test.
 */
#include "editor/tools/HelpController.h"

#include "tests/support/TestApplication.h"

#include <QDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <vector>

namespace {

struct ViewerCall
{
    QWidget* owner;
    HelpController::Command command;
    QString target;

    bool operator==(const ViewerCall& other) const
    {
        return owner == other.owner && command == other.command && target == other.target;
    }
};

// Kept outside the viewer, which is handed over in a unique_ptr, so that a test can read the calls
// without reaching into the controller.
std::vector<ViewerCall> g_calls;
int g_binds = 0;

class FakeViewer : public HelpController::IViewer
{
public:
    void show(QWidget* owner, HelpController::Command command, const QString& target) override
    {
        g_calls.push_back({owner, command, target});
    }
};

std::unique_ptr<HelpController::IViewer> bindFake(const QString&)
{
    ++g_binds;
    return std::make_unique<FakeViewer>();
}

std::unique_ptr<HelpController::IViewer> bindNothing(const QString&)
{
    // Counted although nothing is returned, so that a test can tell one attempt from several.
    ++g_binds;
    return nullptr;
}

class HelpControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(arvella::testsupport::widgetApplication(), nullptr);
        g_calls.clear();
        g_binds = 0;
    }

    const QString helpFile = QStringLiteral("/opt/arvella/Arvella.qhc");
};

TEST_F(HelpControllerTest, EachSlotHandsOwnerCommandAndTargetToTheViewer)
{
    QMainWindow mainWindow;
    // Created with new and not deleted here: the main window is its parent and deletes it.
    auto* controller = new HelpController(helpFile, &mainWindow, &bindFake);
    EXPECT_EQ(controller->parent(), &mainWindow);

    // Declared after its parent, so it is destroyed first and leaves the parent's list of
    // children; the other way round the window would delete an object on the stack.
    QDialog dialog(&mainWindow);
    // A widget deep inside the dialog: help belongs to the dialog's window, not the main window.
    auto* button = new QPushButton(&dialog);

    controller->showTopic(QStringLiteral("elements/trial.htm"), button);
    controller->showTopic();
    controller->showTopic(QStringLiteral("language/elements/trial.htm"));
    controller->showToc();
    controller->showToc(&dialog);
    controller->showIndex(&dialog);
    controller->showIndex();
    controller->showSearch();
    controller->showSearch(button);

    // A topic is addressed as the help file, then ::/html/ and the page; no topic gives main.htm.
    // A call without a widget falls back to the controller's parent window as owner.
    const std::vector<ViewerCall> expected = {
        {&dialog, HelpController::DisplayTopic, helpFile + "::/html/elements/trial.htm"},
        {&mainWindow, HelpController::DisplayTopic, helpFile + "::/html/main.htm"},
        {&mainWindow, HelpController::DisplayTopic, helpFile + "::/html/language/elements/trial.htm"},
        {&mainWindow, HelpController::DisplayToc, helpFile},
        {&dialog, HelpController::DisplayToc, helpFile},
        {&dialog, HelpController::DisplayIndex, helpFile},
        {&mainWindow, HelpController::DisplayIndex, helpFile},
        {&mainWindow, HelpController::DisplaySearch, helpFile},
        {&dialog, HelpController::DisplaySearch, helpFile},
    };
    ASSERT_EQ(g_calls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(g_calls[i] == expected[i]) << "call " << i << ": " << g_calls[i].target.toStdString();
    }
    // Bound once, at the first call.
    EXPECT_EQ(g_binds, 1);
}

TEST_F(HelpControllerTest, WithoutAnyWidgetTheHelpHasNoOwner)
{
    HelpController controller(helpFile, nullptr, &bindFake);
    EXPECT_EQ(g_binds, 0);
    controller.showIndex();
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].owner, nullptr);

}

TEST_F(HelpControllerTest, AViewerThatCannotBeBoundMakesEveryCallDoNothing)
{
    QMainWindow mainWindow;
    HelpController controller(helpFile, &mainWindow, &bindNothing);
    controller.showTopic();
    controller.showToc();
    controller.showSearch(&mainWindow);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(g_binds, 1) << "binding is tried once";
}

TEST_F(HelpControllerTest, TheDefaultHelpFileIsTheCollectionBesideTheProgram)
{
    EXPECT_TRUE(HelpController::defaultHelpFilePath().endsWith(QStringLiteral("/Arvella.qhc")));
    // A missing collection binds no viewer (and is not created by trying).
    QMainWindow mainWindow;
    const QString missing = QStringLiteral("/nonexistent-folder/Arvella.qhc");
    // The third argument is left out, so the controller's default binder runs here instead of a
    // fake.
    HelpController controller(missing, &mainWindow);
    controller.showTopic();
    EXPECT_FALSE(QFileInfo::exists(missing));
}

} // namespace

