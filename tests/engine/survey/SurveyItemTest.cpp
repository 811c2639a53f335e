// What every survey item shares, on pages of scripts built on the 800 x 600 recording display
// (characters 10 px wide, lines 20 px high): the caption block and its gaps, question numbers,
// column names, the answer checks and the red caption of a refused answer.

#include "engine/survey/CaptionItem.h"
#include "engine/survey/ImageItem.h"
#include "engine/survey/SurveyItem.h"
#include "engine/survey/SurveyPage.h"

#include "engine/script/Script.h"
#include "tests/support/PixelRectText.h"
#include "tests/support/StimulusScript.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

using namespace arvella;
using arvella::testing::StimulusScript;
using arvella::testsupport::rectText;

namespace {

// A question with one typed answer and no control: the shared layout and checks alone.
class PlainQuestion final : public SurveyItem
{
public:
    explicit PlainQuestion(const QString& name) : SurveyItem(name, QString(), element::textbox) {}

    void setFocus() override {}
    bool hasControl() const override { return false; }
    void simulateAnswer() override {}
    const QString& answer(qint32) override { return m_answerText; }
    void setAnswer(qint32, const QString& text) override { m_answerText = text; }

protected:
    // A control 30 px high one caption gap below the caption block.
    bool sizeControl(bool) override
    {
        const PixelRect control{m_itemRect.left, m_itemRect.top + m_itemRect.height + captionSpacing(), 100, 30};
        uniteNonEmpty(m_itemRect, control);
        return true;
    }
    bool showControls() override { return true; }
    void readAnswer() override {}
};

// Makes <textbox> a plain question while it lives.
struct PlainQuestions
{
    PlainQuestions()
    {
        setSurveyItemFactory([](ElementTypeCode type, const QString& name) -> std::unique_ptr<Element> {
            if (type != element::textbox)
                return nullptr;
            return makeElement<PlainQuestion>(name);
        });
    }
    ~PlainQuestions() { setSurveyItemFactory(nullptr); }
};

struct ItemScript
{
    explicit ItemScript(const QString& text) { built = s.build(text); }

    SurveyPage* page(const char* name) const
    {
        return dynamic_cast<SurveyPage*>(s.script->findElement(ElementFamily::Trials, QLatin1String(name)));
    }
    SurveyItem* item(const char* name) const
    {
        return surveyItem(s.script->findElement(ElementFamily::SurveyItems, QLatin1String(name)));
    }

    PlainQuestions questions;
    StimulusScript s;
    bool built = false;
};

// The page starts its items 2 % of the height (12 px) below its empty caption, 10 % of the width
// (80 px) from the left; the caption gap is 1.5 % (9 px), the subcaption gap 0.5 % (3 px) and the
// items stand 5 % (30 px) apart.
TEST(SurveyItemTest, CaptionBlocksStackAndQuestionsAreNumbered)
{
    ItemScript run(QStringLiteral(R"(
<textbox q1>
/caption = "Age"
/subcaption = "in years"
</textbox>
<caption note>
/caption = "Thanks"
</caption>
<textbox q2>
/subcaption = "only this"
</textbox>
<textbox q3>
</textbox>
<surveypage p>
/questions = [1 = q1; 2 = note; 3 = q2; 4 = q3]
</surveypage>
)"));
    ASSERT_TRUE(run.built) << run.s.messages().join(u'\n').toStdString();
    SurveyPage* page = run.page("p");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->layout());

    struct Expected
    {
        const char* item;
        const char* displayed;
        PixelRect caption;
        PixelRect subcaption;
        PixelRect whole;
    };
    // q1: "1). Age" 70 wide; its subcaption 3 below; the control 9 below that.
    // note: never numbered; no control.
    // q2: no caption: the subcaption stands 3 below the frame's top.
    // q3: neither: the control starts at the frame's top (the page advances from the frame, not
    // from the subcaption).
    const Expected expected[] = {
        {"q1", "1). Age", {80, 12, 70, 20}, {80, 35, 80, 20}, {80, 12, 100, 82}},
        {"note", "Thanks", {80, 124, 60, 20}, {80, 144, 640, 0}, {80, 124, 60, 20}},
        {"q2", "", {80, 174, 640, 0}, {80, 177, 90, 20}, {80, 177, 100, 59}},
        {"q3", "", {80, 263, 640, 0}, {80, 263, 640, 0}, {80, 263, 100, 30}},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.item);
        SurveyItem* item = run.item(e.item);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->displayedCaption(), QLatin1String(e.displayed));
        EXPECT_EQ(rectText(item->captionRect()), rectText(e.caption));
        EXPECT_EQ(rectText(item->subcaptionRect()), rectText(e.subcaption));
        EXPECT_EQ(rectText(item->rect()), rectText(e.whole));
        EXPECT_TRUE(item->isLaidOut());
    }
    EXPECT_FALSE(run.item("note")->isQuestion());
    EXPECT_EQ(run.item("note")->answerCount(), 0);
}

// The answer checks of a question, by its settings and answer.
TEST(SurveyItemTest, AnswersAreCheckedByRequiredAndValidAndCorrectValues)
{
    struct Case
    {
        const char* settings;
        const char* answer;
        bool valid;
        bool correct;
    };
    const Case cases[] = {
        {"", "", false, true},
        {"", "x", true, true},
        {"/required = false", "", true, true},
        {"/required = false /validresponse = (\"a\", \"b\")", "", true, true},
        {"/validresponse = (\"a\", \"b\")", "b", true, true},
        {"/validresponse = (\"a\", \"b\")", "c", false, true},
        {"/correctresponse = (\"a\")", "a", true, true},
        {"/correctresponse = (\"a\")", "b", false, false},
        {"/correctresponse = (\"a\") /validresponse = (\"b\")", "b", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.settings) + " answer '" + c.answer + "'");
        ItemScript run(QStringLiteral("<textbox q>\n%1\n</textbox>\n<surveypage p>\n/questions = [1 = q]\n</surveypage>\n")
                           .arg(QLatin1String(c.settings)));
        ASSERT_TRUE(run.built) << run.s.messages().join(u'\n').toStdString();
        SurveyItem* item = run.item("q");
        ASSERT_TRUE(run.page("p")->layout());
        item->setAnswer(0, QLatin1String(c.answer));
        EXPECT_EQ(item->validateAnswer(), c.valid);
        EXPECT_EQ(item->isCorrect(), c.correct);
    }
}

// Flagging draws the caption again into the page's surface: red when refused, in the text colour
// when accepted.
TEST(SurveyItemTest, ARefusedAnswerTurnsTheCaptionRed)
{
    ItemScript run(QStringLiteral(R"(
<textbox q>
/caption = "Name"
/txcolor = blue
</textbox>
<surveypage p>
/questions = [1 = q]
</surveypage>
)"));
    ASSERT_TRUE(run.built) << run.s.messages().join(u'\n').toStdString();
    ASSERT_TRUE(run.page("p")->layout());
    SurveyItem* item = run.item("q");
    for (const auto& [answer, color] : {std::pair{"", "255,0,0,255"}, std::pair{"Jo", "0,0,255,255"}}) {
        SCOPED_TRACE(answer);
        run.s.display->log.clear();
        item->setAnswer(0, QLatin1String(answer));
        item->validateAndFlag();
        const QStringList drawn = run.s.display->log.filter(QStringLiteral("text \"1). Name\""));
        ASSERT_EQ(drawn.size(), 1) << run.s.display->log.join(u'\n').toStdString();
        EXPECT_TRUE(drawn.at(0).contains(QStringLiteral("color ") + QLatin1String(color))) << drawn.at(0).toStdString();
    }
}

// An item on two pages is known by page and name; on one page by its name.
TEST(SurveyItemTest, ColumnNamesNameThePageOnlyForSharedItems)
{
    ItemScript run(QStringLiteral(R"(
<textbox shared>
</textbox>
<textbox own>
</textbox>
<surveypage one>
/questions = [1 = shared; 2 = own]
</surveypage>
<surveypage two>
/questions = [1 = shared]
</surveypage>
)"));
    ASSERT_TRUE(run.built) << run.s.messages().join(u'\n').toStdString();
    EXPECT_EQ(run.item("shared")->columnName(0, run.page("two")), QStringLiteral("two_shared"));
    EXPECT_EQ(run.item("own")->columnName(0, run.page("one")), QStringLiteral("own"));
}

// A picture stands one caption gap below its caption and keeps the same gap below itself: at its
// own size (40 x 30), or in the box of /imagesize; without a caption it starts at the frame's top.
// Reading imageheight without /imagesize gives the whole item's height.
TEST(SurveyItemTest, ImagesStandBelowTheirCaptions)
{
    StimulusScript s;
    QImage dot(40, 30, QImage::Format_RGB32);
    dot.fill(Qt::blue);
    ASSERT_TRUE(dot.save(QDir(s.dir.path()).filePath(QStringLiteral("dot.png")), "PNG"));
    ASSERT_TRUE(s.build(QStringLiteral(R"(
<image own>
/caption = "Look"
/items = ("dot.png")
</image>
<image boxed>
/items = ("dot.png")
/imagesize = (50%, 20%)
</image>
<surveypage p>
/questions = [1 = own; 2 = boxed]
</surveypage>
)"))) << s.messages().join(u'\n').toStdString();
    auto* page = dynamic_cast<SurveyPage*>(s.script->findElement(ElementFamily::Trials, QStringLiteral("p")));
    auto* own = dynamic_cast<ImageItem*>(s.script->findElement(ElementFamily::SurveyItems, QStringLiteral("own")));
    auto* boxed = dynamic_cast<ImageItem*>(s.script->findElement(ElementFamily::SurveyItems, QStringLiteral("boxed")));
    ASSERT_NE(page, nullptr);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(boxed, nullptr);
    ASSERT_TRUE(page->layout()) << s.messages().join(u'\n').toStdString();
    // The caption "Look" (never numbered) is 20 high at 12; the gap is 9.
    EXPECT_EQ(own->displayedCaption(), QStringLiteral("Look"));
    EXPECT_EQ(rectText(own->imageRect()), rectText(PixelRect{80, 41, 40, 39}));
    EXPECT_EQ(rectText(own->rect()), rectText(PixelRect{80, 12, 40, 68}));
    EXPECT_EQ(s.integer(QStringLiteral("image.own.imageheight")), 68);
    EXPECT_EQ(s.integer(QStringLiteral("image.own.imagewidth")), 40);
    // The next item 30 below: half of 800 by a fifth of 600, no caption and so no gap.
    EXPECT_EQ(rectText(boxed->imageRect()), rectText(PixelRect{80, 110, 400, 120}));
    EXPECT_EQ(rectText(boxed->rect()), rectText(PixelRect{80, 110, 400, 120}));

    // Drawn into the page's surface at the image rectangle's corner.
    s.display->log.clear();
    ASSERT_TRUE(own->draw());
    const QStringList drawn = s.display->linesStartingWith(QStringLiteral("draw "));
    ASSERT_EQ(drawn.size(), 1) << s.display->log.join(u'\n').toStdString();
    EXPECT_TRUE(drawn.front().contains(QStringLiteral(" at 80,41 40x30 "))) << drawn.front().toStdString();
}

TEST(SurveyItemTest, AnswerTextsLoseLineBreaksAndTabs)
{
    EXPECT_EQ(SurveyItem::normalizeAnswerText(QStringLiteral("a\r\nb\nc\td")), QStringLiteral("a b c d"));
}

} // namespace
