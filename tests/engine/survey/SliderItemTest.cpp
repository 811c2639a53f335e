// Slider items laid out on pages of scripts built on the 800 x 600 recording display (characters
// 10 px wide, lines 20 px high): the track's size, the labels centred on their ticks above a
// horizontal track and beside a vertical one, and the slider's properties.

#include "engine/survey/SliderControl.h"
#include "engine/survey/SliderItem.h"
#include "engine/survey/SurveyPage.h"

#include "engine/script/Script.h"
#include "tests/support/PixelRectText.h"
#include "tests/support/RecordingRunControls.h"
#include "tests/support/StimulusScript.h"

#include <gtest/gtest.h>

using namespace arvella;
using arvella::testing::StimulusScript;
using arvella::testsupport::RecordedSlider;
using arvella::testsupport::RecordingRunControls;
using arvella::testsupport::rectText;

namespace {

struct SliderScript
{
    // A page p with the slider s of settings, laid out.
    explicit SliderScript(const QString& settings)
    {
        built = s.build(QStringLiteral("<slider s>\n%1\n</slider>\n<surveypage p>\n/questions = [1 = s]\n</surveypage>\n")
                            .arg(settings));
        auto* page = dynamic_cast<SurveyPage*>(s.script->findElement(ElementFamily::Trials, QStringLiteral("p")));
        slider = dynamic_cast<SliderItem*>(s.script->findElement(ElementFamily::SurveyItems, QStringLiteral("s")));
        laidOut = page != nullptr && slider != nullptr && page->layout();
    }

    std::string messages() const { return s.messages().join(u'\n').toStdString(); }

    StimulusScript s;
    bool built = false;
    bool laidOut = false;
    SliderItem* slider = nullptr;
};

// The track is 200 px long and 38 thick (26 with ticks switched off) unless /slidersize says
// otherwise; the item covers the thickness asked for even where the track is thinner.
TEST(SliderItemTest, TheTrackTakesItsDefaultOrGivenSize)
{
    struct Case
    {
        const char* settings;
        qint32 width;
        qint32 height;
        qint32 itemHeight;
    };
    const Case cases[] = {
        {"", 200, 38, 38},
        {"/showticks = true", 200, 38, 38},
        {"/showticks = false", 200, 26, 26},
        {"/slidersize = (300px, 20px)", 300, 20, 20},
        {"/slidersize = (300px, 50px)", 300, 38, 50},
        {"/slidersize = (300px, 50px) /showticks = false", 300, 26, 50},
        {"/slidersize = (2000px, 20px)", 640, 20, 20},
        {"/orientation = vertical", 38, 200, 200},
        {"/orientation = vertical /showticks = false", 26, 200, 200},
        {"/orientation = vertical /slidersize = (20px, 120px)", 20, 120, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        SliderScript run(QLatin1String(c.settings));
        ASSERT_TRUE(run.built) << run.messages();
        ASSERT_TRUE(run.laidOut) << run.messages();
        const PixelRect& track = run.slider->sliderRect();
        EXPECT_EQ(track.width, c.width);
        EXPECT_EQ(track.height, c.height);
        // No caption and no labels: the track starts at the frame's top.
        EXPECT_EQ(rectText(run.slider->rect()), rectText(PixelRect{80, 12, c.width, c.itemHeight}));
        EXPECT_EQ(track.left, 80);
        EXPECT_EQ(track.top, 12);
    }
}

// Five labels on a 200 px track sit centred on the ticks 15, 58, 100, 143 and 185 px from the
// track's start (steps of 42.5 rounded half away from zero); the first label's half width moves
// the track right so that the first label fits. A vertical track has them 1 px right of its column,
// centred on the same positions downwards.
TEST(SliderItemTest, LabelsAreCentredOnTheirTicks)
{
    const qint32 ticks[] = {15, 58, 100, 143, 185};
    const QString labels = QStringLiteral("/labels = (\"aaaa\", \"b\", \"ccccc\", \"dd\", \"eee\")");
    {
        SliderScript run(QStringLiteral("/caption = \"How much?\"\n") + labels);
        ASSERT_TRUE(run.built) << run.messages();
        ASSERT_TRUE(run.laidOut) << run.messages();
        const PixelRect& track = run.slider->sliderRect();
        const QList<PixelRect>& rects = run.slider->labelRects();
        ASSERT_EQ(rects.size(), 5);
        // The caption is 20 high at 12; the labels 9 (1.5 % of 600) below it; the track 9 below them.
        EXPECT_EQ(rectText(track), rectText(PixelRect{80 + 20, 12 + 20 + 9 + 20 + 9, 200, 38}));
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(rects[i].top, 41);
            EXPECT_EQ(rects[i].left * 2 + rects[i].width - track.left * 2, ticks[i] * 2);
        }
        EXPECT_EQ(rectText(run.slider->labelsRect()), rectText(PixelRect{95, 41, 300 - 95, 20}));
        EXPECT_EQ(rectText(run.slider->rect()), rectText(PixelRect{80, 12, 220, 29 + 20 + 9 + 38}));
    }
    {
        SliderScript run(QStringLiteral("/orientation = vertical\n") + labels);
        ASSERT_TRUE(run.built) << run.messages();
        ASSERT_TRUE(run.laidOut) << run.messages();
        const PixelRect& track = run.slider->sliderRect();
        const QList<PixelRect>& rects = run.slider->labelRects();
        ASSERT_EQ(rects.size(), 5);
        // Every label is 20 high: the track starts half of one lower than the labels' first place.
        EXPECT_EQ(rectText(track), rectText(PixelRect{80, 22, 38, 200}));
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(rects[i].left, 80 + 38 + 1);
            EXPECT_EQ(rects[i].top + rects[i].height / 2 - track.top, ticks[i]);
        }
        // The labels beside the track are not part of the item.
        EXPECT_EQ(rectText(run.slider->rect()), rectText(track));
    }
}

// A single label stands at the track's start; a label's embedded expression is worked out at
// each layout.
TEST(SliderItemTest, OneLabelAndExpressionLabels)
{
    SliderScript run(QStringLiteral("/labels = (\"<% 6 * 7 %> cm\")"));
    ASSERT_TRUE(run.built) << run.messages();
    ASSERT_TRUE(run.laidOut) << run.messages();
    ASSERT_EQ(run.slider->labelRects().size(), 1);
    const PixelRect label = run.slider->labelRects().at(0);
    EXPECT_EQ(label.width, 50);
    EXPECT_EQ(label.left * 2 + label.width - run.slider->sliderRect().left * 2, 30);
    EXPECT_EQ(run.s.text(QStringLiteral("slider.s.label.1")), QStringLiteral("42 cm"));
}

TEST(SliderItemTest, PropertiesReadDefaultsAndWriteSettings)
{
    struct Case
    {
        const char* settings;
        const char* property;
        qint64 value;
    };
    const Case cases[] = {
        {"", "sliderwidth", 200},
        {"", "sliderheight", 38},
        {"/showticks = false", "sliderheight", 26},
        {"/orientation = vertical", "sliderheight", 200},
        {"/orientation = vertical", "sliderwidth", 38},
        {"/slidersize = (120px, 30px)", "sliderwidth", 120},
        {"", "minvalue", 0},
        {"", "maxvalue", 100},
        {"/range = (1, 10)", "minvalue", 1},
        {"/range = (1, 10)", "maxvalue", 10},
        {"", "increment", 1},
        {"/increment = 5", "increment", 5},
        {"", "showticks", -1},
        {"/showticks = true", "showticks", 1},
        {"/showtooltips = false", "showtooltips", 0},
        {"", "required", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.settings) + " " + c.property);
        SliderScript run(QLatin1String(c.settings));
        ASSERT_TRUE(run.built) << run.messages();
        EXPECT_EQ(run.s.integer(QStringLiteral("slider.s.") + QLatin1String(c.property)), c.value);
    }

    SliderScript run(QStringLiteral("/labels = (\"low\", \"high\")"));
    ASSERT_TRUE(run.built) << run.messages();
    run.s.run(QStringLiteral("slider.s.maxvalue = 7; slider.s.minvalue = 2; slider.s.increment = 3; "
                             "slider.s.sliderwidth = 150; slider.s.label.2 = \"top\"; slider.s.label = \"more\""));
    EXPECT_EQ(run.slider->maximum(), 7);
    EXPECT_EQ(run.slider->minimum(), 2);
    EXPECT_EQ(run.slider->increment(), 3);
    EXPECT_EQ(run.s.integer(QStringLiteral("slider.s.sliderwidth")), 150);
    EXPECT_EQ(run.s.text(QStringLiteral("slider.s.label.1")), QStringLiteral("low"));
    EXPECT_EQ(run.s.text(QStringLiteral("slider.s.label.2")), QStringLiteral("top"));
    EXPECT_EQ(run.s.text(QStringLiteral("slider.s.label.3")), QStringLiteral("more"));
}

// The answer as the page reads it from a drawn slider: untouched, a required slider answers
// nothing and is refused, an optional one answers the middle; a move by the participant or by the
// simulated participant answers the position; an answer set back (after Back) shows the thumb there
// but is no move of the participant's; the answer outlives the control.
TEST(SliderItemTest, AnswersComeFromTheThumbAndTheParticipantsMoves)
{
    struct Case
    {
        const char* settings;
        const char* restored;   // set back before the participant acts (null: nothing)
        int drag;               // the participant's position (-1: no move)
        bool simulate;          // the simulated participant moves it
        const char* answer;
        bool valid;
    };
    const Case cases[] = {
        {"/required = true", nullptr, -1, false, "", false},
        {"/required = true", nullptr, 51, false, "51", true},
        {"/required = true", nullptr, 50, false, "", false},
        {"/required = true /monkeyresponse = (\"7\")", nullptr, -1, true, "7", true},
        {"/required = true", "30", -1, false, "", false},
        {"/required = true", "30", 31, false, "31", true},
        {"", nullptr, -1, false, "50", true},
        {"/range = (1, 10)", nullptr, -1, false, "6", true},
        {"", "30", -1, false, "30", true},
        {"", "abc", -1, false, "50", true},
        {"/range = (0, 10)", "99", -1, false, "10", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.settings) + " restored " + (c.restored ? c.restored : "-"));
        RecordingRunControls controls;
        StimulusScript s;
        s.display->erasesSucceed = true;
        s.context.setRunControls(&controls);
        ASSERT_TRUE(s.build(QStringLiteral("<slider s>\n%1\n</slider>\n<surveypage p>\n/questions = [1 = s]\n"
                                           "</surveypage>\n")
                                .arg(QLatin1String(c.settings))))
            << s.messages().join(u'\n').toStdString();
        auto* page = dynamic_cast<SurveyPage*>(s.script->findElement(ElementFamily::Trials, QStringLiteral("p")));
        auto* slider = dynamic_cast<SliderItem*>(s.script->findElement(ElementFamily::SurveyItems, QStringLiteral("s")));
        ASSERT_TRUE(page != nullptr && slider != nullptr && page->layout());
        ASSERT_TRUE(slider->draw());
        ASSERT_TRUE(slider->hasControl());
        RecordedSlider* track = controls.control<RecordedSlider>(5555);
        ASSERT_NE(track, nullptr);
        if (c.restored != nullptr)
            slider->setAnswer(0, QLatin1String(c.restored));
        if (c.drag >= 0)
            track->drag(c.drag);
        if (c.simulate)
            slider->simulateAnswer();
        EXPECT_EQ(slider->answer(0), QLatin1String(c.answer));
        EXPECT_EQ(slider->validateAnswer(), c.valid);
        slider->destroyControls();
        EXPECT_FALSE(slider->hasControl());
        EXPECT_EQ(slider->answer(0), QLatin1String(c.answer));
        s.context.setRunControls(nullptr);
    }
}

// The track bar is made where the layout put it, with its range and increment, the thumb in the
// middle; the labels are drawn centred in the response font and the track's place cleared.
TEST(SliderItemTest, TheTrackBarIsMadeWithItsRange)
{
    RecordingRunControls controls;
    StimulusScript s;
    s.display->erasesSucceed = true;
    s.context.setRunControls(&controls);
    ASSERT_TRUE(s.build(QStringLiteral("<slider s>\n/range = (1, 10)\n/increment = 3\n/labels = (\"few\", \"many\")\n"
                                       "/showticks = false\n</slider>\n<surveypage p>\n/questions = [1 = s]\n</surveypage>\n")))
        << s.messages().join(u'\n').toStdString();
    auto* page = dynamic_cast<SurveyPage*>(s.script->findElement(ElementFamily::Trials, QStringLiteral("p")));
    auto* slider = dynamic_cast<SliderItem*>(s.script->findElement(ElementFamily::SurveyItems, QStringLiteral("s")));
    ASSERT_TRUE(page != nullptr && slider != nullptr && page->layout());
    s.display->log.clear();
    ASSERT_TRUE(slider->draw());
    const PixelRect& rect = slider->sliderRect();
    EXPECT_EQ(controls.logOf({QStringLiteral("create"), QStringLiteral("position")}),
              QStringList({QStringLiteral("create 5555 %1 slider").arg(RecordingRunControls::rectText(rect)),
                           QStringLiteral("position 5555 6")}));
    RecordedSlider* track = controls.control<RecordedSlider>(5555);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->rangeMinimum, 1);
    EXPECT_EQ(track->rangeMaximum, 10);
    EXPECT_EQ(track->rangeIncrement, 3);
    EXPECT_EQ(s.display->linesStartingWith(QStringLiteral("text \"few\"")).size(), 1) << s.display->log.join(u'\n').toStdString();
    EXPECT_TRUE(s.display->linesStartingWith(QStringLiteral("text \"many\"")).value(0).contains(QStringLiteral(" align 0 ")));
    EXPECT_EQ(s.display->linesStartingWith(QStringLiteral("erase ")),
              QStringList{QStringLiteral("erase ") + RecordingRunControls::rectText(rect)});
    slider->setFocus();
    EXPECT_TRUE(controls.logOf({QStringLiteral("focus")}).contains(QStringLiteral("focus 5555")));
    s.context.setRunControls(nullptr);
}

TEST(SliderItemTest, TheMiddleRoundsHalvesAwayFromZero)
{
    EXPECT_EQ(SliderControl::middle(1, 10), 6);
    EXPECT_EQ(SliderControl::middle(0, 100), 50);
    EXPECT_EQ(SliderControl::middle(-10, -1), -6);
    EXPECT_EQ(SliderControl::middle(-3, 3), 0);
}

} // namespace
