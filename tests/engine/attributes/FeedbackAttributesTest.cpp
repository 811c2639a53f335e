/*
 * Checks the Element parsers for feedback messages, background stimuli and text areas by calling
 * them directly, without a definition around the value. Each test walks a table: it makes a new
 * element with renew(), passes it a value and an output object, then compares the result, the
 * output and the messages that element collected. The script made in SetUp holds the stimuli the
 * values name, and the fixture's plain pointers refer to elements in it.
 */
#include "engine/attributes/ResponseFeedback.h"
#include "engine/expressions/ARExtent.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Element.h"
#include "engine/script/Script.h"

#include <gtest/gtest.h>

#include <QList>
#include <QStringList>

#include <memory>
#include <string>

using namespace arvella;

namespace {

// A script with the stimuli "correctstim" (text) and "Beep" (sound), whose trial and block run
// the feedback parsers directly.
class FeedbackAttributesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        script = Script::create();
        script->setBuilding(true);
        // Both stimuli are kept as pointers because the feedback test compares the parsed stimulus
        // by address, not by name.
        correct = script->createElement<Element>(QStringLiteral("correctstim"), QString(), element::text);
        beep = script->createElement<Element>(QStringLiteral("Beep"), QString(), element::sound);
        // A trial is no stimulus.
        script->createElement<Element>(QStringLiteral("atrial"), QString(), element::trial);
        renew(element::trial);
    }
    void TearDown() override
    {
        // Cleared first, since the element belongs to the script and the pointer would dangle
        // after the reset.
        element = nullptr;
        script.reset();
    }

    // A fresh element of the type: collected messages belong to an element for its life.
    void renew(ElementTypeCode type)
    {
        // The running number gives each new element a name of its own within the script.
        element = script->createElement<Element>(QStringLiteral("e%1").arg(++serial), QString(), type);
    }
    // "E:" errors and "W:" warnings, one a line.
    std::string messages() const
    {
        QStringList texts;
        for (const RuntimeMessage& message : element->collectedMessages())
            texts << (message.kind() == RuntimeMessageKind::ScriptError ? QStringLiteral("E:")
                                                                        : QStringLiteral("W:")) +
                         message.text();
        return texts.join(u'\n').toStdString();
    }

    std::unique_ptr<Script> script;
    Element* element = nullptr;
    Element* correct = nullptr;
    Element* beep = nullptr;
    int serial = 0;
};

// Milliseconds per frame, about 16.67. A duration of 510 is 30.6 frames, which rounds to 31 frames
// or 516.67 ms and is stored as 516.
constexpr double FrameAt60Hz = 1000.0 / 60.0;

} // namespace

// /correctmessage and /errormessage: false clears, anything else shows a stimulus for a duration
// rounded to whole frames.
TEST_F(FeedbackAttributesTest, FeedbackMessageSetsKindStimulusAndFrameDuration)
{
    struct Case
    {
        const char* value;
        // Milliseconds per frame; 0.0 turns the rounding off.
        double frame;
        int result; // -2: the length of the value
        qint32 kind;
        const char* stimulus; // "" none, "old" the record's earlier stimulus
        qint32 duration;
        const char* messages;
    };
    // With text left over, the result is the offset where it begins: 11 for "(beep, 26) rest". In
    // the refusals kind is already ShowStimulus, a failed search leaves the stimulus null, and a
    // missing bracket leaves both stimulus and duration as they were.
    const Case cases[] = {
        {"false", FrameAt60Hz, -2, ResponseFeedback::NoMessage, "", 0, ""},
        {" FALSE ", FrameAt60Hz, -2, ResponseFeedback::NoMessage, "", 0, ""},
        {"(correctstim, 500)", FrameAt60Hz, -2, ResponseFeedback::ShowStimulus, "correctstim", 500, ""},
        {"true(CorrectStim, 500)", FrameAt60Hz, -2, ResponseFeedback::ShowStimulus, "correctstim", 500, ""},
        {"(beep 510)", FrameAt60Hz, -2, ResponseFeedback::ShowStimulus, "Beep", 516, ""},
        // A step of 16.7: 25 rounds down to one frame, 26 up to two; no frame rate: as written.
        {"(beep, 25)", 16.7, -2, ResponseFeedback::ShowStimulus, "Beep", 16, ""},
        {"(beep, 26)", 16.7, -2, ResponseFeedback::ShowStimulus, "Beep", 33, ""},
        {"(beep, 26)", 0.0, -2, ResponseFeedback::ShowStimulus, "Beep", 26, ""},
        {"(beep, 26) rest", 0.0, 11, ResponseFeedback::ShowStimulus, "Beep", 26,
         "W:Setting has invalid text 'rest'."},
        {"false (beep, 20)", 0.0, 6, ResponseFeedback::NoMessage, "", 0,
         "W:Setting has invalid text '(beep, 20)'."},
        // Refusals: what was set before the error stays.
        {"(missing, 500)", 0.0, -1, ResponseFeedback::ShowStimulus, "", 7,
         "E:Could not locate stimulus 'missing'."},
        {"(atrial, 500)", 0.0, -1, ResponseFeedback::ShowStimulus, "", 7,
         "E:Could not locate stimulus 'atrial'."},
        {"(beep, 500 ms)", 0.0, -1, ResponseFeedback::ShowStimulus, "Beep", 500,
         "E:'ms)' is not a valid setting."},
        {"(beep, -20)", 0.0, -1, ResponseFeedback::ShowStimulus, "Beep", -20,
         "E:-20 is invalid. Value must greater than 0."},
        {"true beep, 500)", 0.0, -1, ResponseFeedback::ShowStimulus, "old", 7, "E:Missing '('"},
        {"(beep, 500", 0.0, -1, ResponseFeedback::ShowStimulus, "old", 7, "E:Missing ')'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        renew(element::trial);
        ResponseFeedback feedback(element);
        // The record starts with a stimulus and a duration of 7, so a row can tell a field the
        // parser changed from one it left alone.
        feedback.stimulus = correct;
        feedback.duration = 7;
        const QString value = QString::fromUtf8(c.value);
        EXPECT_EQ(element->parseFeedbackMessage(value, feedback, c.frame),
                  c.result == -2 ? int(value.size()) : c.result);
        EXPECT_EQ(feedback.kind, c.kind);
        const std::string stimulus = std::string(c.stimulus);
        // The words "old" and "correctstim" mean the same element, so the duration beside them
        // shows whether the record was written. An empty text expects a null stimulus.
        const Element* expected = stimulus == "old"           ? correct
                                  : stimulus == "correctstim" ? correct
                                  : stimulus == "Beep"        ? beep
                                                              : nullptr;
        EXPECT_EQ(feedback.stimulus, expected);
        EXPECT_EQ(feedback.duration, c.duration);
        EXPECT_EQ(messages(), c.messages);
    }
}

// /bgstim: every name one of the script's stimuli, appended in order.
TEST_F(FeedbackAttributesTest, BackgroundStimuliAreAppendedInOrder)
{
    struct Case
    {
        const char* value;
        bool accepted;
        const char* names;
        const char* messages;
    };
    // Commas, semicolons and blanks separate names, case is ignored, and a stimulus named twice is
    // appended twice. In "(beep = 2)" beep is taken before "= 2" is refused.
    const Case cases[] = {
        {"(correctstim, beep)", true, "correctstim|Beep", ""},
        {" ( BEEP;correctstim beep ) ", true, "Beep|correctstim|Beep", ""},
        {"()", true, "", ""},
        {"(beep) x", true, "Beep", "W:Setting has invalid text 'x'."},
        // The names before a refused one stay.
        {"(beep, missing, correctstim)", false, "Beep", "E:Could not locate stimulus 'missing'."},
        {"(atrial)", false, "", "E:Could not locate stimulus 'atrial'."},
        {"(beep = 2)", false, "Beep", "E:'= 2' is not a valid setting."},
        {"beep", false, "", "E:Missing '('"},
        {"(beep", false, "", "E:Missing ')'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        renew(element::block);
        QList<Element*> stimuli;
        // The rows state success or refusal alone, so a result of 0 or more counts as accepted,
        // whatever its length.
        EXPECT_EQ(element->parseBackgroundStimuli(QString::fromUtf8(c.value), stimuli) >= 0, c.accepted);
        QStringList names;
        // Constant access keeps the range loop from detaching the Qt list.
        for (const Element* stimulus : std::as_const(stimuli))
            names << stimulus->name();
        EXPECT_EQ(names.join(u'|').toStdString(), c.names);
        EXPECT_EQ(messages(), c.messages);
    }
}

// /area of a text: two one-word sizes, horizontal and vertical, in px unless they say otherwise.
TEST_F(FeedbackAttributesTest, AreaMakesTwoPixelSettings)
{
    struct Case
    {
        const char* value;
        int result; // -2: the length of the value
        const char* width;
        const char* height;
        const char* messages;
    };
    // Each size is one word, kept as text and not evaluated: "(10, 20 + 5)" gives the height 20
    // and stops at offset 8, where the '+' stands.
    const Case cases[] = {
        {"(400px, 50%)", -2, "400px@0/5", "50%@1/5", ""},
        {" (200 values.h) ", -2, "200@0/5", "values.h@1/5", ""},
        {"(10, 20 + 5)", 8, "10@0/5", "20@1/5", "W:Setting has invalid text '+ 5)'."},
        {"10, 20", -1, "old@-1/-1", "old@-1/-1", "E:Missing '('"},
        {"(10, 20", -1, "old@-1/-1", "old@-1/-1", "E:Missing ')'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        renew(element::text);
        // Placeholders that still read old@-1/-1 when a missing bracket ends the parse before
        // either size is set.
        auto width = std::make_unique<ExpressionSetting>(element, QStringLiteral("old"));
        auto height = std::make_unique<ExpressionSetting>(element, QStringLiteral("old"));
        const QString value = QString::fromUtf8(c.value);
        EXPECT_EQ(element->parseArea(value, width, height), c.result == -2 ? int(value.size()) : c.result);
        // Prints text, axis and default unit: 400px@0/5 is a width on axis 0, 50%@1/5 a height on
        // axis 1. The default unit is recorded even when the text names a unit itself.
        const auto describe = [](const ExpressionSetting& setting) {
            return QStringLiteral("%1@%2/%3")
                .arg(setting.text())
                .arg(setting.axis())
                .arg(setting.defaultUnit())
                .toStdString();
        };
        // Both pointers must hold a setting after a refusal as well, because they are dereferenced
        // here for each row.
        EXPECT_EQ(describe(*width), c.width);
        EXPECT_EQ(describe(*height), c.height);
        EXPECT_EQ(messages(), c.messages);
    }
}
