// Question elements built from script text: the rating scale's points, anchors and button values
// with the errors their attributes report, and the open-ended question's settings and defaults.

#include "engine/devices/InputDevice.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Property.h"
#include "engine/responses/ResponseEvent.h"
#include "engine/responses/ResponseValues.h"
#include "engine/script/Script.h"
#include "engine/survey/Likert.h"
#include "engine/survey/OpenEnded.h"
#include "tests/support/MessageCapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <vector>

namespace arvella {
namespace {

using arvella::testing::g_sent;

// Builds short scripts from text and compares the question elements they yield with expected
// settings, valid answers and reported errors. Each test passes its text through build, which
// writes it to a file, empties the shared message list g_sent and runs the script builder; errors
// then picks the script errors out of that same list. Call errors after build and before the next
// one, since each build discards what the previous one reported. The table tests also replace the
// script for every row, while the property test keeps one script and carries state from step to
// step.
class QuestionBuildTest : public arvella::testing::MessageCaptureTest
{
protected:
    void SetUp() override
    {
        // Must come first: script is used two lines further down and is not assigned in this
        // class.
        MessageCaptureTest::SetUp();
        // A fatal failure here ends SetUp and googletest then skips the test body, so no test runs
        // without a directory to write to.
        ASSERT_TRUE(dir.isValid());
        script->createBuiltInElements();
    }

    // The script built from text; the trial q.
    Trial* build(const QString& text)
    {
        // The name is the same for every build; opening with WriteOnly truncates the file, so a
        // later table row replaces the text of the row before.
        const QString path = QDir(dir.path()).filePath(QStringLiteral("q.arx"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(text.toUtf8());
        // Closing flushes the text to disk before the builder is handed the path.
        file.close();
        // Drops messages left from set-up or an earlier row, so that errors reports on this build
        // alone.
        g_sent.clear();
        script->buildScript(path, text);
        // Null when no trial q exists. The callers' own casts pass a null on, and their ASSERT_NE
        // stops the test before it is used.
        return dynamic_cast<Trial*>(script->findElement(ElementFamily::Trials, QStringLiteral("q")));
    }
    // The script errors sent, trimmed.
    static QStringList errors()
    {
        QStringList list;
        for (const RuntimeMessage& message : g_sent) {
            // Messages of other kinds are passed over, so an empty result means no script errors
            // rather than no messages.
            if (message.kind() == RuntimeMessageKind::ScriptError)
                list << message.text().trimmed();
        }
        return list;
    }

    // Deletes the directory and the script file in it when the fixture is destroyed.
    QTemporaryDir dir;
};

TEST_F(QuestionBuildTest, TheRatingScaleTakesItsPointsAnchorsAndValues)
{
    struct Case
    {
        const char* attributes;
        qint32 points;
        // An empty list here or in values leaves that check out for the row; it does not expect an
        // empty list.
        QStringList anchors;
        QStringList values;
        const char* error; // part of the one error reported, or empty
    };
    // Points without an anchor hold an empty string, and points without a button value hold their
    // own number. A refused count leaves the default: 101 reports an error and the scale keeps 5
    // points. When a selection is given twice, the first label stays, so 2="a" followed by 2="b"
    // leaves "a".
    const std::vector<Case> cases = {
        {"", 5, {"", "", "", "", ""}, {"1", "2", "3", "4", "5"}, ""},
        {"/numpoints = 3 /anchors = [1=\"low\"; 3=\"high\"]", 3, {"low", "", "high"}, {"1", "2", "3"}, ""},
        {"/numpoints = 100", 100, {}, {}, ""},
        {"/numpoints = 101", 5, {}, {}, "101 is invalid. Value must be an integer from 1 to 100."},
        {"/numpoints = 0", 5, {}, {}, "0 is invalid. Value must be an integer from 1 to 100."},
        {"/numpoints = 2147483647", 5, {}, {}, "2147483647 is invalid. Value must be an integer from 1 to 100."},
        {"/anchors = [2=\"a\"; 2=\"b\"]", 5, {"", "a", "", "", ""}, {}, "Illegal redefinition of selection 2."},
        {"/anchors = [6=\"far\"]", 5, {}, {}, "Illegal reference to selection 6. Likert has only 5 selections."},
        {"/buttonvalues = [\"x\"]", 5, {}, {"1", "2", "3", "4", "5"}, "A quote, number, or label is missing."},
        // The count is applied before the other attributes, wherever it is written: button values
        // written before it stay.
        {"/buttonvalues = [1=\"a\"] /numpoints = 3", 3, {}, {"a", "2", "3"}, ""},
        {"/numpoints = 3 /buttonvalues = [3=\"c\"]", 3, {}, {"1", "2", "c"}, ""},
        {"/validresponse = (1)", 5, {}, {}, "is not a valid attribute"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        // Every row defines an element named q, so each gets a new script; the old one is released
        // before its successor is created on the same context.
        script.reset();
        script = Script::create(&context);
        script->createBuiltInElements();
        auto* likert = dynamic_cast<Likert*>(build(QStringLiteral("<likert q> %1 </likert>\n").arg(QLatin1String(c.attributes))));
        ASSERT_NE(likert, nullptr);
        EXPECT_EQ(likert->numberOfPoints(), c.points);
        EXPECT_EQ(likert->inputDevice().kind, InputDeviceLikert);
        if (!c.anchors.isEmpty())
            EXPECT_EQ(likert->anchors(), c.anchors);
        if (!c.values.isEmpty())
            EXPECT_EQ(likert->buttonValues(), c.values);
        const QStringList sent = errors();
        if (*c.error == 0) {
            EXPECT_TRUE(sent.isEmpty()) << sent.join(u'\n').toStdString();
        } else {
            // Exactly one error is expected, so a second message caused by the first also fails
            // the row. The assertion also guards the sent[0] below.
            ASSERT_EQ(sent.size(), 1) << sent.join(u'\n').toStdString();
            EXPECT_TRUE(sent[0].contains(QLatin1String(c.error))) << sent[0].toStdString();
        }
        // The valid answers are the points.
        ResponseEvent answer;
        // Tries both ends of the scale and the first code past it: with 5 points, 1 and 5 must
        // match and 6 must not.
        for (qint32 point : {1, c.points, c.points + 1}) {
            answer.code = point;
            EXPECT_EQ(likert->validValues()->matches(likert, answer, InputDeviceLikert), point <= c.points) << point;
        }
    }
}

TEST_F(QuestionBuildTest, AnOpenEndedQuestionTakesAnyTextByDefault)
{
    auto* question = dynamic_cast<OpenEnded*>(build(QStringLiteral("<openended q> </openended>\n")));
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(errors().isEmpty()) << errors().join(u'\n').toStdString();
    EXPECT_EQ(question->inputDevice().kind, InputDeviceOpenEnded);
    EXPECT_EQ(question->buttonLabel(), QStringLiteral("Next >>"));
    EXPECT_TRUE(question->usesMouse());
    EXPECT_FALSE(question->isMultilineBox());
    ResponseEvent answer;
    answer.text = QStringLiteral("anything at all");
    EXPECT_TRUE(question->validValues()->matches(question, answer, InputDeviceOpenEnded));
}

TEST_F(QuestionBuildTest, QuestionAttributesSetTheirFields)
{
    struct Case
    {
        const char* attributes;
        bool mouse;
        bool multiline;
    };
    // Each row changes a setting from the defaults of mouse on and a single line. A number of
    // lines or a size is enough to make the box multiline without /multiline.
    const Case cases[] = {
        {"/mouse = false", false, false},
        {"/inputdevice = keyboard", false, false},
        {"/inputdevice = mouse /numlines = 3", true, true},
        {"/multiline = true", true, true},
        {"/size = (200, 50)", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        script.reset();
        script = Script::create(&context);
        script->createBuiltInElements();
        auto* question = dynamic_cast<OpenEnded*>(
            build(QStringLiteral("<openended q> %1 </openended>\n").arg(QLatin1String(c.attributes))));
        ASSERT_NE(question, nullptr);
        EXPECT_TRUE(errors().isEmpty()) << errors().join(u'\n').toStdString();
        EXPECT_EQ(question->usesMouse(), c.mouse);
        EXPECT_EQ(question->isMultilineBox(), c.multiline);
        // The question keeps its own device whatever /inputdevice says.
        EXPECT_EQ(question->inputDevice().kind, InputDeviceOpenEnded);
    }
}

// The script properties of the questions, read and written as expressions do.
TEST_F(QuestionBuildTest, QuestionPropertiesReadAndWriteTheirFields)
{
    auto* likert = dynamic_cast<Likert*>(
        build(QStringLiteral("<likert q> /buttonvalues = [1=\"a\"] /anchors = [1=\"low\"] </likert>\n"
                             "<openended o> </openended>\n")));
    ASSERT_NE(likert, nullptr);
    // build returns only q, so the second question is looked up by its own name.
    auto* open = dynamic_cast<OpenEnded*>(script->findElement(ElementFamily::Trials, QStringLiteral("o")));
    ASSERT_NE(open, nullptr);
    // Indexes count from 1, and -1 stands for a property read without one. An empty value comes
    // back as "(empty)", which keeps it apart from an empty string.
    const auto read = [](Element& element, PropertyCode code, int index = -1) {
        Property property(&element, code, false, index);
        ExpressionValue value;
        EXPECT_TRUE(element.getProperty(property, value)) << code;
        return value.isEmpty() ? QStringLiteral("(empty)") : value.toString();
    };
    // Returns what setProperty reports, so that callers can expect a refusal as well as a success.
    const auto write = [](Element& element, PropertyCode code, const ExpressionValue& value, int index = -1) {
        Property property(&element, code, false, index);
        return element.setProperty(property, value);
    };

    // A count written keeps what the remaining points hold and renews the valid answers.
    EXPECT_TRUE(write(*likert, prop::numpoints, ExpressionValue(qint64(3))));
    EXPECT_EQ(likert->numberOfPoints(), 3);
    // Of the five values a, 2, 3, 4, 5 the first three remain.
    EXPECT_EQ(likert->buttonValues(), QStringList({"a", "2", "3"}));
    EXPECT_EQ(likert->anchors(), QStringList({"low", "", ""}));
    ResponseEvent answer;
    // Code 4 was a valid answer while the scale had five points.
    answer.code = 4;
    EXPECT_FALSE(likert->validValues()->matches(likert, answer, InputDeviceLikert));
    // Counts outside the scale's limits are refused.
    EXPECT_FALSE(write(*likert, prop::numpoints, ExpressionValue(qint64(101))));
    EXPECT_FALSE(write(*likert, prop::numpoints, ExpressionValue(qint64(0))));
    // The two refused writes have left the count at 3.
    EXPECT_EQ(read(*likert, prop::numpoints), QStringLiteral("3"));
    // Indexed labels and values; nothing to read outside the lists.
    EXPECT_TRUE(write(*likert, prop::anchorlabel, ExpressionValue(QStringLiteral("mid")), 2));
    EXPECT_EQ(read(*likert, prop::anchorlabel, 2), QStringLiteral("mid"));
    EXPECT_EQ(read(*likert, prop::anchorvalue, 1), QStringLiteral("a"));
    // Reading past the three points still succeeds, but yields an empty value.
    EXPECT_EQ(read(*likert, prop::anchorvalue, 9), QStringLiteral("(empty)"));
    // A script's text keeps no quotes in the label the button shows.
    EXPECT_TRUE(write(*likert, prop::anchorlabel, ExpressionValue(QStringLiteral("\"high\"")), 3));
    // The first label dates from the script text, the other two from the writes above.
    EXPECT_EQ(likert->anchors(), QStringList({"low", "mid", "high"}));

    // No minimum is set until one is written.
    EXPECT_EQ(read(*open, prop::minvalue), QStringLiteral("(empty)"));
    EXPECT_TRUE(write(*open, prop::minvalue, ExpressionValue(qint64(3))));
    EXPECT_EQ(read(*open, prop::minvalue), QStringLiteral("3"));
    EXPECT_TRUE(write(*open, prop::charlimit, ExpressionValue(qint64(5))));
    EXPECT_EQ(read(*open, prop::charlimit), QStringLiteral("5"));
    EXPECT_TRUE(write(*open, prop::buttonlabel, ExpressionValue(QStringLiteral("Go"))));
    EXPECT_EQ(open->buttonLabel(), QStringLiteral("Go"));
    EXPECT_EQ(read(*open, prop::firstcharlatency), QStringLiteral("0"));
    // A height written makes the box one of several lines.
    EXPECT_FALSE(open->isMultilineBox());
    EXPECT_TRUE(write(*open, prop::height, ExpressionValue(qint64(60))));
    EXPECT_TRUE(open->isMultilineBox());
    EXPECT_EQ(read(*open, prop::height), QStringLiteral("60"));
}

} // namespace
} // namespace arvella
