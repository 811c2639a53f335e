// The settings of the instruct element as a script gives them: where the instruction window and
// its buttons lie (on a 1024 x 768 recording display that measures every character 10 x 20
// pixels), the button labels it makes from the navigation keys, the input devices it takes, and
// its colour properties.

#include "engine/flow/Instruct.h"

#include "engine/expressions/ColorSetting.h"
#include "tests/support/StimulusScript.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace arvella;
using arvella::testing::g_sent;
using arvella::testing::RecordingDisplay;
using arvella::testing::StimulusScript;

namespace {

// One script with an instruct element on a recording display. The display and its reading
// direction are set before the build, and the result is kept in built, which a test checks before
// it touches the element.
struct InstructScript
{
    // The instruct element's attributes and, ahead of it, any other elements.
    explicit InstructScript(const QString& attributes, const QString& before = QString(), bool rightToLeft = false)
        : s(false)
    {
        s.display = std::make_unique<RecordingDisplay>(s.context, 1024, 768);
        s.display->setBidirectional(rightToLeft ? 1 : 0);
        built = s.build(before + QStringLiteral("<instruct>\n") + attributes + QStringLiteral("\n</instruct>\n"));
    }
    // Dereferences the cast unchecked, so it may be called only when the script has an instruct
    // element.
    Instruct& instruct() const { return *dynamic_cast<Instruct*>(s.script->instruct()); }
    std::string messages() const { return s.messages().join(u'\n').toStdString(); }

    StimulusScript s;
    bool built = false;
};

QString rectText(const QRect& r)
{
    return RecordingDisplay::rectText(r);
}

} // namespace

TEST(InstructLayout, WindowInTheMiddleButtonsAtItsBottomMirroredRightToLeft)
{
    // Labels of 20 characters measure 200 x 20.
    const QString twentyCharacterLabels = QStringLiteral(
        "/nextlabel = \"Go on to the next pg\"\n/prevlabel = \"Back to the last one\"\n"
        "/lastlabel = \"That is all for now.\"");
    struct Case
    {
        const char* name;
        QString attributes;
        bool rightToLeft;
        const char* window;
        const char* next;
        const char* back;
    };
    // The window is centred: (1024 - 640) / 2 = 192 and (768 - 480) / 2 = 144. Both buttons take
    // the size of the widest label plus 10 each way, so 200 x 20 gives 210 x 30. They lie 20 in
    // from the window's sides and 15 above its bottom: 192 + 20 = 212 on the left, 832 - 20 - 210
    // = 602 on the right, 624 - 15 - 30 = 579 down.
    const std::vector<Case> cases = {
        {"labels of 200 x 20", twentyCharacterLabels, false, "192,144 640x480", "602,579 210x30",
         "212,579 210x30"},
        {"right to left", twentyCharacterLabels, true, "192,144 640x480", "212,579 210x30", "602,579 210x30"},
        // The default labels: "Press [Backspace] for previous page" is the widest, 35 characters.
        {"default labels", QString(), false, "192,144 640x480", "452,579 360x30", "212,579 360x30"},
        {"window size", QStringLiteral("/windowsize = (800, 600)"), false, "112,84 800x600", "532,639 360x30",
         "132,639 360x30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstructScript p(c.attributes, QString(), c.rightToLeft);
        ASSERT_TRUE(p.built) << p.messages();
        // The rectangles read below are the result of this call, so it has to succeed before they
        // mean anything.
        ASSERT_TRUE(p.instruct().layout());
        EXPECT_EQ(rectText(p.instruct().instructionWindow()).toStdString(), c.window);
        EXPECT_EQ(rectText(p.instruct().nextButtonRect()).toStdString(), c.next);
        EXPECT_EQ(rectText(p.instruct().backButtonRect()).toStdString(), c.back);
        // The page keeps clear of the buttons: (label height + 70) / 2.
        EXPECT_EQ(p.instruct().buttonAreaHeight(), 45);
    }
}

TEST(InstructLayout, LabelsThatCannotBeMeasuredKeepTheButtonsWhereTheyWere)
{
    InstructScript p{QString()};
    ASSERT_TRUE(p.built) << p.messages();
    ASSERT_TRUE(p.instruct().layout());
    const QRect next = p.instruct().nextButtonRect();
    // Without a display there is nothing to measure the labels with. The layout must report that
    // and leave the earlier rectangles alone, not clear them or fill in half of them.
    p.s.display.reset();
    EXPECT_FALSE(p.instruct().layout());
    EXPECT_EQ(p.instruct().nextButtonRect(), next);
}

TEST(InstructLabels, DefaultLabelsNameTheNavigationKeys)
{
    struct Case
    {
        const char* attributes;
        const char* next;
        const char* back;
        const char* last;
    };
    // The next key appears in two labels, the one for turning the page and the one for the last
    // page, so changing /nextkey changes both. A blank is written as [space], since it could not
    // be seen between the brackets.
    const Case cases[] = {
        {"", "Press [Enter] for next page", "Press [Backspace] for previous page", "Press [Enter] to continue"},
        {"/nextkey = (\" \")\n/prevkey = (\"b\")", "Press [space] for next page", "Press [b] for previous page",
         "Press [space] to continue"},
        // A key given by its code has no name; a label of the script's own stays.
        {"/nextkey = (57)\n/nextlabel = \"Weiter\"\n/finishlabel = \"Fertig\"", "Weiter",
         "Press [Backspace] for previous page", "Fertig"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        InstructScript p(QLatin1String(c.attributes));
        ASSERT_TRUE(p.built) << p.messages();
        p.instruct().layout();
        EXPECT_EQ(p.s.text(QStringLiteral("instruct.nextlabel")).toStdString(), c.next);
        EXPECT_EQ(p.s.text(QStringLiteral("instruct.backlabel")).toStdString(), c.back);
        EXPECT_EQ(p.s.text(QStringLiteral("instruct.finishlabel")).toStdString(), c.last);
    }
}

TEST(InstructSettings, InputDevicesThatCanTurnPages)
{
    struct Case
    {
        const char* device;
        // The device the pages listen to, and whether the cursor hides; "error" when refused.
        const char* outcome;
    };
    // The mouse, touchscreen and mousekey devices all become the instruct kind and differ in
    // whether the cursor hides. lpt1 is reported by its kind alone, without the number of the
    // port.
    const Case cases[] = {
        {"keyboard", "keyboard"},   {"mouse", "instruct"},      {"touchscreen", "instruct hidden"},
        {"mousekey", "instruct hidden"}, {"lpt1", "lpt"},       {"mouseover", "error"},
        {"joystick", "error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        InstructScript p(QStringLiteral("/inputdevice = %1").arg(QLatin1String(c.device)));
        // A refused device makes the whole build fail, so there is no outcome to compare, and the
        // message is checked instead.
        if (QLatin1String(c.outcome) == QLatin1String("error")) {
            EXPECT_FALSE(p.built);
            const QString expected = QStringLiteral("'%1' is not a valid setting.").arg(QLatin1String(c.device));
            bool found = false;
            // Looks through all messages, since the expected one need not be the first. The
            // attribute is checked on the matching message, and found catches the case where none
            // matches.
            for (const RuntimeMessage& message : g_sent) {
                if (message.text().contains(expected)) {
                    found = true;
                    EXPECT_EQ(message.attribute(), QStringLiteral("inputdevice"));
                }
            }
            EXPECT_TRUE(found) << p.messages();
            continue;
        }
        ASSERT_TRUE(p.built) << p.messages();
        // Kind and cursor are joined into one string, so that a single column of the table covers
        // both, as in "instruct hidden".
        const QString outcome = inputDeviceKeyword(p.instruct().inputDevice().kind)
                                + (p.instruct().cursorHidden() ? QStringLiteral(" hidden") : QString());
        EXPECT_EQ(outcome.toStdString(), c.outcome);
    }
}

TEST(InstructSettings, DefaultsGiveTheInputDeviceAndTheColours)
{
    {
        // One script at a time.
        InstructScript p(QString(), QStringLiteral("<defaults>\n/refreshrate = 60\n/inputdevice = mouse\n/screencolor = (0, 0, 128)\n"
                                                   "/txcolor = yellow\n</defaults>\n"));
        ASSERT_TRUE(p.built) << p.messages();
        EXPECT_EQ(p.instruct().inputDevice().kind, InputDeviceInstruct);
        EXPECT_FALSE(p.instruct().cursorHidden());
        // Colours read as red + green * 256 + blue * 65536. The blue of 128 therefore gives 128 <<
        // 16 = 8388608, and yellow, full red and full green, gives 0x00FFFF.
        EXPECT_EQ(p.s.integer(QStringLiteral("instruct.screencolor")), 128 << 16);
        EXPECT_EQ(p.s.integer(QStringLiteral("instruct.textcolor")), 0x00FFFF);
    }

    // The element's own colour wins over the defaults'.
    InstructScript own(QStringLiteral("/screencolor = (10, 20, 30)"),
                       QStringLiteral("<defaults>\n/refreshrate = 60\n/screencolor = (0, 0, 128)\n</defaults>\n"));
    ASSERT_TRUE(own.built) << own.messages();
    // This comes to 1971210. The three parts differ, so a mix-up of red and blue would show, and
    // so would the defaults' 8388608.
    EXPECT_EQ(own.s.integer(QStringLiteral("instruct.screencolor")), 10 + 20 * 256 + 30 * 65536);
}

TEST(InstructSettings, ColourPropertiesWriteOpaqueColours)
{
    InstructScript p{QString()};
    ASSERT_TRUE(p.built) << p.messages();
    struct Case
    {
        const char* statement;
        const char* read;
        qint64 value;
    };
    // The cases run on one script and build on each other, so their order matters. The third sets
    // the text colour to blue 200 and red 7, and the fourth changes green alone, which must leave
    // those two as they are: 200 * 65536 + 99 * 256 + 7.
    const Case cases[] = {
        {"instruct.screencolor = 255", "instruct.screencolor", 255},
        {"instruct.screencolor = 0", "instruct.screencolorred", 0},
        {"instruct.textcolor = 65536 * 200 + 7", "instruct.textcolorblue", 200},
        {"instruct.textcolorgreen = 99", "instruct.textcolor", 200 * 65536 + 99 * 256 + 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        p.s.run(QLatin1String(c.statement));
        EXPECT_EQ(p.s.integer(QLatin1String(c.read)), c.value);
        // Checked after every write, 0 included: a written 0 is opaque black and must not be taken
        // for "no colour".
        EXPECT_FALSE(p.instruct().screenColor().isTransparent());
        EXPECT_FALSE(p.instruct().textColor().isTransparent());
    }
    EXPECT_EQ(p.s.messages(), QStringList()) << p.messages();
}
