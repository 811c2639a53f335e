#include "editor/tools/ScanCodesDialog.h"

#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>

namespace {

struct KeyCase
{
    const char* key;
    quint32 x11KeyCode; // xcb's native scan code: the evdev code plus 8
    int qtKey;
    Qt::KeyboardModifiers modifiers;
    int shown;
};

// X key codes of a PC keyboard: the arrows show their extended codes, the keypad's (Num Lock off)
// their own, and other extended keys the low byte of their scan code.
const KeyCase Keys[] = {
    {"Up", 111, Qt::Key_Up, Qt::NoModifier, 200},
    {"Left", 113, Qt::Key_Left, Qt::NoModifier, 203},
    {"Right", 114, Qt::Key_Right, Qt::NoModifier, 205},
    {"Down", 116, Qt::Key_Down, Qt::NoModifier, 208},
    {"keypad 8", 80, Qt::Key_Up, Qt::KeypadModifier, 72},
    {"keypad 4", 83, Qt::Key_Left, Qt::KeypadModifier, 75},
    {"keypad 6", 85, Qt::Key_Right, Qt::KeypadModifier, 77},
    {"keypad 2", 88, Qt::Key_Down, Qt::KeypadModifier, 80},
    {"Escape", 9, Qt::Key_Escape, Qt::NoModifier, 1},
    {"Space", 65, Qt::Key_Space, Qt::NoModifier, 57},
    {"Tab", 23, Qt::Key_Tab, Qt::NoModifier, 15},
    {"Enter", 36, Qt::Key_Return, Qt::NoModifier, 28},
    {"right Ctrl", 105, Qt::Key_Control, Qt::NoModifier, 29},
    {"Home", 110, Qt::Key_Home, Qt::NoModifier, 71},
};

TEST(ScanCodesDialogTest, EachKeyShowsItsScanCodeAndNoneClosesTheDialog)
{
    ASSERT_NE(arvella::testsupport::widgetApplication(), nullptr);
    ScanCodesDialog dialog(nullptr);
    EXPECT_EQ(dialog.objectName(), QStringLiteral("ScanCodesDialog"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Keyboard Scancodes"));
    EXPECT_EQ(dialog.focusPolicy(), Qt::StrongFocus);
    dialog.show();
    for (const KeyCase& key : Keys) {
        SCOPED_TRACE(key.key);
        QKeyEvent press(QEvent::KeyPress, key.qtKey, key.modifiers, key.x11KeyCode, 0, 0);
        QApplication::sendEvent(&dialog, &press);
        EXPECT_EQ(dialog.shownText(), QString::number(key.shown));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(ScanCodesDialog::displayedCode(key.x11KeyCode, 0, false), key.shown);
    }
    // Keys without a native code (sent by Qt itself) go by the Qt key.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.shownText(), QStringLiteral("1"));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
}

} // namespace
