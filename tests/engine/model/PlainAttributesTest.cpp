// Which parser reads an attribute of a plain element, and where the result is kept: one row per
// family of parsers (the parsers themselves have their own tests).

#include "engine/attributes/EventList.h"
#include "engine/attributes/ResponseFeedback.h"
#include "engine/attributes/ResponseTrialRule.h"
#include "engine/display/ARFont.h"
#include "engine/expressions/ARExtent.h"
#include "engine/expressions/ColorSetting.h"
#include "engine/expressions/ExpressionSetting.h"
#include "engine/language/KeywordCodes.h"
#include "engine/language/KeywordTables.h"
#include "engine/model/PlainElement.h"
#include "engine/responses/Response.h"
#include "engine/script/DefaultsElement.h"
#include "engine/script/Script.h"
#include "engine/selection/Counter.h"
#include "engine/stimuli/Item.h"
#include "engine/stimuli/Shape.h"
#include "engine/stimuli/Stimulus.h"
#include "engine/stimuli/Text.h"
#include "engine/stimuli/VisualStimulus.h"
#include "engine/survey/Survey.h"
#include "engine/survey/OptionItem.h"
#include "engine/survey/SurveyItem.h"

#include "tests/support/MessageCapture.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <functional>

namespace arvella::testing {
namespace {

using namespace element;

// What the element's attributes keep, whichever class holds them.
const PlainAttributes& attributesOf(Element& element)
{
    // The pointer cast yields null for anything that is not a PlainElement, which leads on to the
    // Stimulus branch. So a reader gets the same view of the attributes from either base class.
    if (auto* plain = dynamic_cast<PlainElement*>(&element))
        return plain->attributes();
    // A cast to a reference throws std::bad_cast when it fails, so an element with neither base
    // ends the test here and is never read through a wrong type.
    return dynamic_cast<Stimulus&>(element).attributes();
}

// Flattens a setting to one comparable line, for example "300 axis 0 unit 5". A missing setting
// becomes the word "null", which keeps it apart from a setting whose text is empty.
QString settingText(const ExpressionSetting* setting)
{
    if (!setting)
        return QStringLiteral("null");
    // Each arg() call fills the lowest marker left in the string, including text already put in.
    // "20%" passes because a space follows its percent sign; a setting text with a digit after the
    // sign would be taken for a marker.
    return QStringLiteral("%1 axis %2 unit %3").arg(setting->text()).arg(setting->axis()).arg(setting->defaultUnit());
}

using Reader = std::function<QString(Element&)>;

// One row of the table: body is parsed as the attributes of an element of the given type, and read
// reduces whatever field the row is about to a string. That lets rows about fonts, lists and ports
// share one comparison.
struct Case
{
    const char* what;
    ElementTypeCode type;
    const char* body;
    Reader read;
    const char* expected;
    // An empty list is a check too: the row then fails if the element reports anything at all.
    QStringList messages; // "E:" errors and "W:" warnings, in order
};

class PlainAttributesTest : public MessageCaptureTest
{
protected:
    // The element, built from body, with the stimuli, trials and selectors that bodies name.
    Element* build(ElementTypeCode type, const char* body)
    {
        // Has to come first, since the kind given to a message depends on whether the script is
        // building, and the rows expect script errors.
        script->setBuilding(true);
        // The helpers must exist before the body is parsed and built, or rows such as "[1-3 = t]",
        // "(txt, 500)" and "/select = c" would name elements the script cannot find.
        script->adoptElement(createPlainElement(element::text, QStringLiteral("txt")));
        script->adoptElement(createPlainElement(element::trial, QStringLiteral("t")));
        script->createElement<Counter>(QStringLiteral("c"), QString());
        // Types that need no name are made without one, as a script would declare them; the others
        // are all called "e", which works because each build starts from a new script.
        const QString name = elementSchema(type).requiresName ? QStringLiteral("e") : QString();
        // The script takes ownership, so the pointer handed back is good only until the script is
        // replaced.
        Element* element = script->adoptElement(createPlainElement(type, name));
        // The parser is given what follows the opening tag: a space, the body and the closing tag.
        // Passing both strings to a single arg() call fills the markers in one pass, so a percent
        // sign in the body is left alone.
        const QString text = QStringLiteral(" %1 </%2>").arg(QLatin1String(body), elementTypeKeyword(type));
        element->parseDefinition(text, 0);
        // Building works on what parsing stored, so it comes second; messages from both steps end
        // up in the one list that messagesOf reads.
        element->build();
        return element;
    }
};

QStringList messagesOf(const Element& element)
{
    QStringList texts;
    for (const RuntimeMessage& message : element.collectedMessages()) {
        // Only ScriptError gets the "E:" prefix. Every other kind, execution errors included,
        // would show as "W:".
        const bool error = message.kind() == RuntimeMessageKind::ScriptError;
        texts << (error ? QStringLiteral("E:") : QStringLiteral("W:")) + message.text();
    }
    return texts;
}

// Gives readers a value even when the attribute was never stored, so they need no null check of
// their own. Readers that go on to dereference a member, such as events or device, still depend on
// the row having set it.
const PlainAttributeValue& valueOf(Element& element, AttributeCode code)
{
    // Static because a reference to it is returned and must outlive the call.
    static const PlainAttributeValue none;
    const PlainAttributeValue* value = attributesOf(element).value(code);
    return value ? *value : none;
}

TEST_F(PlainAttributesTest, EachParserFamilyStoresWhereTheElementKeepsIt)
{
    // Many readers cast to a reference of the class expected to hold the field, so a row also
    // fails, by exception, when the factory makes another class for that type.
    const Case cases[] = {
        {"keyword", picture, "/halign = right",
         [](Element& e) { return QString::number(dynamic_cast<VisualStimulus&>(e).horizontalAlignment()); }, "2",
         {}},
        {"refused keyword keeps the default", picture, "/halign = middle",
         [](Element& e) { return QString::number(dynamic_cast<VisualStimulus&>(e).horizontalAlignment()); }, "0",
         {"E:'middle' is not a valid setting."}},
        {"expression", trial, "/timeout = values.limit",
         [](Element& e) { return settingText(valueOf(e, attr::timeout).first.get()); }, "values.limit axis -1 unit -1", {}},
        {"measure along its axis", picture, "/width = 20% /vposition = 30",
         [](Element& e) {
             // The width comes as a pointer and may be absent, while the vertical position is a
             // reference; settingText takes a pointer, hence the address-of on the second.
             auto& picture = dynamic_cast<VisualStimulus&>(e);
             return settingText(picture.widthSetting()) + u'|' + settingText(&picture.verticalPosition());
         },
         "20% axis 0 unit 5|30 axis 1 unit 3", {}},
        {"empty expression", trial, "/trialduration = ",
         [](Element& e) { return settingText(valueOf(e, attr::trialduration).first.get()); }, "null",
         {"E:'' is not a valid setting."}},
        {"quoted string", data, "/file = \"out.txt\"", [](Element& e) { return valueOf(e, attr::file).text; },
         "out.txt", {}},
        {"caption with escapes", caption, "/caption = \"say ~\"hi~\"\"",
         [](Element& e) { return dynamic_cast<SurveyItem&>(e).caption(); }, "say \"hi\"", {}},
        {"instruction label", instruct, "/nextlabel = \"Go\" /finish = \"Done\"",
         [](Element& e) { return valueOf(e, attr::nextlabel).text + u'|' + valueOf(e, attr::lastlabel).text; },
         "Go|Done", {}},
        {"colour and txcolor share a field", text, "/color = (1, 2, 3) /txcolor = red",
         [](Element& e) { return QString::number(dynamic_cast<Text&>(e).textColor().constant(ColorSetting::Red)); },
         "255", {}},
        {"new colour of a survey item", textbox, "/txcolor = (values.r, 0, 0)",
         [](Element& e) {
             // The red channel is an expression here, so its setting is read; the row above had a
             // fixed colour and could ask for the constant.
             return settingText(dynamic_cast<SurveyItem&>(e).textColor()->channelSetting(ColorSetting::Red));
         },
         "values.r axis -1 unit -1", {}},
        {"font and fontstyle share a font", text,
         "/font = (\"Verdana\", 16, 700, 0, 0) /fontstyle = (\"Tahoma\") /italic = true",
         [](Element& e) {
             // Later attributes change only what they name: the face goes from Verdana to Tahoma,
             // the weight 700 stays from /font, and /italic turns the 0 of /font into 1.
             const ARFont& font = *dynamic_cast<Text&>(e).ownFont();
             return QStringLiteral("%1 %2 %3").arg(font.face()).arg(font.weight()).arg(font.italic());
         },
         "Tahoma 700 1", {}},
        {"size in pixels", openended, "/size = (300, 30)",
         [](Element& e) { return settingText(valueOf(e, attr::size).first.get()); }, "300 axis 0 unit 5", {}},
        {"size in percent", textbox, "/size = (30, 5)",
         [](Element& e) { return settingText(dynamic_cast<SurveyItem&>(e).heightSetting()); }, "5 axis 1 unit 3", {}},
        {"event list", block, "/trials = [1-3 = t]",
         [](Element& e) {
             // The range includes both ends and entries count from 1, so "1-3" gives three entries
             // and entry(3) is the last.
             const EventList& list = *valueOf(e, attr::trials).events;
             return QStringLiteral("%1 %2").arg(list.size()).arg(list.entry(3) != nullptr);
         },
         "3 1", {}},
        {"event list naming the wrong family", block, "/trials = [1 = txt]",
         [](Element& e) { return QString::number(valueOf(e, attr::trials).events->size()); }, "1",
         {"E:Could not locate element 'txt'."}},
        {"survey pages only", element::survey, "/pages = [1 = t]",
         [](Element& e) { return QString::number(dynamic_cast<Survey&>(e).pageList().members().size()); }, "0",
         // Validated, the survey also finds no folder for its file in a script without a path, and
         // the entry empty.
         {"E:Could not add 't' to event list.", "E:Unable to access the data file at \"\". Verify this is a valid path.",
          "E:trial 1 is unassigned."}},
        {"event commands append", trial, "/ontrialbegin = [values.a = 1] /ontrialbegin = [values.b = 2]",
         [](Element& e) {
             // commands() is not const, but attributesOf returns a const reference. The cast is
             // valid because the element itself was not created const.
             return QString::number(const_cast<PlainAttributes&>(attributesOf(e)).commands().onTrialBegin.size());
         },
         "2", {}},
        {"response values under the trial's device", trial, "/inputdevice = mouse /validresponse = (lbuttondown)",
         [](Element& e) { return QString::number(valueOf(e, attr::inputdevice).device->kind); }, "8", {}},
        {"feedback rounded to frames", trial, "/correctmessage = (txt, 500)",
         [](Element& e) {
             const ResponseFeedback& feedback = *valueOf(e, attr::correctmessage).feedback.front();
             return QStringLiteral("%1 %2").arg(feedback.kind).arg(feedback.stimulus != nullptr);
         },
         "1 1", {}},
        {"own response element", trial, "/responsemode = timeout(800)",
         [](Element& e) { return QString::number(attributesOf(e).response()->responseMode()); }, "5", {}},
        {"stimulus items", text, "/items = (\"a\", \"b\")",
         [](Element& e) {
             // Items are read through the Stimulus interface, by index from 0, with item() filling
             // its second argument.
             QStringList items;
             Stimulus* stimulus = Stimulus::fromElement(&e);
             for (int i = 0; i < stimulus->itemCount(); ++i) {
                 QString item;
                 stimulus->item(i, item);
                 items << item;
             }
             return items.join(u',');
         },
         "a,b", {}},
        {"port items as bytes", port, "/port = lpt1 /items = (1, 255)",
         [](Element& e) { return QString::number(Stimulus::fromElement(&e)->itemFormat()); }, "2", {}},
        {"item selector named", picture, "/select = c",
         [](Element& e) { return Stimulus::fromElement(&e)->itemSelection()->name(); }, "c", {}},
        {"port", port, "/port = lpt2",
         [](Element& e) {
             // The digit at the end of "lpt2" arrives as the port number, apart from the kind.
             const PortSetting& port = valueOf(e, attr::port).port;
             return QStringLiteral("%1 %2").arg(port.kind).arg(port.portNumber);
         },
         "6 2", {}},
        {"options emptied by each command", radiobuttons, "/options = (\"a\", \"b\") /options = (\"c\")",
         [](Element& e) { return dynamic_cast<OptionItem&>(e).options().join(u','); }, "c", {}},
        {"other option appended to the options", checkboxes, "/options = (\"a\") /other = \"More:\"",
         [](Element& e) { return dynamic_cast<OptionItem&>(e).options().join(u','); }, "a,More:", {}},
        {"summary data switches", summarydata, "/columns = [a] /labels = false /separatefiles = true",
         [](Element& e) {
             // The two switches sit in different members of scalar: labels in flag, separatefiles
             // in integer. A reader has to use the member that the attribute's parser fills.
             return QStringLiteral("%1 %2").arg(valueOf(e, attr::labels).scalar.flag).arg(valueOf(e, attr::separatefiles).scalar.integer);
         },
         "0 1", {}},
        {"obsolete attribute", picture, "/numitems = 3",
         [](Element&) { return QString(); }, "", {"W:This command is obsolete and will be ignored."}},
        {"plug-in settings by name", eyetracker, "/plugin = \"tobii\" /calibration = \"9\"",
         [](Element& e) { return attributesOf(e).namedValues().value(QStringLiteral("calibration")); }, "9", {}},
        {"response element's own fields", response, "/mode = anykey /rwcenter = 300 /srsignal = phrase",
         [](Element& e) {
             auto& response = dynamic_cast<Response&>(e);
             return QStringLiteral("%1 %2 %3")
                 .arg(response.responseMode())
                 .arg(response.window().centerSetting->text())
                 .arg(response.signal());
         },
         "1 300 2", {}},
        {"unknown attribute", shape, "/shape = circle /size = (10, 10) /bogus = 1",
         [](Element& e) { return QString::number(dynamic_cast<Shape&>(e).shapeKind()); }, "0",
         {"W:/bogus is not a known attribute."}},
    };
    for (const Case& c : cases) {
        // All rows share the same two EXPECT lines, so a failure needs the row's description to be
        // traceable.
        SCOPED_TRACE(c.what);
        // A fresh script per case.
        TearDown();
        // The framework has already run SetUp once and will run TearDown at the end, so the calls
        // go in this order to stay paired. Without the reset, "e", "txt" and "t" would already be
        // taken from the second row on.
        SetUp();
        Element* element = build(c.type, c.body);
        EXPECT_EQ(c.read(*element).toStdString(), std::string(c.expected));
        // Joining the texts checks number, order, kind and wording in one comparison.
        EXPECT_EQ(messagesOf(*element).join(u'\n').toStdString(), c.messages.join(u'\n').toStdString());
    }
}

TEST_F(PlainAttributesTest, SubjectGroupsOfAnExptAreWhatGroupAssignmentReads)
{
    // "1, 3 of 4" splits into the list {1, 3} and the total 4, checked separately below.
    Element* expt = build(element::expt, "/subjects = (1, 3 of 4) /groupassignment = random");
    SubjectGroups* groups = expt->subjectGroups();
    ASSERT_NE(groups, nullptr);
    EXPECT_EQ(groups->groupCount, 4);
    EXPECT_EQ(groups->groups, (QList<qint32>{1, 3}));
    EXPECT_EQ(groups->method, 1);
    // The assigned group is set by hand, so the result does not hang on the random assignment; 2
    // is not in {1, 3}.
    groups->assignedGroup = 2;
    EXPECT_FALSE(groups->includesAssignedGroup());

    // An expt without /subjects runs for every group; a block takes no groups at all.
    Element* open = script->adoptElement(createPlainElement(element::expt, QStringLiteral("open")));
    ASSERT_NE(open->subjectGroups(), nullptr);
    EXPECT_TRUE(open->subjectGroups()->includesAssignedGroup());
    Element* block = script->adoptElement(createPlainElement(element::block, QStringLiteral("b")));
    // Null is the normal answer for a type without groups, so callers have to test the pointer.
    EXPECT_EQ(block->subjectGroups(), nullptr);
}

TEST_F(PlainAttributesTest, RefusedResponseRulesLeaveNoRecordWithoutTarget)
{
    // A rule or a feedback record is kept only with the trial or stimulus it names, so nothing
    // the run walks lacks its target.
    Element* trial = build(element::trial,
                           "/responsetrial = (\"a\", t) /responsetrial = (\"b\", nosuchtrial) "
                           "/responsemessage = (\"a\", txt, 100) /responsemessage = (\"b\", nosuchstimulus, 100)");
    const PlainAttributeValue& rules = valueOf(*trial, attr::responsetrial);
    // Two rules were written and one names no existing trial, so one remains. The assertion is
    // fatal because front() on an empty container is undefined.
    ASSERT_EQ(rules.responseTrials.size(), 1u);
    EXPECT_NE(rules.responseTrials.front()->trial, nullptr);
    const PlainAttributeValue& feedback = valueOf(*trial, attr::responsemessage);
    ASSERT_EQ(feedback.feedback.size(), 1u);
    EXPECT_NE(feedback.feedback.front()->stimulus, nullptr);
    // One message for each refused command, and none for the two that were kept; the texts are
    // printed if the count is off.
    EXPECT_EQ(messagesOf(*trial).size(), 2) << messagesOf(*trial).join(u'|').toStdString();
}

TEST_F(PlainAttributesTest, FactoryMakesTheBaseEachTypeNeeds)
{
    // Walks every type code, so a type added to the range is covered without touching the test.
    for (ElementTypeCode type = 0; type < ElementTypeCount; ++type) {
        std::unique_ptr<Element> element = createPlainElement(type, QStringLiteral("x%1").arg(type));
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->elementType(), type);
        // systembeep is listed by itself so that it must count as a stimulus whatever
        // isStimulusType says of it.
        EXPECT_EQ(element->isStimulus(), isStimulusType(type) || type == element::systembeep) << type;
        // Comparing two booleans checks both directions: the response type must be a Response, and
        // no other type may be one.
        EXPECT_EQ(dynamic_cast<Response*>(element.get()) != nullptr, type == element::response) << type;
        EXPECT_EQ(dynamic_cast<Item*>(element.get()) != nullptr, type == element::item) << type;
    }
    // The codes just outside either end of the range give null, not an exception, so a caller with
    // an unchecked code must test the result.
    EXPECT_EQ(createPlainElement(-1, QString()), nullptr);
    EXPECT_EQ(createPlainElement(ElementTypeCount, QString()), nullptr);
}

} // namespace
} // namespace arvella::testing
