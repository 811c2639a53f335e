/*
 * Tests the simulated prompts, which answer from queues instead of showing anything, and the way
 * tests replace the prompts of the whole process. Message boxes, save questions and file lists are
 * queued and recorded separately. A call takes the oldest entry of its queue and records the
 * question; with an empty queue a box answers with its first button, while file questions come
 * back cancelled. Chosen paths are resolved against the folder of the question and cleaned before
 * they are returned and recorded.
 */
#include "platform/prompts/SimPrompts.h"
#include "platform/core/Platform.h"
#include "platform/prompts/Prompts.h"

#include <gtest/gtest.h>

using namespace arvella::platform;

TEST(SimPrompts, EmptyQueueAnswersTheFirstButton)
{
    struct Case
    {
        MessageButtons buttons;
        int expected;
    };
    const Case cases[] = {
        {MessageButtons::Ok, MessageAnswer::Ok},
        {MessageButtons::OkCancel, MessageAnswer::Ok},
        {MessageButtons::RetryCancel, MessageAnswer::Retry},
        {MessageButtons::YesNo, MessageAnswer::Yes},
        {MessageButtons::YesNoCancel, MessageAnswer::Yes},
        {MessageButtons::AbortIgnore, MessageAnswer::Abort},
        // A style the engine never passes still gets an answer a box could give.
        {MessageButtons(9), MessageAnswer::Ok},
    };
    // One object serves all the rows: nothing is queued, so an earlier row cannot change the
    // answer of a later one.
    SimPrompts prompts;
    for (const Case& c : cases) {
        EXPECT_EQ(prompts.messageBox(QStringLiteral("t"), QStringLiteral("c"), c.buttons, MessageIcon::None),
                  c.expected)
            << "buttons " << int(c.buttons);
    }
}

TEST(SimPrompts, QueuedAnswersAreTakenInOrderAndEveryBoxIsRecorded)
{
    SimPrompts prompts;
    prompts.queueAnswer(MessageAnswer::No);
    prompts.queueAnswer(MessageAnswer::None); // a box that failed to show
    prompts.queueAnswer(MessageAnswer::Cancel);
    // Counts the answers not yet taken. The first three of the four boxes below bring it down to
    // 0.
    EXPECT_EQ(prompts.queuedAnswerCount(), 3);

    struct Ask
    {
        QString text;
        QString caption;
        MessageButtons buttons;
        MessageIcon icon;
        int expected;
    };
    // Rows and queued answers are matched by position: the first three rows take No, None and
    // Cancel, and the fourth finds the queue empty and gets Retry, the first button of its style.
    // Moving a row means moving its queueAnswer() call too.
    const Ask asks[] = {
        {QStringLiteral("Save changes?"), QStringLiteral("Arvella"), MessageButtons::YesNoCancel,
         MessageIcon::Information, MessageAnswer::No},
        {QStringLiteral("An Arvella Experiment is already running"), QStringLiteral("Arvella Experiment"),
         MessageButtons::Ok, MessageIcon::Warning, MessageAnswer::None},
        // Queued answers are given as they are, even one the box has no button for.
        {QStringLiteral("Retry the upload?"), QString(), MessageButtons::YesNo, MessageIcon::Error,
         MessageAnswer::Cancel},
        // The queue is used up: the default answer again.
        {QString(), QStringLiteral("<b>caption</b>"), MessageButtons::RetryCancel, MessageIcon(7),
         MessageAnswer::Retry},
    };
    for (const Ask& ask : asks)
        EXPECT_EQ(prompts.messageBox(ask.text, ask.caption, ask.buttons, ask.icon), ask.expected)
            << ask.text.toStdString();
    EXPECT_EQ(prompts.queuedAnswerCount(), 0);

    const QList<AskedMessageBox> asked = prompts.askedBoxes();
    // The loop uses positions in asked to index asks, so the sizes have to agree before it starts.
    ASSERT_EQ(asked.size(), qsizetype(std::size(asks)));
    for (qsizetype i = 0; i < asked.size(); ++i) {
        EXPECT_EQ(asked[i].text, asks[i].text) << i;
        EXPECT_EQ(asked[i].caption, asks[i].caption) << i;
        EXPECT_EQ(asked[i].buttons, asks[i].buttons) << i;
        // The last row asks with MessageIcon(7), which has to be recorded unchanged and not mapped
        // to a known icon.
        EXPECT_EQ(asked[i].icon, asks[i].icon) << i;
    }
}

TEST(Prompts, ProcessPromptsFollowTheBackendAndTestsCanReplaceThem)
{
    // Kept to compare at the end: once the replacement is withdrawn, prompts() has to return this
    // same object again.
    IPrompts& own = prompts();
    // Asked only under the simulated backend, since another one could open a real box here and
    // wait for a person.
    if (selectedBackend() == Backend::Sim) {
        auto* simulated = dynamic_cast<SimPrompts*>(&own);
        ASSERT_NE(simulated, nullptr);
        // Under the simulated platform an engine box never waits for anyone.
        EXPECT_EQ(prompts().messageBox(QStringLiteral("An Arvella Experiment is already running"),
                                       QStringLiteral("Arvella Experiment"), MessageButtons::Ok,
                                       MessageIcon::Warning),
                  MessageAnswer::Ok);
        // The count covers the whole life of the process-wide object, so it is 1 only if nothing
        // asked that object for a box before this test.
        EXPECT_EQ(simulated->askedBoxes().size(), 1);
    }

    SimPrompts replacement;
    replacement.queueAnswer(MessageAnswer::No);
    // The prompts are used in place, not copied. As replacement is a local, it has to be withdrawn
    // before the test ends, or prompts() would refer to a destroyed object.
    setPromptsForTesting(&replacement);
    EXPECT_EQ(&prompts(), &replacement);
    EXPECT_EQ(prompts().messageBox(QStringLiteral("q"), QStringLiteral("c"), MessageButtons::YesNo,
                                   MessageIcon::None),
              MessageAnswer::No);
    // Null does not leave the process without prompts; it brings back its own.
    setPromptsForTesting(nullptr);
    EXPECT_EQ(&prompts(), &own);
}

TEST(SimPrompts, SaveQuestionsTakeQueuedAnswersAndAreCancelledWithoutOne)
{
    SimPrompts prompts;
    SaveFileQuestion question;
    question.title = QStringLiteral("Save Data File");
    question.folder = QStringLiteral("/home/participant/Desktop");
    question.fileName = QStringLiteral("stroop.ardat");
    question.filterDescription = QStringLiteral("Data File (*.ardat, *.dat)");
    question.filterPatterns = {QStringLiteral("*.ardat"), QStringLiteral("*.dat")};
    question.defaultSuffix = QStringLiteral("ardat");

    // A typed name is taken in the dialog's folder; a path stays as it is, cleaned.
    prompts.queueSaveFileAnswer({SaveFileAnswer::Outcome::Chosen, QStringLiteral("backup/mine.ardat"), 0});
    // An absolute path ignores the folder of the question. Cleaning turns "//" into "/" and drops
    // "x/..", which leaves /tmp/y.ardat.
    prompts.queueSaveFileAnswer({SaveFileAnswer::Outcome::Chosen, QStringLiteral("/tmp//x/../y.ardat"), 0});
    // A failure is queued whole and has to come back with its error code unchanged and without a
    // path.
    prompts.queueSaveFileAnswer({SaveFileAnswer::Outcome::Failed, QString(), SaveFileAnswer::DialogFailure});
    EXPECT_EQ(prompts.queuedSaveFileAnswerCount(), 3);

    struct Expected
    {
        SaveFileAnswer::Outcome outcome;
        QString path;
        quint32 errorCode;
    };
    // The first path is relative, so it is joined to the folder of the question and keeps its
    // backup part. There are four rows for three queued answers, so the last one meets an empty
    // queue.
    const Expected expected[] = {
        {SaveFileAnswer::Outcome::Chosen, QStringLiteral("/home/participant/Desktop/backup/mine.ardat"), 0},
        {SaveFileAnswer::Outcome::Chosen, QStringLiteral("/tmp/y.ardat"), 0},
        {SaveFileAnswer::Outcome::Failed, QString(), SaveFileAnswer::DialogFailure},
        // Nothing queued: closed without choosing, as nobody would go on by themselves.
        {SaveFileAnswer::Outcome::Cancelled, QString(), 0},
    };
    for (const Expected& e : expected) {
        const SaveFileAnswer answer = prompts.askSaveFileName(question);
        EXPECT_EQ(answer.outcome, e.outcome);
        EXPECT_EQ(answer.path, e.path);
        EXPECT_EQ(answer.errorCode, e.errorCode);
    }

    const QList<AskedSaveFile> asked = prompts.askedSaveFiles();
    ASSERT_EQ(asked.size(), 4);
    EXPECT_EQ(asked.at(0).question.title, question.title);
    EXPECT_EQ(asked.at(0).question.filterPatterns, question.filterPatterns);
    EXPECT_EQ(asked.at(0).question.defaultSuffix, QStringLiteral("ardat"));
    // The record holds the answer as it was returned, with the cleaned path, and not the text that
    // was queued. A call that found the queue empty is recorded as well.
    EXPECT_EQ(asked.at(1).answer.path, QStringLiteral("/tmp/y.ardat"));
    EXPECT_EQ(asked.at(3).answer.outcome, SaveFileAnswer::Outcome::Cancelled);
}

TEST(SimPrompts, FileQuestionsTakeQueuedPathsInTheStartFolderAndAreCancelledWithoutOne)
{
    SimPrompts prompts;
    FileDialogQuestion question;
    question.caption = QStringLiteral("Select data files to merge");
    question.start = QStringLiteral("/home/participant/results/experiment.arx"); // a file: its folder
    question.filters = QStringLiteral("Data (*.ardat);;All Files (*)");
    question.readOnly = true;

    prompts.queueFileDialogAnswer({QStringLiteral("a.ardat"), QStringLiteral("/tmp//b.ardat")});
    // A save question gives one path, so the second entry of this list is dropped. In the first,
    // "sub/.." cancels out and leaves saved.arx in the start folder.
    prompts.queueFileDialogAnswer({QStringLiteral("sub/../saved.arx"), QStringLiteral("ignored.arx")});
    // An empty list is an answer of its own: it takes its turn in the queue and means cancelled.
    prompts.queueFileDialogAnswer({});
    EXPECT_EQ(prompts.queuedFileDialogAnswerCount(), 3);

    // Open and save questions draw on the same queue, so these calls have to follow the order in
    // which the answers were queued. The relative a.ardat is placed in the folder of the start
    // file, while the absolute path is only cleaned.
    EXPECT_EQ(prompts.askOpenFileNames(question),
              (QStringList{QStringLiteral("/home/participant/results/a.ardat"), QStringLiteral("/tmp/b.ardat")}));
    EXPECT_EQ(prompts.askSaveFileNameFromList(question), QStringLiteral("/home/participant/results/saved.arx"));
    EXPECT_TRUE(prompts.askSaveFileNameFromList(question).isEmpty()); // cancelled by its answer
    EXPECT_TRUE(prompts.askOpenFileNames(question).isEmpty());        // nothing queued

    const QList<AskedFileDialog> asked = prompts.askedFileDialogs();
    ASSERT_EQ(asked.size(), 4);
    // The kinds in the order of the calls above; cancelled questions are recorded too.
    const AskedFileDialog::Kind kinds[] = {AskedFileDialog::Kind::Open, AskedFileDialog::Kind::Save,
                                           AskedFileDialog::Kind::Save, AskedFileDialog::Kind::Open};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(asked[i].kind, kinds[i]) << i;
        EXPECT_EQ(asked[i].question.caption, question.caption);
        EXPECT_EQ(asked[i].question.filters, question.filters);
        EXPECT_TRUE(asked[i].question.readOnly);
    }
    // A save answer is recorded as a list with its one resolved path, so the dropped second name
    // does not show up here.
    EXPECT_EQ(asked[1].answer, QStringList{QStringLiteral("/home/participant/results/saved.arx")});
    EXPECT_TRUE(asked[3].answer.isEmpty());
}
