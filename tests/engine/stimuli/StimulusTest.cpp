#include "engine/stimuli/Stimulus.h"

#include "engine/language/KeywordCodes.h"
#include "engine/model/Element.h"
#include "engine/script/Script.h"
#include "tests/support/MessageCapture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace arvella;

namespace {

using StimulusTest = arvella::testing::MessageCaptureTest;

// The base answers as a stimulus that shows nothing and never fails, so that a frame can hold a
// stimulus class that does not draw yet.
TEST_F(StimulusTest, TheBaseSucceedsAndChangesNothing)
{
    Stimulus* text = script->createElement<Stimulus>(QStringLiteral("t"), QString(), element::text);
    EXPECT_TRUE(text->isStimulus());
    EXPECT_TRUE(text->draw());
    EXPECT_TRUE(text->start());
    EXPECT_TRUE(text->erase());
    EXPECT_FALSE(text->isPlaying());
    text->addOnset(120);
    EXPECT_FALSE(text->isPlaying());
    EXPECT_EQ(script->findElement(ElementFamily::Stimuli, QStringLiteral("T")), text);
}

TEST_F(StimulusTest, VisualStimuliAreThoseShownOnTheScreen)
{
    struct Case
    {
        ElementTypeCode type;
        bool visual;
    };
    const std::vector<Case> cases = {
        {element::clock, true},  {element::html, true},    {element::picture, true},
        {element::shape, true},  {element::text, true},    {element::video, true},
        {element::port, false},  {element::sound, false},  {element::systembeep, false},
        {element::xid, false},
    };
    for (const Case& c : cases) {
        Stimulus stimulus(QStringLiteral("s"), QString(), c.type);
        EXPECT_EQ(stimulus.isVisual(), c.visual) << elementTypeKeyword(c.type).toStdString();
    }
}

TEST_F(StimulusTest, OnlyStimuliAreTakenAsStimuli)
{
    Stimulus* sound = script->createElement<Stimulus>(QStringLiteral("s"), QString(), element::sound);
    Element* trial = script->createElement<Element>(QStringLiteral("t"), QString(), element::trial);
    // An element of a stimulus type that is not of the stimulus class is no stimulus either.
    Element* plainText = script->createElement<Element>(QStringLiteral("x"), QString(), element::text);

    EXPECT_EQ(Stimulus::fromElement(sound), sound);
    EXPECT_EQ(Stimulus::fromElement(trial), nullptr);
    EXPECT_EQ(Stimulus::fromElement(plainText), nullptr);
    EXPECT_EQ(Stimulus::fromElement(nullptr), nullptr);
}

} // namespace
