/*
 * Checks which input events a trial accepts as valid or correct, and which events its response
 * values produce when a response has to be generated. Each test builds a small trial from script
 * text. Events then go one way through responseMatch() and the validity checks, or come the other
 * way out of count() and valueAt(), which turn an index into an event or a text. Both directions
 * have to agree, so generated key codes are fed back into the matching. Hits on stimuli rest on
 * rectangles set by hand after the build, and random points on the fixed size of the display.
 */
#include "engine/responses/ResponseValues.h"

#include "engine/expressions/RandomGenerator.h"
#include "engine/flow/Trial.h"
#include "engine/host/RuntimeMessage.h"
#include "engine/devices/KeyCodes.h"
#include "engine/script/Script.h"
#include "engine/stimuli/Stimulus.h"
#include "tests/support/DisplayTestSupport.h"
#include "tests/support/MessageCapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <set>

using namespace arvella;
using arvella::testing::g_sent;

namespace {

// Fixes the screen at 1024 x 768, so that the range of random mouse points is known: 0 to 1023
// across and 0 to 767 down.
class SizedDisplay final : public arvella::testing::StubDisplay
{
public:
    explicit SizedDisplay(RunContext& context) : StubDisplay(context)
    {
        m_refreshRate = 60;
        m_screenRect = QRect(0, 0, 1024, 768);
    }
};

// A script with two text stimuli laid out side by side (a at 100,100 and b at 300,100, each
// 50 x 50) and one trial t built from the body, through the script's own build.
class ValuesScript
{
public:
    explicit ValuesScript(const QString& trialBody)
    {
        display = std::make_unique<SizedDisplay>(context);
        script->createBuiltInElements();
        // The body replaces %1 and may hold any attributes of the trial. Only a and b are in
        // /stimulusframes; c exists as an element but is not shown by the trial and gets no
        // rectangle below, which makes it the case of a listed stimulus without an area.
        const QString text = QStringLiteral("<text a> /items = (\"A\") </text>\n<text b> /items = (\"B\") </text>\n"
                                            "<text c> /items = (\"C\") </text>\n"
                                            "<trial t> /stimulusframes = [1 = a, b] %1 </trial>\n")
                                 .arg(trialBody);
        const QString path = QDir(dir.path()).filePath(QStringLiteral("values.arx"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(text.toUtf8());
        file.close();
        g_sent.clear();
        built = script->buildScript(path, text);
        trial = dynamic_cast<Trial*>(script->findElement(ElementFamily::Trials, QStringLiteral("t")));
        // Done after the build, so that hit tests rest on these numbers and not on the laid-out
        // text. Both lookups are used unchecked: a and b have to exist even when the trial body is
        // refused.
        stimulus("a")->setRect({100, 100, 50, 50});
        stimulus("b")->setRect({300, 100, 50, 50});
    }

    Stimulus* stimulus(const char* name) const
    {
        return Stimulus::fromElement(script->findStimulus(QLatin1String(name)));
    }
    int device() const { return trial->inputDevice().kind; }
    // The event is first turned into a match by the trial and only then judged; correct() takes
    // the same first step, so both judge the same match.
    bool valid(const ResponseEvent& event) { return trial->isValidResponse(trial->responseMatch(event)); }
    bool correct(const ResponseEvent& event) { return trial->isCorrectResponse(trial->responseMatch(event)); }
    // Texts only, without the attribute names; empty when no script error was reported since the
    // constructor cleared g_sent.
    QString errors() const
    {
        QStringList list;
        for (const RuntimeMessage& message : g_sent) {
            if (message.kind() == RuntimeMessageKind::ScriptError)
                list << message.text();
        }
        return list.join(u'\n');
    }

    QTemporaryDir dir;
    arvella::testing::CapturingContext context;
    // Needs the context declared above it, since its address is taken here; the reverse order of
    // destruction keeps the context alive until display and script are gone.
    std::unique_ptr<Script> script = Script::create(&context);
    std::unique_ptr<SizedDisplay> display;
    bool built = false;
    Trial* trial = nullptr;
};

// Serves every device that answers with a number: keys, ports, joystick and voice key. A negative
// code is the release of a key, and 0 is the empty response.
ResponseEvent key(qint32 code)
{
    ResponseEvent event;
    event.code = code;
    return event;
}

// The index says which mouse event happened, for instance 1 for the left button going down and 6
// for a move; the point matters only where stimuli are listed.
ResponseEvent mouse(qint32 index, qint32 x, qint32 y)
{
    ResponseEvent event;
    event.eventIndex = index;
    event.x = x;
    event.y = y;
    return event;
}

// Sets the text alone, as for the speech and open-ended devices; the code keeps its default.
ResponseEvent spoken(const char* text)
{
    ResponseEvent event;
    event.text = QString::fromUtf8(text);
    return event;
}

TEST(ResponseValuesMatching, ValidResponsesPerDevice)
{
    struct Case
    {
        const char* body;
        ResponseEvent event;
        bool valid;
    };
    // Stimulus a covers 100 to 149 in both directions, so (149, 149) hits and (150, 120) misses. A
    // time-out alone does not make the empty response valid: code 0 passes only where noresponse
    // is listed. What any response covers depends on the device: keys end at 255, the joystick
    // refuses 66, the voice key takes 1 only, and the mouse accepts a move that would never hit a
    // listed stimulus.
    const Case cases[] = {
        // Keys: a character sets its key whatever the case; a digit also its keypad key.
        {"/validresponse = (\"a\", \"A\")", key(30), true},
        {"/validresponse = (\"a\", \"A\")", key(48), false},
        {"/validresponse = (\"a\")", key(-30), false},
        {"/validresponse = (\"5\")", key(6), true},
        {"/validresponse = (\"5\")", key(76), true},
        {"/validresponse = (\"5\")", key(77), false},
        {"/validresponse = (-57)", key(-57), true},
        {"/validresponse = (-57)", key(57), false},
        {"/validresponse = (NORESPONSE, \"a\") /timeout = 1000", key(0), true},
        {"/validresponse = (\"a\") /timeout = 1000", key(0), false},
        // Any response: only what a key can give.
        {"/validresponse = (*)", key(255), true},
        {"/validresponse = (*)", key(256), false},
        {"/validresponse = (anyresponse)", key(-30), false},
        {"/inputdevice = lpt1 /validresponse = (1, 128)", key(128), true},
        {"/inputdevice = lpt1 /validresponse = (1, 128)", key(2), false},
        // Joystick controls by name.
        {"/inputdevice = joystick /validresponse = (button1, left)", key(2), true},
        {"/inputdevice = joystick /validresponse = (button1, left)", key(37), true},
        {"/inputdevice = joystick /validresponse = (button1, left)", key(3), false},
        {"/inputdevice = joystick /validresponse = (noresponse, up) /timeout = 1000", key(0), true},
        {"/inputdevice = joystick /validresponse = (*)", key(66), false},
        // Mouse events by name, or listed stimuli hit by a press.
        {"/inputdevice = mouse /validresponse = (lbuttondown)", mouse(1, 5, 5), true},
        {"/inputdevice = mouse /validresponse = (lbuttondown)", mouse(2, 5, 5), false},
        {"/inputdevice = mouse /validresponse = (a)", mouse(1, 120, 120), true},
        {"/inputdevice = mouse /validresponse = (a)", mouse(9, 149, 149), true},
        {"/inputdevice = mouse /validresponse = (a)", mouse(1, 150, 120), false},
        {"/inputdevice = mouse /validresponse = (a)", mouse(1, 320, 120), false},
        {"/inputdevice = mouse /validresponse = (a)", mouse(6, 120, 120), false},
        {"/inputdevice = mouse /validresponse = (*)", mouse(6, 0, 0), true},
        {"/inputdevice = mouse /validresponse = (*)", mouse(-1, 0, 0), false},
        // A moving pointer never hits; a click does.
        {"/inputdevice = mouseover /validresponse = (a, b)", mouse(6, 320, 120), false},
        {"/inputdevice = mouseover /validresponse = (a, b)", mouse(1, 320, 120), true},
        {"/inputdevice = touchscreen /validresponse = (*)", mouse(2, 120, 120), false},
        {"/inputdevice = touchscreen /validresponse = (*)", mouse(0, 120, 120), true},
        // Spoken answers: listed texts normalised, the recognised text compared as it is.
        {"/inputdevice = speech /validresponse = (\"  Good   Morning \")", spoken("GOOD MORNING"), true},
        {"/inputdevice = speech /validresponse = (\"  Good   Morning \")", spoken("good  morning"), false},
        {"/inputdevice = openended /validresponse = (\"Paris\")", spoken("paris"), true},
        {"/inputdevice = openended /validresponse = (\"Paris\")", spoken(" paris"), false},
        // The voice key gives one response only.
        {"/inputdevice = voicekey /validresponse = (*)", key(1), true},
        {"/inputdevice = voicekey /validresponse = (*)", key(2), false},
    };
    for (const Case& c : cases) {
        ValuesScript run{QLatin1String(c.body)};
        SCOPED_TRACE(c.body);
        // Ends the whole test at the first script that fails to build, so later rows are then not
        // tried.
        ASSERT_TRUE(run.built) << run.errors().toStdString();
        EXPECT_EQ(run.errors(), QString());
        EXPECT_EQ(run.valid(c.event), c.valid) << "code " << c.event.code << " index " << c.event.eventIndex;
    }
}

TEST(ResponseValuesMatching, CorrectResponsesAreValidAndOnlyTheyAreCorrect)
{
    {
        // Code 30 is in both lists, 48 only among the valid values and 46 in neither.
        ValuesScript run{QStringLiteral("/validresponse = (\"a\", \"b\") /correctresponse = (\"a\")")};
        ASSERT_TRUE(run.built) << run.errors().toStdString();
        EXPECT_TRUE(run.valid(key(30)));
        EXPECT_TRUE(run.correct(key(30)));
        EXPECT_TRUE(run.valid(key(48)));
        EXPECT_FALSE(run.correct(key(48)));
        EXPECT_FALSE(run.valid(key(46)));
    }

    // Correct values alone make the valid ones.
    ValuesScript onlyCorrect{QStringLiteral("/inputdevice = mouse /correctresponse = (b)")};
    ASSERT_TRUE(onlyCorrect.built) << onlyCorrect.errors().toStdString();
    // b covers x from 300 to 349 and y from 100 to 149, so this point hits it. The point (110,
    // 110) further down lies on a, which is not listed.
    EXPECT_TRUE(onlyCorrect.valid(mouse(1, 310, 110)));
    EXPECT_TRUE(onlyCorrect.correct(mouse(1, 310, 110)));
    EXPECT_FALSE(onlyCorrect.valid(mouse(1, 110, 110)));
}

TEST(ResponseValuesMatching, ACharacterNoKeyTypesIsRefusedAndTheOthersStay)
{
    // The failure value matters for the check of 255 below: -1 narrowed to a byte would be 255 and
    // would list a key nobody asked for.
    EXPECT_EQ(keyCodeOfCharacter(u'é'), -1);
    // The build result is not asserted because an error is expected; the trial is still there with
    // its remaining values.
    ValuesScript run{QStringLiteral("/validresponse = (\"é\", \"a\")")};
    EXPECT_EQ(run.errors(), QStringLiteral("'é' is not a valid setting."));
    ValidResponseValues& values = *run.trial->validValues();
    EXPECT_TRUE(values.isPressListed(30));
    // Nothing stands for the refused character: key code 255 stays unlisted.
    EXPECT_FALSE(values.isPressListed(255));
    // Only the "a" is counted.
    EXPECT_EQ(values.count(run.trial, InputDeviceKeyboard), 1);
}

TEST(ResponseValuesEnumeration, ListedMembersBecomeTheEventsTheyStandFor)
{
    RandomGenerator generator(1, 1);
    {
        ValuesScript run{QStringLiteral("/validresponse = (-57, \"a\")")};
        ASSERT_TRUE(run.built) << run.errors().toStdString();
        ValidResponseValues& values = *run.trial->validValues();
        ASSERT_EQ(values.count(run.trial, run.device()), 2);
        InputEventRecord event;
        QString text;
        // Codes in ascending order, a press before a release.
        ASSERT_TRUE(values.valueAt(0, run.trial, run.device(), event, text, generator));
        // The "a" is listed second in the script yet comes at index 0, as the order follows the
        // codes and not the list.
        EXPECT_EQ(event.wParam, 30);
        ASSERT_TRUE(values.valueAt(1, run.trial, run.device(), event, text, generator));
        EXPECT_EQ(event.wParam, -57);
        // For listed keys an index equal to the count is refused. The listed stimuli in the next
        // block differ: there index 5 still gives an event.
        EXPECT_FALSE(values.valueAt(2, run.trial, run.device(), event, text, generator));
    }
    {
        ValuesScript run{QStringLiteral("/inputdevice = mouseover /validresponse = (b, c)")};
        ASSERT_TRUE(run.built) << run.errors().toStdString();
        ValidResponseValues& values = *run.trial->validValues();
        InputEventRecord event;
        QString text;
        // c has no area: only b is aimed at, at its centre, whatever the index.
        for (qint32 index : {0, 1, 5}) {
            ASSERT_TRUE(values.valueAt(index, run.trial, run.device(), event, text, generator));
            // The event is a press even for mouseover, since a mere move would not count as a hit.
            EXPECT_EQ(event.message, inputMessage::LeftButtonDown);
            // The centre of b is 300 + 50 / 2 = 325 across and 100 + 50 / 2 = 125 down.
            EXPECT_EQ(event.x(), 325);
            EXPECT_EQ(event.y(), 125);
        }
        // The eye tracker gets a gaze sample at the same point.
        ASSERT_TRUE(values.valueAt(0, run.trial, InputDeviceEyeTracker, event, text, generator));
        EXPECT_EQ(event.message, inputMessage::GazeSample);
        EXPECT_EQ(event.x(), 325);
        QString name;
        EXPECT_TRUE(values.stimulusAt(run.trial, 301, 101, name));
        EXPECT_EQ(name, QStringLiteral("b"));
        // Outside the listed ones the fallback (the correct values, listing none) searches the
        // trial's stimuli.
        EXPECT_TRUE(values.stimulusAt(run.trial, 120, 120, name));
        EXPECT_EQ(name, QStringLiteral("a"));
        // Without a hit the name is still overwritten, with "0", so the return value has to be
        // checked and not whether the name is empty.
        EXPECT_FALSE(values.stimulusAt(run.trial, 500, 500, name));
        EXPECT_EQ(name, QStringLiteral("0"));
    }
    {
        ValuesScript run{QStringLiteral("/inputdevice = mouse /validresponse = (rbuttondown)")};
        ASSERT_TRUE(run.built) << run.errors().toStdString();
        ValidResponseValues& values = *run.trial->validValues();
        // A listed mouse event lands at a random point of the display window.
        for (int i = 0; i < 50; ++i) {
            // The event is fixed by the list but the point is drawn anew each time, so repeated
            // draws are needed to notice one outside the window.
            InputEventRecord event;
            QString text;
            ASSERT_TRUE(values.valueAt(0, run.trial, run.device(), event, text, generator));
            EXPECT_EQ(event.message, inputMessage::RightButtonDown);
            EXPECT_GE(event.x(), 0);
            EXPECT_LT(event.x(), 1024);
            EXPECT_GE(event.y(), 0);
            EXPECT_LT(event.y(), 768);
        }
        // A stimulus under the point is found among the trial's own when none is listed.
        QString name;
        EXPECT_TRUE(values.stimulusAt(run.trial, 110, 110, name));
        EXPECT_EQ(name, QStringLiteral("a"));
    }
    {
        ValuesScript run{QStringLiteral("/inputdevice = speech /validresponse = (\" Yes  Sir\", \"no\")")};
        ASSERT_TRUE(run.built) << run.errors().toStdString();
        ValidResponseValues& values = *run.trial->validValues();
        // Both texts count, and they keep the order of the script: "no" stays second although it
        // sorts before "yes sir".
        ASSERT_EQ(values.count(run.trial, run.device()), 2);
        InputEventRecord event;
        QString text;
        ASSERT_TRUE(values.valueAt(1, run.trial, run.device(), event, text, generator));
        // For speech the answer comes back in the text argument and not as a code in the event.
        EXPECT_EQ(text, QStringLiteral("no"));
    }
}

// With any response accepted the monkey draws an index below the count; every index, and any
// index beyond it, must give a response the device can deliver and the trial accepts.
TEST(ResponseValuesEnumeration, AnyResponseEnumeratesOnlyResponsesThatAnswer)
{
    struct Case
    {
        const char* body;
        // The expected count(), while lowest and highest bound the codes that valueAt() may give.
        // Code 0 lies outside because it stands for no response.
        qint32 range;
        qint64 lowest;
        qint64 highest;
    };
    const Case cases[] = {
        {"/validresponse = (anyresponse)", 255, 1, 255},
        {"/inputdevice = com1 /validresponse = (*)", 255, 1, 255},
        {"/inputdevice = lptdata1 /validresponse = (*)", 255, 1, 255},
        {"/inputdevice = joystick /validresponse = (*)", 65, 1, 65},
    };
    RandomGenerator generator(1, 1);
    for (const Case& c : cases) {
        ValuesScript run{QLatin1String(c.body)};
        SCOPED_TRACE(c.body);
        ASSERT_TRUE(run.built) << run.errors().toStdString();
        ValidResponseValues& values = *run.trial->validValues();
        const qint32 count = values.count(run.trial, run.device());
        EXPECT_EQ(count, c.range);
        std::set<qint64> codes;
        // Runs ten past the count on purpose. For the keyboard that is index 0 to 264, and the
        // last ten also have to give a code from 1 to 255, unlike listed keys, where such an index
        // is refused.
        for (qint32 index = 0; index < count + 10; ++index) {
            InputEventRecord event;
            QString text;
            ASSERT_TRUE(values.valueAt(index, run.trial, run.device(), event, text, generator));
            EXPECT_GE(event.wParam, c.lowest) << index;
            EXPECT_LE(event.wParam, c.highest) << index;
            // Closes the circle: the generated code goes back through the matching of the same
            // trial, so changing the range on one side only fails here.
            EXPECT_TRUE(run.valid(key(qint32(event.wParam)))) << index;
            // Codes from beyond the count are left out, so the regular indices have to reach every
            // code by themselves.
            if (index < count)
                codes.insert(event.wParam);
        }
        // Every response of the device is reachable.
        EXPECT_EQ(qint64(codes.size()), c.highest - c.lowest + 1);
    }

    // Mouse events: a move or a wheel turn is no answer and becomes a double-click.
    ValuesScript run{QStringLiteral("/inputdevice = mousekey /validresponse = (*)")};
    ASSERT_TRUE(run.built) << run.errors().toStdString();
    ValidResponseValues& values = *run.trial->validValues();
    // The count includes the two indices, 6 and 7, whose events are replaced below, so two of the
    // eleven give a double-click in place of their own event.
    EXPECT_EQ(values.count(run.trial, run.device()), 11);
    InputEventRecord event;
    QString text;
    for (qint32 index : {6, 7}) {
        ASSERT_TRUE(values.valueAt(index, run.trial, run.device(), event, text, generator));
        EXPECT_EQ(event.message, inputMessage::LeftButtonDoubleClick);
    }
    ASSERT_TRUE(values.valueAt(9, run.trial, run.device(), event, text, generator));
    EXPECT_EQ(event.message, inputMessage::RightButtonDown);
    // Text devices answer with the quoted word monkey.
    ASSERT_TRUE(values.anyValueAt(0, run.trial, InputDeviceOpenEnded, event, text));
    // The quotes are part of the text. The device is passed in here, so the trial's own mousekey
    // setting has no influence on the answer.
    EXPECT_EQ(text, QStringLiteral("\"monkey\""));
}

TEST(ResponseValuesEnumeration, OnlyTheEmptyResponseGivesNothingToPress)
{
    ValuesScript run{QStringLiteral("/validresponse = (noresponse) /timeout = 500")};
    ASSERT_TRUE(run.built) << run.errors().toStdString();
    ValidResponseValues& values = *run.trial->validValues();
    RandomGenerator generator(1, 1);
    InputEventRecord event;
    QString text;
    // Only the empty response is valid: nothing to enumerate, the monkey lets the time-out end the
    // trial instead of pressing a key.
    EXPECT_EQ(values.count(run.trial, run.device()), 0);
    // A valid response need not be one that can be generated: code 0 is accepted below, yet there
    // is no event for it. Callers have to check this result before using the event.
    EXPECT_FALSE(values.valueAt(0, run.trial, run.device(), event, text, generator));
    EXPECT_TRUE(run.valid(key(0)));
    EXPECT_FALSE(run.valid(key(30)));
}

TEST(ResponseValuesText, NormalizingTrimsLowersAndCollapsesBlanks)
{
    // A leading tab is trimmed like a blank, and an empty text stays empty. In the matching only
    // the listed texts are treated this way: "  Good   Morning " is met by "GOOD MORNING", but a
    // recognised "good  morning" with two blanks fails.
    const std::pair<const char*, const char*> cases[] = {
        {"  Good   Morning ", "good morning"},
        {"\tA  B", "a b"},
        {"", ""},
        {"one", "one"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(normalizeResponseText(QString::fromUtf8(text)), QString::fromUtf8(expected)) << text;
}

} // namespace
