/*
 * Tests how a Frame draws, starts and resolves its members, using stimuli that record their calls
 * instead of showing anything. A test creates members through the fixture, puts them in a frame
 * that the script adopts, resolves it so that there is a current member, and then runs draw or
 * start passes. The stimuli write into one shared log, so comparing it shows which members a pass
 * reached and in what order. Tests that run several passes clear the log in between, since it only
 * grows.
 */
#include "engine/selection/Frame.h"

#include "engine/attributes/KeywordAttributes.h"
#include "engine/expressions/RandomGenerator.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/Element.h"
#include "engine/script/Script.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/StimulusTestSupport.h"

#include <gtest/gtest.h>

#include <QList>
#include <QStringList>

#include <memory>
#include <vector>

using namespace arvella;
using arvella::testing::RecordingStimulus;

namespace {

// Fixture that makes recording stimuli and frames inside the script of the capture base class. The
// stimuli of a test share one log.
class FrameTest : public arvella::testing::MessageCaptureTest
{
protected:
    // The name given here is what the log shows: a stimulus named t records "draw t" and "start
    // t".
    RecordingStimulus* stimulus(const char* name, ElementTypeCode type)
    {
        return script->createElement<RecordingStimulus>(QString::fromLatin1(name), type, &log);
    }

    Frame* makeFrame(qint32 kind, const QList<Element*>& members)
    {
        // The frame is filled while it is still held here, then ownership moves to the script.
        // Tests therefore keep a plain pointer and must not delete it.
        auto frame = std::make_unique<Frame>(kind);
        for (Element* member : members)
            frame->appendMember(member);
        return static_cast<Frame*>(script->adoptSet(std::move(frame)));
    }

    // The frame's first resolve, as a trial does before it draws.
    static Element* resolveOnce(Frame& frame)
    {
        // Starts as null so that a resolve that succeeds without a member, as at the end of a
        // sequence, can be told from one that yields a member.
        Element* member = nullptr;
        EXPECT_TRUE(frame.resolve(member));
        return member;
    }

    // One list for the stimuli of a test, because the order across stimuli is what is checked, not
    // just the calls each one got.
    QStringList log;
};

// A sequence frame of a text, a sound and a picture, asked through each pass.
TEST_F(FrameTest, EachPassDrawsOrStartsTheStimuliItTakes)
{
    using Pass = bool (Frame::*)();
    struct Case
    {
        const char* name;
        // A pointer to a member function, so that one loop can run four passes that differ only in
        // name.
        Pass pass;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"drawVisual", &Frame::drawVisual, {"draw t", "draw p"}},
        {"drawNonVisual", &Frame::drawNonVisual, {"draw s"}},
        {"startVisual", &Frame::startVisual, {"start t", "start p"}},
        {"startNonVisual", &Frame::startNonVisual, {"start s"}},
    };
    RecordingStimulus* text = stimulus("t", element::text);
    RecordingStimulus* sound = stimulus("s", element::sound);
    RecordingStimulus* picture = stimulus("p", element::picture);
    for (const Case& c : cases) {
        log.clear();
        // A new frame for each case, so that the position one pass leaves behind cannot influence
        // the next case.
        Frame* frame = makeFrame(SelectionModeSequence, {text, sound, picture});
        resolveOnce(*frame);
        EXPECT_TRUE((frame->*c.pass)()) << c.name;
        EXPECT_EQ(log, c.expected) << c.name;
    }

    // All: both kinds, whatever the visual argument says.
    for (bool visual : {true, false}) {
        log.clear();
        Frame* frame = makeFrame(SelectionModeSequence, {text, sound, picture});
        resolveOnce(*frame);
        EXPECT_TRUE(frame->drawMembers(true, visual));
        EXPECT_EQ(log, (QStringList{"draw t", "draw s", "draw p"}));
        log.clear();
        // The draw has already walked the sequence to its end, yet three starts are expected:
        // starting does not depend on the current member here.
        EXPECT_TRUE(frame->startMembers(true, visual));
        EXPECT_EQ(log, (QStringList{"start t", "start s", "start p"}));
    }
}

TEST_F(FrameTest, DrawingASequenceWalksItToTheEndSoTheNextResolveStartsAgain)
{
    RecordingStimulus* a = stimulus("a", element::text);
    RecordingStimulus* b = stimulus("b", element::shape);
    Frame* frame = makeFrame(SelectionModeSequence, {a, b});

    // Nothing resolved yet: the walk starts at no member and draws nothing.
    EXPECT_TRUE(frame->drawMembers(true, true));
    EXPECT_TRUE(log.isEmpty());

    EXPECT_EQ(resolveOnce(*frame), a);
    // The resolve made a current. Drawing takes a, moves on to b and then runs off the end, which
    // is why no member is current afterwards while b remains the last stimulus.
    EXPECT_TRUE(frame->drawVisual());
    EXPECT_EQ(log, (QStringList{"draw a", "draw b"}));
    EXPECT_EQ(frame->currentMember(), nullptr);
    EXPECT_EQ(frame->lastStimulus(), b);
    EXPECT_EQ(resolveOnce(*frame), a);

    // Starting goes over the member list and leaves the current member alone.
    log.clear();
    EXPECT_TRUE(frame->startVisual());
    EXPECT_EQ(log, (QStringList{"start a", "start b"}));
    EXPECT_EQ(frame->currentMember(), a);
}

TEST_F(FrameTest, ASequenceStopsAtAMemberThatIsNoStimulusAndAtAFailure)
{
    RecordingStimulus* a = stimulus("a", element::text);
    RecordingStimulus* b = stimulus("b", element::text);
    // A plain element of type trial, which is a valid member but not a stimulus. The draw walk
    // halts on it and keeps it current, so b is not drawn.
    Element* trial = script->createElement<Element>(QStringLiteral("x"), QString(), element::trial);

    Frame* frame = makeFrame(SelectionModeSequence, {a, trial, b});
    resolveOnce(*frame);
    EXPECT_TRUE(frame->drawMembers(true, true));
    EXPECT_EQ(log, QStringList{"draw a"});
    EXPECT_EQ(frame->currentMember(), trial);
    // Starting skips it and goes on.
    log.clear();
    EXPECT_TRUE(frame->startMembers(true, true));
    EXPECT_EQ(log, (QStringList{"start a", "start b"}));

    // The first failure ends the pass with false.
    a->drawSucceeds = false;
    a->startSucceeds = false;
    Frame* failing = makeFrame(SelectionModeSequence, {a, b});
    resolveOnce(*failing);
    log.clear();
    EXPECT_FALSE(failing->drawVisual());
    // The failing call is still logged, because the stimulus was asked. The missing "draw b" is
    // what proves that the pass ended there.
    EXPECT_EQ(log, QStringList{"draw a"});
    log.clear();
    EXPECT_FALSE(failing->startVisual());
    EXPECT_EQ(log, QStringList{"start a"});
    // A pass that skips the failing member succeeds.
    EXPECT_TRUE(failing->startNonVisual());
}

TEST_F(FrameTest, OtherKindsDrawAndStartTheirCurrentMember)
{
    RecordingStimulus* sound = stimulus("s", element::sound);
    RecordingStimulus* text = stimulus("t", element::text);
    // The sound comes first because this kind resolves to its first member here. The text is there
    // to show that a pass does not go on to other members.
    Frame* frame = makeFrame(SelectionModeConstant, {sound, text});

    // No current member: nothing to do.
    EXPECT_TRUE(frame->drawMembers(true, true));
    EXPECT_TRUE(frame->startMembers(true, true));
    EXPECT_TRUE(log.isEmpty());

    EXPECT_EQ(resolveOnce(*frame), sound);
    EXPECT_TRUE(frame->drawVisual());
    EXPECT_TRUE(frame->startVisual());
    // A visual pass over a current sound has nothing to do, and that counts as success, not as a
    // failure.
    EXPECT_TRUE(log.isEmpty());
    EXPECT_TRUE(frame->drawNonVisual());
    EXPECT_TRUE(frame->startNonVisual());
    EXPECT_TRUE(frame->drawMembers(true, true));
    // The third entry comes from drawMembers, which takes both kinds when its first argument is
    // true.
    EXPECT_EQ(log, (QStringList{"draw s", "start s", "draw s"}));
    // The current member stays current.
    EXPECT_EQ(frame->currentMember(), sound);

    sound->drawSucceeds = false;
    sound->startSucceeds = false;
    EXPECT_FALSE(frame->drawNonVisual());
    EXPECT_FALSE(frame->startMembers(true, true));
}

TEST_F(FrameTest, TheLastStimulusIsTheLastStimulusResolved)
{
    RecordingStimulus* a = stimulus("a", element::text);
    Element* trial = script->createElement<Element>(QStringLiteral("x"), QString(), element::trial);
    Frame* frame = makeFrame(SelectionModeSequence, {a, trial});
    EXPECT_EQ(frame->lastStimulus(), nullptr);
    EXPECT_EQ(resolveOnce(*frame), a);
    EXPECT_EQ(frame->lastStimulus(), a);
    EXPECT_EQ(resolveOnce(*frame), trial);
    // Resolving the trial changes the current member but not the last stimulus. The same holds for
    // the resolve below that reaches the end and yields null.
    EXPECT_EQ(frame->lastStimulus(), a);
    EXPECT_EQ(resolveOnce(*frame), nullptr);
    EXPECT_EQ(frame->lastStimulus(), a);
}

TEST_F(FrameTest, AFrameIgnoresEventPositionsAndDrawsOneOrderPerPass)
{
    Frame* frame = makeFrame(SelectionModeNoReplace,
                             {stimulus("a", element::text), stimulus("b", element::text),
                              stimulus("c", element::text)});
    frame->incrementLimit();
    frame->incrementLimit();
    // The two increments leave the limit at 0. A count of 2 here would mean that the frame had
    // taken them as event positions.
    EXPECT_EQ(frame->limit(), 0);
    QStringList yielded;
    for (int i = 0; i < 3; ++i)
        yielded << resolveOnce(*frame)->name();
    // The order is random, so the names are sorted. Three draws that give three different names
    // show that no member was repeated.
    yielded.sort();
    EXPECT_EQ(yielded, (QStringList{"a", "b", "c"}));
    EXPECT_EQ(frame->limit(), 3);
}

TEST_F(FrameTest, ARandomFrameWithoutMembersYieldsNoMember)
{
    // Its limit stays 0 and no order is ever built; every resolve answers true with no member.
    for (qint32 kind : {SelectionModeNoReplace, SelectionModeReplace, SelectionModeNoReplaceNoRepeat}) {
        Frame* frame = makeFrame(kind, {});
        // Several resolves, because an empty frame must give the same answer again and not just
        // the first time.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(resolveOnce(*frame), nullptr) << kind;
        EXPECT_EQ(frame->limit(), 0);
        EXPECT_TRUE(frame->drawMembers(true, true));
        EXPECT_TRUE(frame->startMembers(true, true));
        EXPECT_TRUE(frame->eraseMembers(ResponseInterruptImmediate));
        EXPECT_EQ(frame->lastStimulus(), nullptr);
    }
    EXPECT_TRUE(log.isEmpty());
}

} // namespace
