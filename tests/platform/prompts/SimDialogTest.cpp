/*
 * Tests how SimPrompts answers a QDialog without showing it: execDialog() looks up fields by
 * object name, fills them from a queued DialogAnswer, presses the named button and records the
 * outcome. FormDialog supplies the fields, a button that accepts under one condition only, and a
 * slot that makes the order of filling visible. The fixture provides the application that widgets
 * need and new prompts for each test, so queue and records start out empty.
 */
#include "platform/prompts/SimPrompts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

using namespace arvella::platform;

namespace {

// A dialog with one field of each kind; OK accepts only while the box is ticked.
class FormDialog : public QDialog
{
public:
    FormDialog()
    {
        // Object names are how an answer addresses a field, so the names set here have to match
        // the strings in the queued answers.
        setObjectName(QStringLiteral("FormDialog"));
        setWindowTitle(QStringLiteral("Form"));
        edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("edit"));
        box = new QCheckBox(this);
        box->setObjectName(QStringLiteral("box"));
        combo = new QComboBox(this);
        combo->setObjectName(QStringLiteral("combo"));
        combo->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        auto* ok = new QPushButton(this);
        ok->setObjectName(QStringLiteral("ok"));
        connect(ok, &QPushButton::clicked, this, [this] {
            if (box->isChecked())
                accept();
        });
        // Ticking the box empties the edit, as dialogs with a default choice do.
        connect(box, &QCheckBox::toggled, edit, &QLineEdit::clear);
    }

    // The dialog deletes these as their parent. They are public so that tests can read the fields
    // after execDialog().
    QLineEdit* edit;
    QCheckBox* box;
    QComboBox* combo;
};

// Widgets need an application; this one ends with the test, so that Qt's font database is torn
// down with it.
class SimDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An application that already exists is used as it is, and m_application then stays null,
        // so the fixture does not destroy what it did not create.
        if (QCoreApplication::instance() == nullptr) {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            m_application = std::make_unique<QApplication>(m_argc, m_argv);
        }
        // Widgets cannot be built on a plain QCoreApplication. The cast gives null for one, and
        // the failed assertion keeps the test body from running.
        ASSERT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr);
    }

    SimPrompts prompts;

private:
    int m_argc = 1;
    // The name takes 15 characters and its closing zero the 16th; a longer name needs a larger
    // array.
    char m_name[16] = "sim-dialog-test";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_application;
};

TEST_F(SimDialogTest, WithoutAnAnswerADialogIsRejectedUnseen)
{
    FormDialog dialog;
    EXPECT_EQ(prompts.execDialog(dialog), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
    ASSERT_EQ(prompts.askedDialogs().size(), 1);
    const AskedDialog asked = prompts.askedDialogs().first();
    EXPECT_EQ(asked.objectName, QStringLiteral("FormDialog"));
    EXPECT_EQ(asked.title, QStringLiteral("Form"));
    EXPECT_EQ(asked.answersTaken, 0);
}

TEST_F(SimDialogTest, AnswersFillBoxesThenRowsThenTextsAndPressTheButton)
{
    FormDialog dialog;
    // The combo value is a row index counted from 0, so 2 selects "c".
    prompts.queueDialogAnswer(DialogAnswer{{{"box", true}}, {{"combo", 2}}, {{"edit", "typed"}}, "ok"});
    EXPECT_EQ(prompts.execDialog(dialog), QDialog::Accepted);
    // The text came after the box, so the box's slot did not clear it.
    EXPECT_EQ(dialog.edit->text(), QStringLiteral("typed"));
    EXPECT_EQ(dialog.combo->currentIndex(), 2);
    EXPECT_EQ(prompts.queuedDialogAnswerCount(), 0);
}

TEST_F(SimDialogTest, APressThatLeavesTheDialogOpenTakesTheNextAnswer)
{
    FormDialog dialog;
    // The box is not ticked, so this press changes nothing and the dialog stays open for the
    // second answer, which ticks the box and is accepted. The order of the two answers is what
    // makes the count 2.
    prompts.queueDialogAnswer(DialogAnswer{{}, {}, {{"edit", "x"}}, "ok"});
    prompts.queueDialogAnswer(DialogAnswer{{{"box", true}}, {}, {}, "ok"});
    EXPECT_EQ(prompts.execDialog(dialog), QDialog::Accepted);
    EXPECT_EQ(prompts.askedDialogs().first().answersTaken, 2);

    // Left open with nothing more queued: rejected.
    FormDialog second;
    prompts.queueDialogAnswer(DialogAnswer{{}, {}, {}, "ok"});
    EXPECT_EQ(prompts.execDialog(second), QDialog::Rejected);
}

TEST_F(SimDialogTest, ResultsAndMissingFieldsAreRecorded)
{
    FormDialog dialog;
    // No button is named, so the last value, 7, becomes the result of the dialog. Names that match
    // no field do not stop the answer; they are listed in the order boxes, rows, texts.
    prompts.queueDialogAnswer(DialogAnswer{{{"nobox", true}}, {{"nocombo", 1}}, {{"noedit", "x"}}, QString(), 7});
    EXPECT_EQ(prompts.execDialog(dialog), 7);
    const AskedDialog asked = prompts.askedDialogs().first();
    EXPECT_EQ(asked.result, 7);
    EXPECT_EQ(asked.missing, (QStringList{QStringLiteral("nobox"), QStringLiteral("nocombo"), QStringLiteral("noedit")}));

    FormDialog second;
    // A button that is not there cannot close the dialog, and with the queue then empty the dialog
    // is rejected.
    prompts.queueDialogAnswer(DialogAnswer{{}, {}, {}, "nobutton"});
    EXPECT_EQ(prompts.execDialog(second), QDialog::Rejected);
    EXPECT_TRUE(prompts.askedDialogs().last().missing.contains(QStringLiteral("nobutton")));
}

} // namespace
