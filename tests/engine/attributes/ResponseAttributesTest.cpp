/*
 * Feeds attribute text through the response-attribute parsers and checks both what they store and
 * which messages they report. The fixture creates a script holding a few named stimuli, a trial
 * and a response element. It then builds a test element that passes each handled attribute to its
 * parser along with the current input device, so the device and frame interval must be set before
 * the text is parsed. Most tests are tables: each row gives the text, the expected stored state
 * and the expected messages in order. Small helpers flatten value sets, messages and linked lists
 * into plain containers that can be compared in one expectation.
 */
#include "engine/attributes/InputMask.h"
#include "engine/attributes/KeywordAttributes.h"
#include "engine/attributes/QuitCommand.h"
#include "engine/attributes/ResponseFeedback.h"
#include "engine/attributes/ResponseTrialRule.h"
#include "engine/devices/InputDevice.h"
#include "engine/language/ElementTags.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Element.h"
#include "engine/responses/Response.h"
#include "engine/responses/ResponseValues.h"
#include "engine/script/Script.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

using namespace arvella;

// GoogleTest finds this overload by argument-dependent lookup, so it stands in the global
// namespace beside QString and not in the anonymous one below. The quotes make empty texts and
// outer spaces visible in a failure message.
static void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// An element that takes the response attributes into fields of its own, as the trial, defaults,
// response and text-box classes do, and records each parser's result.
class ResponseTestElement : public Element
{
public:
    // Members are initialised in declaration order, so ownResponse must stay declared before
    // response, which takes its raw pointer here. Swapping the two fields would read ownResponse
    // before it is constructed.
    ResponseTestElement(const QString& name, ElementTypeCode type)
        : Element(name, QString(), type), valid(this), correct(this),
          ownResponse(makeElement<Response>(this, QStringLiteral("response"), Element::NamedAfterOwner)),
          response(ownResponse.get())
    {
    }

    // Marks the element as declared in the script, as parseDefinition does.
    void define() { setDefined(true); }

    // Each code handled here appends one entry to results, which is 0 where no parser runs, and a
    // negative result is returned as false. Codes passed on to the base class leave no entry, so
    // the size of results counts the handled attributes and not all of them.
    bool setAttribute(AttributeCommand& command) override
    {
        const QString& value = command.value;
        int result = 0;
        switch (command.code) {
        case attr::inputdevice:
            // The new device applies to values parsed after this attribute; sets already filled
            // are not read again.
            device = inputDeviceType(value.trimmed());
            break;
        case attr::validresponse:
        case attr::validkeys:
            result = parseResponseValues(value, valid, device);
            break;
        case attr::correctresponse:
            // The parser also gets the valid set because it links the two: afterwards the correct
            // set is the fallback of the valid one.
            result = parseCorrectResponses(value, &valid, correct, device);
            break;
        case attr::responsetrial:
            // Holding rules by pointer keeps each one at a fixed address while the vector grows.
            // Appending first means that the parser works on the stored rule and that a refused
            // one can still be inspected.
            rules.push_back(std::make_unique<ResponseTrialRule>(this));
            result = parseResponseTrial(value, *rules.back(), device);
            break;
        case attr::responsemessage: {
            auto feedback = std::make_unique<ResponseFeedback>(this);
            result = parseResponseMessage(value, *feedback, device, frameInterval);
            // The record is moved in whatever the result was, so a test can look at what a refused
            // message had already filled in.
            feedbacks.push_back(std::move(feedback));
            break;
        }
        case attr::response:
        case attr::responsemode:
            // The parser can point response at a named response element of the script. ownResponse
            // stays untouched, which lets a test tell the two outcomes apart.
            result = parseResponse(value, response);
            break;
        case attr::rwstimulus:
            result = parseResponseWindowStimulus(value, response->window().stimulus);
            break;
        case attr::rwhitstimulus:
            result = parseResponseWindowStimulus(value, response->window().hitStimulus);
            break;
        case attr::rwinccondition:
            result = parseConditionList(value, response->window().incrementConditions);
            break;
        case attr::rwdeccondition:
            result = parseConditionList(value, response->window().decrementConditions);
            break;
        // Accepted without being stored, because build puts a mode in front of the body of each
        // response element. It still adds a 0 to results, so for those elements the first entry
        // belongs to the mode.
        case attr::mode:
            break;
        case attr::rwcenter:
            // The text goes straight into the setting without a parser, so this attribute is
            // recorded as 0 and accepted here.
            response->window().centerSetting->setText(value);
            break;
        case attr::rwmaxcenter:
            response->window().maximumCenter->setText(value);
            break;
        case attr::quitcommand:
            result = parseQuitCommand(value, quit);
            break;
        case attr::mask:
            result = parseMask(value, masks);
            break;
        default:
            return Element::setAttribute(command);
        }
        results.push_back(result);
        return result >= 0;
    }

    // The build helper overwrites this before parsing; an inputdevice attribute in the body can
    // change it again.
    int device = InputDeviceKeyboard;
    // Length of one display frame in milliseconds. With 0 a message duration is kept as written,
    // for example 250 stays 250.
    double frameInterval = 0.0;
    ValidResponseValues valid;
    CorrectResponseValues correct;
    std::vector<std::unique_ptr<ResponseTrialRule>> rules;
    std::vector<std::unique_ptr<ResponseFeedback>> feedbacks;
    std::unique_ptr<Response> ownResponse;
    // Not owned. It starts at ownResponse and may later point at an element that belongs to the
    // script.
    Response* response = nullptr;
    std::unique_ptr<QuitCommand> quit;
    InputMaskList masks;
    std::vector<int> results;
};

QStringList texts(const QList<RuntimeMessage>& messages)
{
    QStringList list;
    for (const RuntimeMessage& message : messages)
        list << message.text();
    return list;
}

// Scans codes 0 to 255 in ascending order, so expected lists must be sorted by code and not by the
// order in the script text. A code given twice appears once.
QList<int> pressed(const ResponseValues& values)
{
    QList<int> codes;
    for (int code = 0; code < 256; ++code) {
        if (values.isPressListed(code))
            codes << code;
    }
    return codes;
}

// Same scan for releases, which the script writes as negative numbers: -57 shows up here as 57.
QList<int> released(const ResponseValues& values)
{
    QList<int> codes;
    for (int code = 0; code < 256; ++code) {
        if (values.isReleaseListed(code))
            codes << code;
    }
    return codes;
}

QStringList stimulusNames(const ResponseValues& values)
{
    QStringList names;
    for (const Element* stimulus : values.stimuli())
        names << stimulus->name();
    return names;
}

// Follows the chain from the head through raw pointers, leaving ownership with the nodes. A null
// head gives an empty list, which is how an attribute that stored no condition is recognised.
std::vector<std::pair<int, int>> conditions(const ResponseWindowCondition* head)
{
    std::vector<std::pair<int, int>> list;
    for (; head; head = head->next.get())
        list.emplace_back(head->percentage, head->offset);
    return list;
}

class ResponseAttributesTest : public ::testing::Test
{
protected:
    // Names are looked up while a body is parsed, so they all have to exist before the first build
    // call. The picture, text and shape count as visual stimuli; the sound serves as the stimulus
    // that is refused where a visual one is needed.
    void SetUp() override
    {
        script = Script::create();
        script->setBuilding(true);
        // Stimuli, trials and response elements that values may name.
        declare<Element>(QStringLiteral("pic"), QString(), element::picture);
        declare<Element>(QStringLiteral("words"), QString(), element::text);
        declare<Element>(QStringLiteral("beep"), QString(), element::sound);
        declare<Element>(QStringLiteral("next"), QString(), element::trial);
        // Shares its name with a mouse event, which lets the mouse case show that the stimulus is
        // preferred.
        declare<Element>(QStringLiteral("lbuttonup"), QString(), element::shape);
        Response* fast = declare<Response>(QStringLiteral("fast"));
        // A mode that differs from free makes it visible that a test really reached this element.
        fast->setResponseMode(ResponseModeTimeout);
    }
    void TearDown() override { script.reset(); }

    // The arguments after the name are those that the element's constructor takes after its own
    // name parameter, so their number depends on the type: a ResponseTestElement needs just its
    // type code.
    template <typename T, typename... Args> T* declare(const QString& name, Args... args)
    {
        return script->createElement<T>(name, args...);
    }

    // An element of the type whose body is the text, built as the script build does.
    ResponseTestElement* build(ElementTypeCode type, const QString& body, int device = InputDeviceKeyboard,
                               double frameInterval = 0.0)
    {
        // The counter is raised before use, giving e1, e2 and so on, so that elements built in one
        // loop do not share a name. GoogleTest makes a new fixture for each test, which starts the
        // count again.
        ResponseTestElement* element =
            declare<ResponseTestElement>(QStringLiteral("e%1").arg(++m_count), type);
        // Must come before parseAttributes: setAttribute hands both fields to the parsers during
        // that call, and values read earlier would be interpreted for the default keyboard.
        element->device = device;
        element->frameInterval = frameInterval;
        // A response element requires its mode.
        element->parseAttributes(type == element::response ? QStringLiteral("/mode = free ") + body : body);
        element->define();
        element->build();
        return element;
    }

    std::unique_ptr<Script> script;

private:
    int m_count = 0;
};

} // namespace

// Values interpreted for each input device, through /validresponse.
TEST_F(ResponseAttributesTest, ValidResponseValuesByDevice)
{
    // One row of the table: the device, the text after the equals sign, a check of the resulting
    // set, and the messages expected in the order in which the values are refused.
    struct Case
    {
        int device;
        QString value;
        std::function<void(const ValidResponseValues&)> check;
        QStringList messages;
    };
    const std::vector<Case> cases = {
        // Keys: a quoted character is its key in either case; a digit also its keypad key.
        {InputDeviceKeyboard,
         R"(("a", "A"))",
         [](const ValidResponseValues& v) {
             // Both spellings lead to code 30, which is listed once.
             EXPECT_EQ(pressed(v), QList<int>({30}));
             EXPECT_EQ(v.valueKind(), ResponseValueCodes);
         },
         {}},
        {InputDeviceKeyboard,
         R"(("5"))",
         [](const ValidResponseValues& v) {
             EXPECT_EQ(pressed(v), QList<int>({6, 76}));
         },
         {}},
        {InputDeviceKeyboard,
         "(57, -57, 255)",
         [](const ValidResponseValues& v) {
             // The sign chooses the table: 57 is listed as a press and -57 as a release of the
             // same key. 255 is the highest code accepted; 256 is refused in a later row.
             EXPECT_EQ(pressed(v), QList<int>({57, 255}));
             EXPECT_EQ(released(v), QList<int>({57}));
         },
         {}},
        {InputDeviceKeyboard,
         "(NoResponse)",
         [](const ValidResponseValues& v) {
             EXPECT_TRUE(v.acceptsNoResponse());
             EXPECT_FALSE(v.acceptsAnyResponse());
         },
         {}},
        {InputDeviceKeyboard,
         "(*)",
         [](const ValidResponseValues& v) { EXPECT_TRUE(v.acceptsAnyResponse()); },
         {}},
        {InputDeviceKeyboard,
         "(ANYRESPONSE)",
         [](const ValidResponseValues& v) { EXPECT_TRUE(v.acceptsAnyResponse()); },
         {}},
        // Quoted "0" is the key 0, unquoted 0 the empty response.
        {InputDeviceKeyboard,
         R"(("0", 0))",
         [](const ValidResponseValues& v) {
             // The quoted digit gives its two keys, 11 and 82. The bare 0 adds no code and sets
             // the no-response flag instead.
             EXPECT_EQ(pressed(v), QList<int>({11, 82}));
             EXPECT_TRUE(v.acceptsNoResponse());
         },
         {}},
        {InputDeviceKeyboard,
         R"((256, -300, "ab", 57))",
         [](const ValidResponseValues& v) { EXPECT_EQ(pressed(v), QList<int>({57})); },
         {"256 is invalid. Value must be an integer from 0 to 255.",
          "-300 is invalid. Value must be an integer from 0 to 255.", "'ab' is not a valid setting."}},
        // A word that is no number is refused, not taken for "no response".
        {InputDeviceKeyboard,
         "(space)",
         [](const ValidResponseValues& v) {
             EXPECT_FALSE(v.acceptsNoResponse());
             EXPECT_TRUE(pressed(v).isEmpty());
         },
         {"'space' is not a valid setting."}},
        {InputDeviceKeyboard,
         "(\"\xc3\xa9\")",
         [](const ValidResponseValues& v) { EXPECT_TRUE(pressed(v).isEmpty()); },
         {"'\xc3\xa9' is not a valid setting."}},
        {InputDeviceJoystick,
         "(button1, UP, left, 0)",
         [](const ValidResponseValues& v) {
             // Control names are matched without regard to case and have their own numbers:
             // button1 is 2, up is 65 and left is 37. A bare 0 means no response here too, so
             // control 0 stays unlisted.
             EXPECT_TRUE(v.isJoystickControlListed(2));
             EXPECT_TRUE(v.isJoystickControlListed(65));
             EXPECT_TRUE(v.isJoystickControlListed(37));
             EXPECT_FALSE(v.isJoystickControlListed(0));
             EXPECT_TRUE(v.acceptsNoResponse());
         },
         {}},
        {InputDeviceJoystick,
         "(button33)",
         [](const ValidResponseValues&) {},
         {"'button33' is not a valid setting."}},
        // Mouse: a stimulus name wins over an event name; only visual stimuli may be named.
        {InputDeviceMouse,
         "(lbuttondown, pic, lbuttonup)",
         [](const ValidResponseValues& v) {
             // The event lbuttondown is stored as 1. The word lbuttonup resolves to the shape, so
             // event 2 stays unlisted. With an event and stimuli in one set, the kind reported is
             // stimuli.
             EXPECT_TRUE(v.isMouseEventListed(1));
             EXPECT_FALSE(v.isMouseEventListed(2));
             EXPECT_EQ(stimulusNames(v), QStringList({"pic", "lbuttonup"}));
             EXPECT_EQ(v.valueKind(), ResponseValueStimuli);
         },
         {}},
        {InputDeviceMouse,
         "(beep, doubleclick)",
         [](const ValidResponseValues&) {},
         {"'beep' is not a valid setting. Only a visual stimulus may be specified.",
          "'doubleclick' is not a valid setting."}},
        {InputDeviceMouseOver,
         "(pic, words, pic, nothere, beep)",
         [](const ValidResponseValues& v) {
             // Stimuli keep the order of their first mention, and the second pic is dropped
             // silently. The two refused names each give a message without disturbing their
             // neighbours.
             EXPECT_EQ(stimulusNames(v), QStringList({"pic", "words"}));
         },
         {"Could not locate stimulus 'nothere'.",
          "'beep' is not a valid setting. Only a visual stimulus may be specified."}},
        {InputDeviceLikert,
         "(1, 3, x)",
         [](const ValidResponseValues& v) {
             // Likert numbers share the table used for key presses, so the same helper reads them.
             // The refused x does not discard the numbers before it.
             EXPECT_EQ(pressed(v), QList<int>({1, 3}));
         },
         {"'x' is not a valid setting."}},
        // Texts keep their quotes' content literally, one of each.
        {InputDeviceOpenEnded,
         R"(("yes", "yes", "No", words))",
         [](const ValidResponseValues& v) {
             // Quotes decide the meaning for this device: quoted words are stored as texts and the
             // bare word names a stimulus. Having both makes the kind stimuli.
             EXPECT_EQ(v.texts(), QStringList({"yes", "No"}));
             EXPECT_EQ(stimulusNames(v), QStringList({"words"}));
             EXPECT_EQ(v.valueKind(), ResponseValueStimuli);
         },
         {}},
        {InputDeviceSurveyPage,
         R"(("a", b))",
         [](const ValidResponseValues& v) { EXPECT_EQ(v.texts(), QStringList({"a"})); },
         {"Invalid syntax 'b'."}},
        {InputDeviceVoiceKey,
         R"((1, "0", "2", 5))",
         [](const ValidResponseValues& v) {
             // For the voice key 1 is the code that is listed, and 0 means no response even when
             // quoted. The quoted 2 and the bare 5 are refused with different messages, in that
             // order.
             EXPECT_EQ(pressed(v), QList<int>({1}));
             EXPECT_TRUE(v.acceptsNoResponse());
         },
         {"'2' is not a valid setting.", "Invalid setting."}},
    };
    for (const Case& c : cases) {
        const QString body = QStringLiteral("/validresponse = ") + c.value;
        ResponseTestElement* element = build(element::trial, body, c.device);
        SCOPED_TRACE(body.toStdString());
        // Holds even if no value was usable: (space) is refused and still leaves the set defined.
        EXPECT_TRUE(element->valid.isDefined());
        c.check(element->valid);
        EXPECT_EQ(texts(element->collectedMessages()), c.messages);
    }
}

TEST_F(ResponseAttributesTest, ValueSetsTakeModesAndCopyForANewOwner)
{
    ResponseTestElement* owner = build(element::trial, QString());
    struct Case
    {
        // The mode to set, followed by what it alone should make of an empty set: whether the set
        // counts as defined, and whether it accepts any response or none.
        int mode;
        bool defined;
        bool any;
        bool none;
    };
    for (const Case& c : std::vector<Case>{{ResponseModeAnyKey, true, true, false},
                                           {ResponseModeAnyResponse, true, true, false},
                                           {ResponseModeNoResponse, true, false, true},
                                           {ResponseModeFree, false, false, false},
                                           {ResponseModeTimeout, false, false, false}}) {
        SCOPED_TRACE(c.mode);
        // A fresh set for each mode, so that flags from the previous row cannot carry over.
        CorrectResponseValues values(owner);
        values.setResponseMode(c.mode);
        EXPECT_EQ(values.responseMode(), c.mode);
        EXPECT_EQ(values.isDefined(), c.defined);
        EXPECT_EQ(values.acceptsAnyResponse(), c.any);
        EXPECT_EQ(values.acceptsNoResponse(), c.none);
        // The no-response mode also lists code 0 as both pressed and released; the other modes
        // here leave it unlisted.
        EXPECT_EQ(values.isPressListed(0), c.none);
        EXPECT_EQ(values.isReleaseListed(0), c.none);
    }

    // A device code outside the table is refused without a message and defines nothing.
    CorrectResponseValues values(owner);
    // The text 57 is a valid key code, so the refusal comes from the device alone. The first call
    // uses the value one past the last device type.
    EXPECT_FALSE(values.addTextValue(QStringLiteral("57"), InputDeviceTypeCount, false));
    EXPECT_FALSE(values.addTextValue(QStringLiteral("57"), InputDeviceNone, false));
    EXPECT_FALSE(values.isDefined());
    // An unquoted value starts at its first non-separator character.
    EXPECT_TRUE(values.addTextValue(QStringLiteral(" ,;57"), InputDeviceKeyboard, false));
    // Leaves the set holding a code and a text, both of which the second copy at the end has to
    // carry over.
    EXPECT_TRUE(values.addTextValue(QStringLiteral("text"), InputDeviceSurveyPage, true));
    EXPECT_TRUE(owner->collectedMessages().isEmpty());

    // A copy takes every value, flag and the mode, but not the valid set's fallback.
    ValidResponseValues valid(owner);
    valid.setFallback(&values);
    valid.addTextValue(QStringLiteral("pic"), InputDeviceMouse, false);
    valid.addTextValue(QStringLiteral("noresponse"), InputDeviceMouse, false);
    // Setting this mode after adding values does not clear them: the copy below still has the
    // stimulus and the no-response flag.
    valid.setResponseMode(ResponseModeCorrect);
    ValidResponseValues copy(nullptr, valid);
    EXPECT_EQ(copy.owner(), nullptr);
    EXPECT_EQ(copy.fallback(), nullptr);
    EXPECT_EQ(stimulusNames(copy), QStringList({"pic"}));
    EXPECT_TRUE(copy.acceptsNoResponse());
    EXPECT_TRUE(copy.isDefined());
    EXPECT_EQ(copy.responseMode(), ResponseModeCorrect);
    EXPECT_EQ(copy.valueKind(), ResponseValueStimuli);
    CorrectResponseValues correctCopy(owner, values);
    EXPECT_EQ(pressed(correctCopy), QList<int>({57}));
    EXPECT_EQ(correctCopy.texts(), QStringList({"text"}));
}

// The list syntax of response values, whatever the device.
TEST_F(ResponseAttributesTest, ResponseValueListSyntax)
{
    struct Case
    {
        // The whole body including the attribute name, since these rows concern brackets,
        // separators and trailing text. The open-ended device stores quoted strings as they are,
        // which makes the list that was read directly visible.
        QString body;
        int result; // -1, or the value's length
        QStringList textsStored;
        QStringList messages;
    };
    const std::vector<Case> cases = {
        // A quoted string keeps a comma and an escaped quote.
        {R"(/validresponse = ("a,~"b"))", 0, {"a,\"b"}, {}},
        {R"(/validresponse = ( "x" ; "y" , "z" ))", 0, {"x", "y", "z"}, {}},
        {R"(/validresponse = ("x" = "y"))", -1, {"x"}, {"Invalid syntax '(\"x\" = \"y\")'."}},
        {R"(/validresponse = [x])", -1, {}, {"Missing '('"}},
        {R"(/validresponse = ("x")", -1, {}, {"Missing ')'"}},
        {R"(/validresponse = ("x" "y)", -1, {}, {"Missing ')'"}},
        {R"(/validresponse = ("x") junk)", 1, {"x"}, {"Setting has invalid text 'junk'."}},
        {R"(/validresponse = ())", 0, {}, {}},
    };
    for (const Case& c : cases) {
        ResponseTestElement* element = build(element::trial, c.body, InputDeviceOpenEnded);
        SCOPED_TRACE(c.body.toStdString());
        ASSERT_EQ(element->results.size(), 1u);
        if (c.result < 0) {
            EXPECT_EQ(element->results[0], -1);
        } else {
            // Any positive number counts as success, so the exact figure in the row is not
            // compared. The empty list () succeeds, and so does a value followed by extra text,
            // although that text is reported.
            EXPECT_GT(element->results[0], 0);
        }
        // Values read before a syntax error remain: the row with the stray equals sign keeps x.
        // When the closing bracket is missing, nothing is stored, because the list is refused
        // before its values are taken.
        EXPECT_EQ(element->valid.texts(), c.textsStored);
        EXPECT_EQ(texts(element->collectedMessages()), c.messages);
    }
}

TEST_F(ResponseAttributesTest, CorrectResponsesBecomeTheValidSetsFallback)
{
    ResponseTestElement* element =
        build(element::trial, QStringLiteral("/correctresponse = (\"a\", anyresponse)"));
    EXPECT_EQ(element->valid.fallback(), &element->correct);
    // The code is stored in the correct set and is not copied to the valid one. Listing presses
    // does not consult the fallback, whereas the any-response flag and the value kind do.
    EXPECT_EQ(pressed(element->correct), QList<int>({30}));
    EXPECT_TRUE(pressed(element->valid).isEmpty());
    // An undefined valid set answers with its fallback.
    EXPECT_TRUE(element->valid.acceptsAnyResponse());
    EXPECT_EQ(element->valid.valueKind(), ResponseValueCodes);

    ResponseTestElement* both =
        build(element::trial, QStringLiteral("/validresponse = (57) /correctresponse = (anyresponse)"));
    // Here the valid set has a value of its own, so the any-response flag of the correct set no
    // longer shows through.
    EXPECT_FALSE(both->valid.acceptsAnyResponse());
}

TEST_F(ResponseAttributesTest, ResponseTrialRules)
{
    struct Case
    {
        QString value;
        // Whether the name resolves to a trial. The lookup ignores case, so NEXT finds the same
        // trial as next.
        bool trialFound;
        QList<int> keys;
        QStringList messages;
    };
    const std::vector<Case> cases = {
        {R"(("x", next))", true, {45}, {}},
        {"(57, NEXT)", true, {57}, {}},
        {R"(("x", missing))", false, {45}, {"Could not locate trial 'missing'."}},
        // A trial is found among the trials only.
        {R"(("x", pic))", false, {45}, {"Could not locate trial 'pic'."}},
        // An unclosed quote hides the ")".
        {R"(("x, next))", false, {}, {"Missing ')'"}},
        {"next", false, {}, {"Missing '('"}},
    };
    for (const Case& c : cases) {
        const QString body = QStringLiteral("/responsetrial = ") + c.value;
        ResponseTestElement* element = build(element::trial, body);
        SCOPED_TRACE(body.toStdString());
        // The rule is appended before it is parsed, so a refused one stays without trial.
        ASSERT_EQ(element->rules.size(), 1u);
        const ResponseTrialRule& rule = *element->rules.front();
        EXPECT_EQ(rule.trial != nullptr, c.trialFound);
        if (c.trialFound) {
            EXPECT_EQ(rule.trial->name(), QStringLiteral("next"));
        }
        // The response values are kept even when the trial is not found: x still gives code 45.
        // They are empty only in the rows where a bracket is missing.
        EXPECT_EQ(pressed(*rule.values), c.keys);
        EXPECT_EQ(texts(element->collectedMessages()), c.messages);
    }
}

TEST_F(ResponseAttributesTest, ResponseMessagesRoundTheDurationToFrames)
{
    struct Case
    {
        QString value;
        double frameInterval;
        bool stimulusFound;
        qint32 duration;
        QStringList messages;
    };
    // One frame is about 16.67 ms. A duration is rounded to the nearest whole number of frames and
    // the product is then cut to an integer: 110 is 6.6 frames, so 7 frames or 116.67 ms, stored
    // as 116; 108 is 6.48 frames, so 6 frames or 100.
    const double sixtyHertz = 1000.0 / 60.0;
    const std::vector<Case> cases = {
        {R"(("a", pic, 100))", sixtyHertz, true, 100, {}},
        {R"(("a", pic, 110))", sixtyHertz, true, 116, {}},
        {R"(("a", pic, 108))", sixtyHertz, true, 100, {}},
        {R"(("a", words, 250))", 0.0, true, 250, {}},
        {R"(("a", pic, -5))", sixtyHertz, true, 0, {"-5 is invalid. Value must greater than 0."}},
        {R"(("a", nothere, 100))", sixtyHertz, false, 0, {"Could not locate stimulus 'nothere'."}},
        {R"(("a", next, 100))", sixtyHertz, false, 0, {"Could not locate stimulus 'next'."}},
    };
    for (const Case& c : cases) {
        const QString body = QStringLiteral("/responsemessage = ") + c.value;
        ResponseTestElement* element = build(element::trial, body, InputDeviceKeyboard, c.frameInterval);
        SCOPED_TRACE(body.toStdString());
        // A refused message still appends its record.
        ASSERT_EQ(element->feedbacks.size(), 1u);
        const ResponseFeedback& feedback = *element->feedbacks.front();
        EXPECT_EQ(feedback.stimulus != nullptr, c.stimulusFound);
        // Stays 0 whenever the message is refused. The negative duration is rejected after the
        // stimulus has been found, so that row has a stimulus but no duration.
        EXPECT_EQ(feedback.duration, c.duration);
        // The values are read first, so they are present in each row, including those refused for
        // their stimulus or duration.
        EXPECT_EQ(pressed(*feedback.matchValues), QList<int>({30}));
        EXPECT_EQ(texts(element->collectedMessages()), c.messages);
    }
}

TEST_F(ResponseAttributesTest, ResponseModes)
{
    struct Case
    {
        QString body;
        int mode;
        qint64 timeout; // -1: no timeout setting
        QStringList messages;
    };
    // The words are matched without regard to case. The word anykey selects the any-response mode,
    // not the any-key one. A faulty timeout still selects the timeout mode but leaves no setting
    // behind, and an unknown word leaves the mode at -1.
    const std::vector<Case> cases = {
        {"/response = free", ResponseModeFree, -1, {}},
        {"/response = Correct", ResponseModeCorrect, -1, {}},
        {"/responsemode = NORESPONSE", ResponseModeNoResponse, -1, {}},
        {"/response = anykey", ResponseModeAnyResponse, -1, {}},
        {"/response = anyresponse", ResponseModeAnyResponse, -1, {}},
        {"/response = timeout(1500)", ResponseModeTimeout, 1500, {}},
        {"/response = timeout ( 20 ) ", ResponseModeTimeout, 20, {}},
        {"/response = timeout(0)", ResponseModeTimeout, -1, {"0 is invalid. Value must greater than 1."}},
        {"/response = timeout 1500", ResponseModeTimeout, -1, {"Missing '('"}},
        {"/response = timeout(1500", ResponseModeTimeout, -1, {"Missing ')'"}},
        {"/response = free extra", ResponseModeFree, -1, {"Setting has invalid text 'extra'."}},
        {"/response = sometimes", -1, -1, {"'sometimes' is not a valid setting."}},
    };
    for (const Case& c : cases) {
        ResponseTestElement* element = build(element::trial, c.body);
        SCOPED_TRACE(c.body.toStdString());
        // None of these words names a response element, so the pointer must not have moved.
        EXPECT_EQ(element->response, element->ownResponse.get());
        EXPECT_EQ(element->response->responseMode(), c.mode);
        ExpressionSetting* timeout = element->response->timeoutSetting();
        // The setting exists exactly in the rows that expect a value. The null check below is
        // needed for the others.
        EXPECT_EQ(timeout != nullptr, c.timeout >= 0);
        if (timeout) {
            EXPECT_EQ(timeout->evaluateInteger(), c.timeout);
        }
        EXPECT_EQ(texts(element->collectedMessages()), c.messages);
    }
}

TEST_F(ResponseAttributesTest, ResponseNamesAResponseElement)
{
    ResponseTestElement* element = build(element::trial, QStringLiteral("/response = FAST"));
    // Stops the test if the name was not resolved, as the following checks would then describe the
    // element's own response.
    ASSERT_NE(element->response, element->ownResponse.get());
    EXPECT_EQ(element->response->name(), QStringLiteral("fast"));
    EXPECT_EQ(element->response->responseMode(), ResponseModeTimeout);
    EXPECT_TRUE(element->collectedMessages().isEmpty());

    // Only response elements can be named.
    ResponseTestElement* other = build(element::trial, QStringLiteral("/response = pic"));
    // The picture exists in the script but is no response element, so the word gets the same
    // message as an unknown mode and the pointer stays where it was.
    EXPECT_EQ(other->response, other->ownResponse.get());
    EXPECT_EQ(texts(other->collectedMessages()), QStringList({"'pic' is not a valid setting."}));
}

TEST_F(ResponseAttributesTest, ResponseWindows)
{
    struct Case
    {
        QString body;
        bool stimulusSet;
        QString center;
        QString width;
        QStringList messages;
    };
    // The width may equal twice the centre: 1000 passes for 500, while 1200 is refused. Centre and
    // width are stored before the width and the stimulus are judged, so refused rows keep both
    // texts and lack just the stimulus. A sound is accepted here.
    const std::vector<Case> cases = {
        {"/response = Window(500, 200, pic)", true, "500", "200", {}},
        {"/response = WINDOW(500 1000 pic)", true, "500", "1000", {}},
        {"/response = window(500, 1200, pic)",
         false,
         "500",
         "1200",
         {"Invalid setting. Window width must not be greater than twice the window center."}},
        {"/response = window(500, 200, nothere)",
         false,
         "500",
         "200",
         {"Could not locate stimulus 'nothere'."}},
        {"/response = window(500, 200, beep) x", true, "500", "200", {"Setting has invalid text 'x'."}},
        {"/response = window 500, 200, pic", false, QString(), QString(), {"Missing '('"}},
    };
    for (const Case& c : cases) {
        ResponseTestElement* element = build(element::trial, c.body);
        SCOPED_TRACE(c.body.toStdString());
        ResponseWindow& window = element->response->window();
        // The mode is already switched when the rest of the value is read, so it holds even for
        // the row without brackets.
        EXPECT_EQ(element->response->responseMode(), ResponseModeWindow);
        EXPECT_EQ(window.stimulus != nullptr, c.stimulusSet);
        // A null text: the setting keeps its default.
        if (!c.center.isNull()) {
            EXPECT_EQ(window.centerSetting->text(), c.center);
            EXPECT_EQ(window.width->text(), c.width);
        }
        EXPECT_EQ(texts(element->collectedMessages()), c.messages);
    }

    // The width is judged against the current centre, which the maximum centre limits.
    ResponseTestElement* limited = build(element::trial, QString());
    limited->response->window().maximumCenter->setText(QStringLiteral("300"));
    // Calls the parser directly to see its return value, the number of characters read: 22 counts
    // the leading space as well. The maximum of 300 replaces the centre of 500, so the widest
    // window is 600, and 700 is refused although it is below twice 500.
    EXPECT_EQ(limited->parseResponse(QStringLiteral(" window(500, 600, pic)"), limited->response), 22);
    EXPECT_EQ(limited->parseResponse(QStringLiteral(" window(500, 700, pic)"), limited->response), -1);
    EXPECT_EQ(
        texts(limited->collectedMessages()),
        QStringList({"Invalid setting. Window width must not be greater than twice the window center."}));
}

TEST_F(ResponseAttributesTest, ResponseWindowStimuliAndConditions)
{
    // All four attributes stand in one body and must each fill their own field. The empty brackets
    // are valid and give an empty list without a message.
    ResponseTestElement* element = build(
        element::response,
        QStringLiteral("/rwstimulus = pic /rwhitstimulus = words /rwinccondition = [(80, 50) (90, 100)] "
                       "/rwdeccondition = [ ]"));
    ResponseWindow& window = element->response->window();
    ASSERT_NE(window.stimulus, nullptr);
    EXPECT_EQ(window.stimulus->name(), QStringLiteral("pic"));
    ASSERT_NE(window.hitStimulus, nullptr);
    EXPECT_EQ(window.hitStimulus->name(), QStringLiteral("words"));
    EXPECT_EQ(conditions(window.incrementConditions.get()),
              (std::vector<std::pair<int, int>>{{80, 50}, {90, 100}}));
    EXPECT_TRUE(conditions(window.decrementConditions.get()).empty());
    EXPECT_TRUE(element->collectedMessages().isEmpty());

    struct Case
    {
        QString body;
        std::vector<std::pair<int, int>> stored;
        QStringList messages;
    };
    // Percentages run from 0 to 100 with both ends accepted, while offsets may be negative, as in
    // (0, -20). Conditions may be separated by a semicolon or a space. A bad number is reported
    // with the whole value quoted, not just the condition at fault.
    const std::vector<Case> cases = {
        {"/rwinccondition = [(0, -20); (100, 0)]", {{0, -20}, {100, 0}}, {}},
        // A missing offset reads as -1.
        {"/rwinccondition = [(50)]", {{50, -1}}, {}},
        // Conditions before a refused one stay.
        {"/rwinccondition = [(80, 50) (120, 10)]",
         {{80, 50}},
         {"'[(80, 50) (120, 10)]' is not a valid setting."}},
        {"/rwinccondition = [(-1, 10)]", {}, {"'[(-1, 10)]' is not a valid setting."}},
        {"/rwinccondition = [(x, 10)]", {}, {"'[(x, 10)]' is not a valid setting."}},
        {"/rwinccondition = (80, 50)", {}, {"Missing '['"}},
        {"/rwinccondition = [(80, 50)", {}, {"Missing ']'"}},
        {"/rwinccondition = [80, 50]", {}, {"Missing '('"}},
        {"/rwinccondition = [(80, 50]", {}, {"Missing ')'"}},
        {"/rwinccondition = [(80, 50)] (1, 2)", {{80, 50}}, {"Setting has invalid text '(1, 2)'."}},
        // Each command appends to the list.
        {"/rwinccondition = [(10, 1)] /rwinccondition = [(20, 2)]", {{10, 1}, {20, 2}}, {}},
        {"/rwstimulus = nothere", {}, {"Could not locate stimulus 'nothere'."}},
    };
    for (const Case& c : cases) {
        ResponseTestElement* e = build(element::response, c.body);
        SCOPED_TRACE(c.body.toStdString());
        // For the row about a missing stimulus the list is empty anyway, and the message is what
        // matters.
        EXPECT_EQ(conditions(e->response->window().incrementConditions.get()), c.stored);
        EXPECT_EQ(texts(e->collectedMessages()), c.messages);
    }
}

TEST_F(ResponseAttributesTest, QuitCommands)
{
    struct Case
    {
        QString value;
        // A sum of bits: alt is 1, ctrl 2, shift 4 and win 8, so ctrl+shift gives 6.
        qint32 modifiers;
        int keyCharacter;
        qint32 keyCode;
        QStringList messages;
    };
    // A quoted character is stored in upper case, so q becomes Q and 0xE4 becomes 0xC4, while a
    // bare number is a key code from 1 to 255. An empty part between two plus signs is skipped. A
    // space before a plus sign belongs to the word, which is why 'WIN ' is refused, but a space
    // after the opening bracket is not.
    const std::vector<Case> cases = {
        {"(ctrl+shift+'q')", 6, 'Q', 0, {}},
        {"(Alt+65)", 1, 0, 65, {}},
        {"( WIN + \"x\" )", 0, 0, 0, {"'WIN ' is not a valid setting."}},
        {"(win+\"x\")", 8, 'X', 0, {}},
        {"(ctrl+256)", 2, 0, 0, {"'256' is not a valid setting."}},
        {"(ctrl+0)", 2, 0, 0, {"'0' is not a valid setting."}},
        {"(ctrl +q)", 0, 0, 0, {"'ctrl ' is not a valid setting."}},
        {"(ctrl++'\xc3\xa4')", 2, 0xC4, 0, {}},
        // A character outside Latin-1 is ignored.
        {"(ctrl+'\xe2\x82\xac')", 2, 0, 0, {}},
        {"ctrl+q", 0, 0, 0, {"Missing '('"}},
        {"(ctrl+q", 0, 0, 0, {"Missing ')'"}},
        {"(alt+'x') more", 1, 'X', 0, {"Setting has invalid text 'more'."}},
    };
    for (const Case& c : cases) {
        const QString body = QStringLiteral("/quitcommand = ") + c.value;
        ResponseTestElement* element = build(element::defaults, body);
        SCOPED_TRACE(body.toStdString());
        EXPECT_EQ(texts(element->collectedMessages()), c.messages);
        // A missing bracket is noticed before a command is created, so the pointer is null and
        // must not be followed below. Other refusals leave a command with the parts read so far:
        // ctrl+256 keeps modifier 2 and no key.
        if (c.messages.size() == 1 && c.messages.front().startsWith(QStringLiteral("Missing '"))) {
            EXPECT_EQ(element->quit, nullptr);
            continue;
        }
        ASSERT_NE(element->quit, nullptr);
        EXPECT_EQ(element->quit->modifiers, c.modifiers);
        EXPECT_EQ(element->quit->keyCharacter, c.keyCharacter);
        EXPECT_EQ(element->quit->keyCode, c.keyCode);
    }
}

TEST_F(ResponseAttributesTest, Masks)
{
    struct Case
    {
        QString body;
        QStringList patterns;
        QStringList messages;
    };
    // The expected pattern is taken from the table the parser names refer to, so changing a
    // built-in pattern does not require editing these rows.
    const QString integer = QString::fromLatin1(InputMaskPatterns[inputMaskIndex(QStringLiteral("integer"))]);
    const QString zip = QString::fromLatin1(InputMaskPatterns[inputMaskIndex(QStringLiteral("uszipcode"))]);
    const std::vector<Case> cases = {
        {"/mask = integer", {integer}, {}},
        {"/mask = USZipCode /mask = integer", {zip, integer}, {}},
        {"/mask = integer digits", {integer}, {"Setting has invalid text 'digits'."}},
        // Any other first word makes the whole value, trimmed, one pattern.
        {"/mask =  ^[0-9]{3}$  ", {"^[0-9]{3}$"}, {}},
        {"/mask = \"abc\"", {"\"abc\""}, {}},
        {"/mask = numbers only", {"numbers only"}, {}},
        {"/mask = ([a-z]", {}, {"Invalid regular expression: unexpected end."}},
    };
    for (const Case& c : cases) {
        ResponseTestElement* element = build(element::textbox, c.body);
        SCOPED_TRACE(c.body.toStdString());
        QStringList patterns;
        for (int i = 0; i < element->masks.size(); ++i)
            patterns << element->masks.at(i).pattern();
        // Each mask attribute appends, so the order follows the script. An invalid expression adds
        // no entry and is reported instead.
        EXPECT_EQ(patterns, c.patterns);
        EXPECT_EQ(texts(element->collectedMessages()), c.messages);
    }

    // positiveinteger accepts 1,000 and +7 and refuses 0.
    ResponseTestElement* element = build(element::openended, QStringLiteral("/mask = positiveinteger"));
    // Stops the test before at(0) is called on an empty list.
    ASSERT_EQ(element->masks.size(), 1);
    EXPECT_TRUE(element->masks.at(0).matches(QStringLiteral("1,000")));
    EXPECT_TRUE(element->masks.at(0).matches(QStringLiteral("+7")));
    EXPECT_FALSE(element->masks.at(0).matches(QStringLiteral("0")));
}
