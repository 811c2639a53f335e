/*
 * Tests how key presses become hot key messages. A filter holds a table of id, modifiers and
 * virtual key; while installed, it catches matching presses sent to a widget and posts one message
 * each to the run queue it was built with. The first test works on the table alone, without
 * installing the filter, the second sends real Qt events through it. The last one checks the
 * translation from Qt keys and modifiers to the codes that the table and the messages use.
 */
#include "platform/window/HotKeyFilter.h"
#include "platform/window/RunQueue.h"
#include "platform/window/VirtualKeys.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QWidget>

using namespace arvella::platform;

namespace {

// Counts the key presses that reach it.
class KeyCounter final : public QWidget
{
public:
    // Compared before and after each sent event to tell whether the filter let the press through.
    int presses = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        ++presses;
        event->accept();
    }
};

} // namespace

TEST(HotKeyFilter, RegistrationRefusesTakenCombinationsAndInvalidKeys)
{
    RunQueue queue;
    HotKeyFilter filter(queue);
    EXPECT_TRUE(filter.registerBuiltInHotKeys());
    for (quint32 id : {HotKeyId::CtrlQ, HotKeyId::CtrlB, HotKeyId::CtrlC, HotKeyId::CtrlD})
        EXPECT_TRUE(filter.isRegistered(id)) << id;

    using R = HotKeyFilter::Registration;
    struct Case
    {
        quint32 id;
        quint32 modifiers;
        quint32 virtualKey;
        R expected;
    };
    // The order matters, as all rows act on the same filter. The quit command first fails on
    // Ctrl+Q, then takes Ctrl+Shift+Q, then moves to Alt+F12, which frees Ctrl+Shift+Q for the id
    // registered after the loop. The InvalidKey rows cover id 0, key codes 0 and 256 on either
    // side of the byte range, and a modifier bit outside the known ones.
    const Case cases[] = {
        // A quit command equal to a built-in is refused; with other modifiers it is not.
        {HotKeyId::QuitCommand, HotKeyModifier::Control, 'Q', R::AlreadyRegistered},
        {HotKeyId::QuitCommand, HotKeyModifier::Control | HotKeyModifier::Shift, 'Q', R::Registered},
        // Registering an id again replaces its combination.
        {HotKeyId::QuitCommand, HotKeyModifier::Alt, 0x7B /* F12 */, R::Registered},
        {0, HotKeyModifier::Alt, 'X', R::InvalidKey},
        {HotKeyId::QuitCommand, HotKeyModifier::Alt, 0, R::InvalidKey},
        {HotKeyId::QuitCommand, HotKeyModifier::Alt, 256, R::InvalidKey},
        {HotKeyId::QuitCommand, 0x10, 'X', R::InvalidKey},
    };
    for (const Case& c : cases)
        EXPECT_EQ(filter.registerHotKey(c.id, c.modifiers, c.virtualKey), c.expected)
            << c.id << " " << c.modifiers << " " << c.virtualKey;
    // The replaced combination is free again.
    EXPECT_EQ(filter.registerHotKey(0xC100, HotKeyModifier::Control | HotKeyModifier::Shift, 'Q'),
              R::Registered);
    // The first call removes the entry, the second finds nothing and says so. Only then can the
    // quit command take Ctrl+Q, which was refused to it above.
    EXPECT_TRUE(filter.unregisterHotKey(HotKeyId::CtrlQ));
    EXPECT_FALSE(filter.unregisterHotKey(HotKeyId::CtrlQ));
    EXPECT_EQ(filter.registerHotKey(HotKeyId::QuitCommand, HotKeyModifier::Control, 'Q'), R::Registered);
}

TEST(HotKeyFilter, AHotKeyAnywhereInTheProgramBecomesOneMessageAndNeverReachesTheWidget)
{
    ASSERT_NE(arvella::testsupport::widgetApplication(), nullptr);
    RunQueue queue;
    HotKeyFilter filter(queue);
    filter.registerBuiltInHotKeys();
    // 0x70 is the virtual key of F1, which the table below sends as Qt::Key_F1.
    ASSERT_EQ(filter.registerHotKey(HotKeyId::QuitCommand, HotKeyModifier::Alt | HotKeyModifier::Shift, 0x70),
              HotKeyFilter::Registration::Registered);
    // Registering alone catches nothing; presses are seen only from here until uninstall.
    filter.install();
    KeyCounter widget;

    struct Case
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        quint32 expectedId; // 0: not a hot key, the widget gets it
        quint32 expectedModifiers;
        quint32 expectedVirtualKey;
    };
    const Case cases[] = {
        {Qt::Key_Q, Qt::ControlModifier, HotKeyId::CtrlQ, HotKeyModifier::Control, 'Q'},
        {Qt::Key_B, Qt::ControlModifier, HotKeyId::CtrlB, HotKeyModifier::Control, 'B'},
        {Qt::Key_C, Qt::ControlModifier, HotKeyId::CtrlC, HotKeyModifier::Control, 'C'},
        {Qt::Key_D, Qt::ControlModifier, HotKeyId::CtrlD, HotKeyModifier::Control, 'D'},
        {Qt::Key_F1, Qt::AltModifier | Qt::ShiftModifier, HotKeyId::QuitCommand,
         HotKeyModifier::Alt | HotKeyModifier::Shift, 0x70},
        // Exactly the registered modifiers, as system hot keys match.
        {Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier, 0, 0, 0},
        {Qt::Key_Q, Qt::NoModifier, 0, 0, 0},
        {Qt::Key_F1, Qt::AltModifier, 0, 0, 0},
        {Qt::Key_A, Qt::ControlModifier, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const int before = widget.presses;
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
        QCoreApplication::sendEvent(&widget, &press);
        // sendEvent delivers before it returns, so the message is already there. Taking it also
        // empties the queue, which lets the next case start clean and lets the check below find a
        // second message.
        std::optional<RunMessage> message = queue.take();
        if (c.expectedId == 0) {
            EXPECT_FALSE(message.has_value()) << c.key;
            // A press that matches no entry must pass through untouched, so the widget counts it.
            EXPECT_EQ(widget.presses, before + 1) << c.key;
            continue;
        }
        ASSERT_TRUE(message.has_value()) << c.key;
        EXPECT_EQ(message->id, RunMessageId::HotKey);
        EXPECT_EQ(message->wParam, c.expectedId);
        // lParam packs two values: modifiers in the low 16 bits, virtual key in the high 16. For
        // Ctrl+Q the high half is 0x51, the code of 'Q'. The cast to unsigned comes before the
        // shift so that no sign bit is carried down.
        EXPECT_EQ(quint32(message->lParam) & 0xFFFFu, c.expectedModifiers);
        EXPECT_EQ(quint32(message->lParam) >> 16, c.expectedVirtualKey);
        EXPECT_FALSE(message->windowInput);
        EXPECT_EQ(widget.presses, before) << "the widget never sees a hot key";
        EXPECT_TRUE(queue.isEmpty()) << "one press, one message";
    }

    // A shortcut-override query for a hot key is answered, so no shortcut of the program fires.
    QKeyEvent overrideQuery(QEvent::ShortcutOverride, Qt::Key_Q, Qt::ControlModifier);
    // Clears the accepted flag first, so that finding it set afterwards proves that the filter
    // answered.
    overrideQuery.ignore();
    QCoreApplication::sendEvent(&widget, &overrideQuery);
    EXPECT_TRUE(overrideQuery.isAccepted());
    EXPECT_TRUE(queue.isEmpty()) << "only the press itself posts";

    // The registrations are still in the table, so the silence that follows comes from
    // uninstalling alone.
    filter.uninstall();
    QKeyEvent after(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier);
    QCoreApplication::sendEvent(&widget, &after);
    EXPECT_TRUE(queue.isEmpty()) << "no hot keys outside a run";
}

TEST(VirtualKeys, QtKeysMapToTheEnginesVirtualKeyCodes)
{
    struct Case
    {
        int qtKey;
        bool keypad;
        quint32 virtualKey;
    };
    // Letters and main-row digits use their ASCII codes, and function keys count up from 0x70, so
    // F12 is 0x70 + 11 = 0x7B. The keypad flag separates keys that share a Qt code: 0 is 0x30 on
    // the main row and 0x60 on the keypad. A key without a code gives 0, which registerHotKey
    // refuses as invalid.
    const Case cases[] = {
        {Qt::Key_A, false, 0x41},      {Qt::Key_Z, false, 0x5A},         {Qt::Key_0, false, 0x30},
        {Qt::Key_9, false, 0x39},      {Qt::Key_0, true, 0x60},          {Qt::Key_7, true, 0x67},
        {Qt::Key_F1, false, 0x70},     {Qt::Key_F12, false, 0x7B},       {Qt::Key_F24, false, 0x87},
        {Qt::Key_Escape, false, 0x1B}, {Qt::Key_Space, false, 0x20},     {Qt::Key_Return, false, 0x0D},
        {Qt::Key_Enter, true, 0x0D},   {Qt::Key_Left, false, 0x25},      {Qt::Key_Down, false, 0x28},
        {Qt::Key_Plus, true, 0x6B},    {Qt::Key_Plus, false, 0xBB},      {Qt::Key_Slash, true, 0x6F},
        {Qt::Key_Comma, false, 0xBC},  {Qt::Key_Backslash, false, 0xDC}, {Qt::Key_Eacute, false, 0},
        {Qt::Key_unknown, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(virtualKeyOfQtKey(c.qtKey, c.keypad), c.virtualKey) << std::hex << c.qtKey;

    // Meta becomes Win, and the keypad flag is dropped because it says where a key sits and isn't
    // a hot key modifier.
    EXPECT_EQ(hotKeyModifiersOf(Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier |
                                Qt::KeypadModifier),
              HotKeyModifier::Control | HotKeyModifier::Alt | HotKeyModifier::Shift | HotKeyModifier::Win);
}
