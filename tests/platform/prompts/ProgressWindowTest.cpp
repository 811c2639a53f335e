/*
 * Checks the progress window and message box prompts in two forms: simulated ones that record what
 * they were asked, and Qt ones whose real widgets are inspected. Each test builds an application,
 * then an owner widget, then registers that widget with setPromptOwner(), so that prompts made
 * afterwards belong to it. The order matters because locals are destroyed in reverse: widgets have
 * to go before the application. A Qt message box blocks its caller, so that test gathers its facts
 * from a timer running inside the box's event loop and compares them afterwards.
 */
#include "platform/prompts/Prompts.h"
#include "platform/prompts/QtProgressWindow.h"
#include "platform/prompts/QtPrompts.h"
#include "platform/prompts/SimPrompts.h"
#include "tests/support/EnvironmentSkip.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QTimer>

#include <memory>

using namespace arvella::platform;

namespace {

// A widget application for one test, gone at its end (other tests of this program start without
// one).
class ScopedApplication
{
public:
    ScopedApplication()
    {
        // The platform plugin is chosen while QApplication is constructed, so the variable has to
        // be set first. A value already in the environment wins.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        m_application = std::make_unique<QApplication>(m_argc, m_argv);
    }

private:
    // QApplication refers to argc and argv for as long as it lives. They are members declared
    // above m_application, so they are destroyed after it.
    int m_argc = 1;
    char m_name[16] = "progress-test";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_application;
};

// The run window stand-in: a frameless window that stays on top.
std::unique_ptr<QWidget> makeOwner()
{
    auto owner =
        std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    owner->setGeometry(0, 0, 320, 240);
    owner->show();
    return owner;
}

// Registers a prompt owner for one scope. The destructor sets null, not the earlier owner, so
// these scopes do not nest: after an inner one ends there is no owner at all.
struct ScopedOwner
{
    explicit ScopedOwner(QWidget* owner) { setPromptOwner(owner); }
    ~ScopedOwner() { setPromptOwner(nullptr); }
};

} // namespace

TEST(SimPrompts, ProgressWindowsAndBoxesAreRecordedWithTheirOwner)
{
    ScopedApplication application;
    SimPrompts prompts;
    std::unique_ptr<QWidget> owner = makeOwner();
    {
        // The inner block limits the owner to the calls within it; the box asked after the block
        // must be recorded without an owner.
        ScopedOwner scoped(owner.get());
        std::unique_ptr<IProgressWindow> window = prompts.createProgressWindow(
            QStringLiteral("Arvella"), QStringLiteral("Storing results. Please wait..."));
        ASSERT_NE(window, nullptr);
        EXPECT_FALSE(prompts.progressWindows().at(0).started) << "nothing shows before start";
        EXPECT_TRUE(window->start());
        prompts.messageBox(QStringLiteral("t"), QStringLiteral("c"), MessageButtons::Ok, MessageIcon::None);
        // Destroying the window is what closes it; its record stays in prompts and must then show
        // closed.
        window.reset();

        // A failed creation gives null and leaves no record: createProgressWindow() is called
        // twice here, yet the list below has one entry.
        prompts.failProgressWindows(true);
        EXPECT_EQ(prompts.createProgressWindow(QStringLiteral("Arvella"), QStringLiteral("x")), nullptr);
        prompts.failProgressWindows(false);
    }
    prompts.messageBox(QStringLiteral("after the run"), QStringLiteral("c"), MessageButtons::Ok,
                       MessageIcon::None);

    const QList<ShownProgressWindow> windows = prompts.progressWindows();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(windows[0].title, QStringLiteral("Arvella"));
    EXPECT_EQ(windows[0].line, QStringLiteral("Storing results. Please wait..."));
    // The widget is no longer registered but still alive, so the recorded pointer can be compared
    // with it.
    EXPECT_EQ(windows[0].owner.data(), owner.get());
    EXPECT_TRUE(windows[0].started);
    EXPECT_TRUE(windows[0].closed);
    const QList<AskedMessageBox> boxes = prompts.askedBoxes();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0].owner.data(), owner.get());
    EXPECT_EQ(boxes[1].owner.data(), nullptr);
}

TEST(QtPrompts, TheProgressWindowShowsItsLineWithoutButtonsOverItsOwner)
{
    ScopedApplication application;
    std::unique_ptr<QWidget> owner = makeOwner();
    ScopedOwner scoped(owner.get());
    // The tags show whether the label takes the line literally: as plain text they stay readable,
    // as rich text they would vanish into bold type.
    const QString line = QStringLiteral("Storing results. <b>Please</b> wait...");
    std::unique_ptr<IProgressWindow> window =
        QtPrompts().createProgressWindow(QStringLiteral("Arvella"), line);
    ASSERT_NE(window, nullptr);
    // A QPointer turns null when its object is destroyed, so the deletion after window.reset() can
    // be seen without touching a dangling pointer. The static_cast checks nothing and relies on
    // QtPrompts having made a QtProgressWindow.
    QPointer<QProgressDialog> dialog = static_cast<QtProgressWindow*>(window.get())->dialog();
    ASSERT_FALSE(dialog.isNull());

    // Its own delayed showing is off: only start() shows it.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(dialog->isVisible());

    ASSERT_TRUE(window->start());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Arvella"));
    EXPECT_EQ(dialog->parentWidget(), owner.get());
    EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(dialog->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(dialog->findChildren<QAbstractButton*>().isEmpty()) << "no cancel or other button";
    const QList<QLabel*> labels = dialog->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->text(), line);
    EXPECT_EQ(labels[0]->textFormat(), Qt::PlainText);
    const QProgressBar* bar = dialog->findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->maximum(), 0) << "a busy bar: no progress and no time estimate";

    window.reset();
    EXPECT_TRUE(dialog.isNull()) << "closing the window destroys the dialog";

    // When the owner goes first, the window is gone with it and closing it later is harmless.
    std::unique_ptr<IProgressWindow> second =
        QtPrompts().createProgressWindow(QStringLiteral("A"), QStringLiteral("B"));
    ASSERT_NE(second, nullptr);
    // Deleting the owner deletes the dialog as its child. start() must then answer false instead
    // of using it, and second.reset() must not delete it again.
    owner.reset();
    EXPECT_FALSE(second->start());
    second.reset();
}

TEST(QtPrompts, ABoxBelongsToTheOwnerAndStaysOnTopWithIt)
{
    ScopedApplication application;
    std::unique_ptr<QWidget> owner = makeOwner();
    ScopedOwner scoped(owner.get());
    QWidget* parent = nullptr;
    bool onTop = false;
    bool seen = false;
    QTimer poll;
    poll.setInterval(10);
    int polls = 0;
    // messageBox() returns only when the box is closed, so the box can only be examined from its
    // own event loop. The lambda writes to locals that are compared after the call.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            // Gives up on the 501st empty poll, about 5 seconds at 10 ms. Rejecting the dialogs
            // lets the blocked call return, with seen still false.
            if (++polls > 500) {
                poll.stop();
                for (QWidget* widget : QApplication::topLevelWidgets()) {
                    if (auto* dialog = qobject_cast<QDialog*>(widget))
                        dialog->reject();
                }
            }
            return;
        }
        poll.stop();
        seen = true;
        // Copied before the click, because the box may be gone by the time messageBox() returns.
        parent = box->parentWidget();
        onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        box->button(QMessageBox::Ok)->click();
    });
    poll.start();
    const int answer = QtPrompts().messageBox(QStringLiteral("An Arvella Experiment is already running"),
                                              QStringLiteral("Arvella Experiment"), MessageButtons::Ok,
                                              MessageIcon::Warning);
    // Without a box, parent and onTop still hold their starting values and say nothing about
    // QtPrompts.
    if (!seen)
        ARVELLA_ENVIRONMENT_SKIP("the offscreen platform showed no modal box to press");
    EXPECT_EQ(answer, MessageAnswer::Ok);
    EXPECT_EQ(parent, owner.get());
    EXPECT_TRUE(onTop);
}
