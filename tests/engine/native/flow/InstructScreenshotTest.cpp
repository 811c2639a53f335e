// Instruction pages as a participant sees them: the run window offscreen with real push buttons
// (Qt widgets) over the renderer's picture on the simulated display, captured as the window shows
// it (RunWindow::captureClientArea) and compared with golden pictures of the instruction window:
// the first of two text pages with its next button, the second with both buttons, and a block's
// feedback page. The page font and the buttons' system font are pinned to DejaVu Sans.
//
// ARVELLA_UPDATE_GOLDEN=1 writes the captures as the new golden pictures (look at them first).

#include "tests/support/SimTrialRun.h"

#include "engine/flow/Block.h"
#include "engine/flow/EventServices.h"
#include "engine/flow/Instruct.h"
#include "engine/survey/InstructButton.h"
#include "engine/survey/InstructWnd.h"
#include "tests/support/DesktopSession.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QImage>

#include <functional>
#include <map>

namespace arvella {
namespace {

const QString Pages = QStringLiteral(R"(
<defaults>
/screencolor = (40, 40, 60)
/txcolor = white
</defaults>
<instruct>
/inputdevice = mouse
/fontstyle = ("DejaVu Sans", 18px)
/screencolor = (230, 230, 240)
/txcolor = (20, 20, 20)
</instruct>
<page first>
Welcome to the study.^^Words appear one after the other; press the space bar for each.
</page>
<page second>
The second page: Backspace goes back, Enter goes on.
</page>
<text x>
/items = ("x")
</text>
<trial t>
/stimulustimes = [0 = x]
/validresponse = (" ")
/correctresponse = (" ")
/timeout = 500
</trial>
<block b>
/trials = [1 = t]
/blockfeedback = (correct, latency)
</block>
)");

class InstructScreenshotTest : public testsupport::SimTrialRun
{
protected:
    void SetUp() override
    {
        SimTrialRun::SetUp();
        m_font = QApplication::font();
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
        qtControls = true;
        open(100.0, true);
    }
    void TearDown() override
    {
        SimTrialRun::TearDown();
        QApplication::setFont(m_font);
    }

    Instruct* instruct() const { return dynamic_cast<Instruct*>(script->instruct()); }

    // Looks every 10 ms for a shown page at the index with its buttons up; the first time,
    // captures the instruction window (and 10 pixels around it) under the name, then clicks the
    // next button 600 ms later, once the page takes input (a key would go to the button that has
    // the focus).
    void captureWhenShown(qint32 index, const QString& name)
    {
        clock.schedule(clock.counts() + 100'000, [this, index, name] {
            Instruct* i = instruct();
            InstructWnd* view = i->pageWindow();
            if (i->pageIndex() != index || view == nullptr || view->isBusy() || i->nextButton() == nullptr
                || !i->nextButton()->exists()) {
                captureWhenShown(index, name);
                return;
            }
            const QRect around = i->instructionWindow().adjusted(-10, -10, 10, 10);
            shots[name] = window->captureClientArea().copy(around);
            clock.schedule(clock.counts() + 6'000'000, [this] {
                if (InstructButton* next = instruct()->nextButton(); next != nullptr && next->exists())
                    next->window()->click();
            });
        });
    }

    void compareWithGolden()
    {
        ASSERT_EQ(shots.size(), 3u);
        for (const auto& [name, shot] : shots) {
            SCOPED_TRACE(name.toStdString());
            const QString goldenPath = QStringLiteral(ARVELLA_TEST_DATA "/instruct/%1.png").arg(name);
            const QImage golden = testsupport::goldenPicture(shot, goldenPath);
            ASSERT_FALSE(golden.isNull()) << "no golden picture at " << qPrintable(goldenPath);
            ASSERT_EQ(shot.size(), golden.size());
            EXPECT_EQ(testsupport::compareWithGolden(shot, golden, {shot.rect()}, 24, 40), QString());
        }
    }

    std::map<QString, QImage> shots;

private:
    QFont m_font;
};

TEST_F(InstructScreenshotTest, PagesAndBlockFeedbackShowWithTheirButtonsAsTheGoldenPictures)
{
    ASSERT_TRUE(build(Pages)) << sent();
    startTrialTime();
    captureWhenShown(0, QStringLiteral("first-page"));
    // The second page waits for its capture before it is left.
    clock.schedule(countsAt(1), [this] { captureWhenShown(1, QStringLiteral("second-page")); });
    instruct()->showPages({script->findElement(ElementFamily::Pages, QStringLiteral("first")),
                           script->findElement(ElementFamily::Pages, QStringLiteral("second"))},
                          0);
    EXPECT_EQ(instruct()->pageIndex(), 2);

    // A block of one trial left unanswered, and its feedback page.
    auto* block = dynamic_cast<Block*>(script->findElement(ElementFamily::Blocks, QStringLiteral("b")));
    ASSERT_NE(block, nullptr);
    startTrialTime();
    clock.schedule(countsAt(1100), [this] { captureWhenShown(0, QStringLiteral("block-feedback")); });
    ASSERT_TRUE(EventServices::of(block)->run(1, 0)) << sent();
    EXPECT_TRUE(messages().isEmpty()) << sent();
    compareWithGolden();
}

} // namespace
} // namespace arvella
