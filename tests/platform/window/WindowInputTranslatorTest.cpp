/*
 * Checks how Qt mouse, wheel and key events become run messages, and where a centred window is
 * placed. The translation is tested first as a plain function, from one event to an optional
 * message, with no window involved. A later test installs a translator on a real widget window and
 * sends clicks through its window handle, so that the same input can be followed both to the queue
 * and to a button. There the translator has to be installed before the clicks, and the queue is
 * drained after each one.
 */
#include "platform/window/RunQueue.h"
#include "platform/window/WindowFacts.h"
#include "platform/window/WindowInputTranslator.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <memory>

using namespace arvella::platform;

TEST(WindowInputTranslator, InputEventsBecomeTheEnginesWindowMessages)
{
    ASSERT_NE(arvella::testsupport::widgetApplication(), nullptr);
    using Make = std::function<std::unique_ptr<QEvent>()>;
    // Returns a factory, not an event, so each table row builds its event only when its turn
    // comes. The inner lambda copies its captures because the parameters are gone by then. The
    // global position is the local one plus (100, 100): a move at (10, 20) has global (110, 120),
    // so a translation reading the wrong one fails.
    auto mouse = [](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier) -> Make {
        return [=] {
            return std::make_unique<QMouseEvent>(type, at, at + QPointF(100, 100), button, buttons,
                                                 modifiers);
        };
    };
    // The local position is fixed at (5, 5) while the row gives the global one, since the wheel
    // row expects the global point in its message. Control is held in each wheel event, hence the
    // Control flag expected there.
    auto wheel = [](int delta, QPointF global) -> Make {
        return [=] {
            return std::make_unique<QWheelEvent>(QPointF(5, 5), global, QPoint(), QPoint(0, delta),
                                                 Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        };
    };
    auto key = [](QEvent::Type type, int qtKey, Qt::KeyboardModifiers modifiers,
                  bool repeat = false) -> Make {
        return
            [=] { return std::make_unique<QKeyEvent>(type, qtKey, modifiers, 0, 0, 0, QString(), repeat); };
    };

    struct Case
    {
        const char* what;
        Make make;
        quint32 id; // 0: no message
        quint64 wParam;
        qint64 lParam;
    };
    // Mouse positions are packed with y in the high 16 bits and x in the low 16: (10, 20) gives 20
    // * 65536 + 10 = 1310730. Negative coordinates keep their 16-bit pattern, so (-3, -1) gives
    // 0xFFFD and 0xFFFF, joined as 0xFFFFFFFD without sign extension to 64 bits. A wheel delta of
    // -120 is likewise 0xFF88 in the high half of wParam. For keys, lParam holds a count of 1,
    // plus bit 29 with Alt, bit 30 for a repeat or a release, and bit 31 for a release.
    const Case cases[] = {
        {"move with shift", mouse(QEvent::MouseMove, {10, 20}, Qt::NoButton, Qt::NoButton, Qt::ShiftModifier),
         RunMessageId::MouseMove, MouseKeyFlag::Shift, (20 << 16) | 10},
        {"left press", mouse(QEvent::MouseButtonPress, {10, 20}, Qt::LeftButton, Qt::LeftButton),
         RunMessageId::LeftButtonDown, MouseKeyFlag::LeftButton, (20 << 16) | 10},
        {"left release", mouse(QEvent::MouseButtonRelease, {10, 20}, Qt::LeftButton, Qt::NoButton),
         RunMessageId::LeftButtonUp, 0, (20 << 16) | 10},
        {"left double click", mouse(QEvent::MouseButtonDblClick, {3, 4}, Qt::LeftButton, Qt::LeftButton),
         RunMessageId::LeftButtonDoubleClick, MouseKeyFlag::LeftButton, (4 << 16) | 3},
        {"right press with ctrl, left held",
         mouse(QEvent::MouseButtonPress, {0, 0}, Qt::RightButton, Qt::RightButton | Qt::LeftButton,
               Qt::ControlModifier),
         RunMessageId::RightButtonDown,
         MouseKeyFlag::RightButton | MouseKeyFlag::LeftButton | MouseKeyFlag::Control, 0},
        {"middle release", mouse(QEvent::MouseButtonRelease, {1, 1}, Qt::MiddleButton, Qt::NoButton),
         RunMessageId::MiddleButtonUp, 0, (1 << 16) | 1},
        {"back button press", mouse(QEvent::MouseButtonPress, {1, 1}, Qt::BackButton, Qt::BackButton),
         RunMessageId::ExtraButtonDown, (1u << 16) | MouseKeyFlag::ExtraButton1, (1 << 16) | 1},
        {"forward double click",
         mouse(QEvent::MouseButtonDblClick, {1, 1}, Qt::ForwardButton, Qt::ForwardButton),
         RunMessageId::ExtraButtonDoubleClick, (2u << 16) | MouseKeyFlag::ExtraButton2, (1 << 16) | 1},
        {"left of and above the window", mouse(QEvent::MouseMove, {-3, -1}, Qt::NoButton, Qt::NoButton),
         RunMessageId::MouseMove, 0, qint64(0xFFFFFFFDu)},
        {"wheel towards the user", wheel(-120, {300, 200}), RunMessageId::MouseWheel,
         (quint64(0xFF88) << 16) | MouseKeyFlag::Control, (200 << 16) | 300},
        {"horizontal wheel only", wheel(0, {0, 0}), 0, 0, 0},
        {"key press", key(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier), RunMessageId::KeyDown, 'Q', 1},
        {"auto-repeated press", key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, true),
         RunMessageId::KeyDown, 0x20, qint64(1 | (1u << 30))},
        {"key release", key(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier), RunMessageId::KeyUp, 0x1B,
         qint64(1 | (1u << 30) | (1u << 31))},
        {"alt held", key(QEvent::KeyPress, Qt::Key_F4, Qt::AltModifier), RunMessageId::SysKeyDown, 0x73,
         qint64(1 | (1u << 29))},
        {"not input", [] { return std::make_unique<QEvent>(QEvent::Show); }, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<QEvent> event = c.make();
        std::optional<RunMessage> message = WindowInputTranslator::translate(*event);
        // An id of 0 marks events that must give no message at all, so there are no fields to
        // compare.
        if (c.id == 0) {
            EXPECT_FALSE(message.has_value());
            continue;
        }
        // Fatal, because the lines below dereference the optional. It ends the whole test, so the
        // rows after a failing one are not run.
        ASSERT_TRUE(message.has_value());
        EXPECT_EQ(message->id, c.id);
        EXPECT_EQ(message->wParam, c.wParam);
        EXPECT_EQ(message->lParam, c.lParam);
        EXPECT_TRUE(message->windowInput);
    }

    // Key messages carry the keyboard's own codes for readers that need them.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, 38, 0x41, 1, QStringLiteral("A"));
    std::optional<RunMessage> message = WindowInputTranslator::translate(press);
    ASSERT_TRUE(message.has_value());
    const KeyInput* input = message->payloadAs<KeyInput>();
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->qtKey, int(Qt::Key_A));
    // The event was built with three different native numbers, 38, 0x41 and 1, so a mix-up between
    // them would show here.
    EXPECT_EQ(input->nativeScanCode, 38u);
    EXPECT_EQ(input->text, QStringLiteral("A"));
}

TEST(WindowInputTranslator, NativeKeyCodesBecomeScanCodesOnX11Only)
{
    ASSERT_NE(arvella::testsupport::widgetApplication(), nullptr);
    if (isX11Session()) {
        // X11 key codes are the evdev codes plus 8, so 24 means evdev 16, which is 0x10. The next
        // line shows that the evdev number is not simply passed on: 119 means evdev 111, or 0x6F,
        // yet 0x153 is expected.
        EXPECT_EQ(WindowInputTranslator::scanCodeOfNativeKey(24 + 0), 0x10u); // Q: evdev 16
        EXPECT_EQ(WindowInputTranslator::scanCodeOfNativeKey(111 + 8), 0x153u);
    } else {
        EXPECT_EQ(WindowInputTranslator::scanCodeOfNativeKey(24), 0u);
    }
}

TEST(WindowInputTranslator, EachInputOfTheWindowIsOneMessageAndBlockedMouseInputReachesNoControl)
{
    // Qt needs the application object to exist before any widget is built.
    ASSERT_NE(arvella::testsupport::widgetApplication(), nullptr);
    // Locals are destroyed in reverse order, so the translator goes before the window and the
    // queue it was given.
    RunQueue queue;
    QWidget window;
    window.setGeometry(0, 0, 300, 200);
    auto* button = new QPushButton(QStringLiteral("Next"), &window);
    button->setGeometry(50, 50, 100, 30);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    // A widget that has not been shown normally has no native window yet, and the clicks below are
    // sent to its window handle.
    window.show();
    ASSERT_NE(window.windowHandle(), nullptr);
    WindowInputTranslator translator(window, queue);
    translator.install();

    // Sends to the window handle, not to the button, so the click takes the path from window to
    // control. The point (60, 62) lies inside the button, where it would be (10, 12) in the
    // button's own coordinates; this tells the two systems apart in the queue. sendEvent returns
    // after delivery, so the results can be read at once.
    auto click = [&window] {
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, QPointF(60, 62), QPointF(60, 62), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(window.windowHandle(), &event);
        }
    };
    struct Case
    {
        bool blocked;
        int expectedClicks;
    };
    // Both rows use the same translator, so the second also shows that blocking can be lifted
    // again.
    for (const Case& c : {Case{true, 0}, Case{false, 1}}) {
        SCOPED_TRACE(c.blocked ? "blocked" : "not blocked");
        translator.setMouseBlocked(c.blocked);
        clicks = 0;
        click();
        EXPECT_EQ(clicks, c.expectedClicks);
        // Whoever gets the click, the queue has it once, in the window's coordinates.
        for (quint32 id : {RunMessageId::LeftButtonDown, RunMessageId::LeftButtonUp}) {
            // Taking the messages in turn also checks their order, press before release. The queue
            // must then be empty: a second message for the same event, say from its delivery to
            // the button, would be left over.
            std::optional<RunMessage> message = queue.take();
            ASSERT_TRUE(message.has_value());
            EXPECT_EQ(message->id, id);
            EXPECT_EQ(pointX(message->lParam), 60);
            EXPECT_EQ(pointY(message->lParam), 62);
        }
        EXPECT_TRUE(queue.isEmpty());
    }
    // Blocking is off at this point, so the empty queue below comes from the uninstall alone.
    translator.uninstall();
    click();
    EXPECT_TRUE(queue.isEmpty());
}

TEST(WindowFacts, ACentredWindowSplitsTheDifferenceTruncatingTowardZero)
{
    struct Case
    {
        QSize outer;
        QRect screen;
        QPoint expected;
    };
    // Each coordinate is the screen's origin plus half the difference in size. For 641 on 1024,
    // 383 / 2 gives 191. On the screen starting at x = 1920, 1920 + (1280 - 800) / 2 gives 2160,
    // so the origin must be added after halving.
    const Case cases[] = {
        {{640, 480}, {0, 0, 1024, 768}, {192, 144}},
        {{641, 481}, {0, 0, 1024, 768}, {191, 143}},
        {{1024, 768}, {0, 0, 1024, 768}, {0, 0}},
        {{1025, 771}, {0, 0, 1024, 768}, {0, -1}}, // -1/2 and -3/2 truncate toward zero
        {{800, 600}, {1920, 0, 1280, 1024}, {2160, 212}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(centredPosition(c.outer, c.screen), c.expected)
            << c.outer.width() << "x" << c.outer.height();
}
