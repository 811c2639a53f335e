#pragma once

#include <QtGlobal>
#include <qnamespace.h>

namespace arvella::platform {

// Modifier flags of hot keys and of a hot-key message's lParam, as the engine stores them.
namespace HotKeyModifier {
inline constexpr quint32 Alt = 0x1;
inline constexpr quint32 Control = 0x2;
inline constexpr quint32 Shift = 0x4;
inline constexpr quint32 Win = 0x8;
} // namespace HotKeyModifier

// The engine's virtual-key code (1 to 255) of a Qt key, or 0 for a key without one. Letters and
// digits are their upper-case ASCII codes; keypad digits and operators have their own codes when
// keypad is set.
quint32 virtualKeyOfQtKey(int qtKey, bool keypad = false);

// The hot-key modifier flags of Qt's keyboard modifiers (the Meta key counts as Win).
quint32 hotKeyModifiersOf(Qt::KeyboardModifiers modifiers);

} // namespace arvella::platform
