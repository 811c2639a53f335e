#pragma once

#include <QChar>
#include <QString>
#include <QtGlobal>

#include <memory>

namespace arvella::platform {

// The engine's keyboard codes: the set-1 scan codes of a PC keyboard, one byte each, with the
// extended keys (those the keyboard sends with a 0xE0 prefix) at their code plus 128: Esc 1,
// Enter 28, left Ctrl 29, Space 57, keypad Enter 156, right Ctrl 157, Up 200, Left 203, Right 205,
// Down 208. Responses name keys by these codes, press positive and release negative.
namespace KeyCode {
inline constexpr quint32 Escape = 1;
inline constexpr quint32 Enter = 28;
inline constexpr quint32 LeftControl = 29;
inline constexpr quint32 LeftShift = 42;
inline constexpr quint32 RightShift = 54;
inline constexpr quint32 LeftAlt = 56;
inline constexpr quint32 Space = 57;
inline constexpr quint32 KeypadEnter = 156;
inline constexpr quint32 RightControl = 157;
inline constexpr quint32 Up = 200;
inline constexpr quint32 Left = 203;
inline constexpr quint32 Right = 205;
inline constexpr quint32 Down = 208;
inline constexpr quint32 RightAlt = 184;
inline constexpr quint32 LeftWindows = 219;
inline constexpr quint32 RightWindows = 220;
} // namespace KeyCode

// The key code of a Linux input key code (KEY_* of linux/input-event-codes.h); 0 for a key the
// engine has no code for. Codes 1 to 88 are the same in both; the extended keys come from a table.
quint32 keyCodeOfEvdevKey(quint32 evdevCode);

// The key code of an X11 key code (the evdev code plus 8); 0 when none.
quint32 keyCodeOfX11Key(quint32 x11KeyCode);

// The key code of a Qt key for input that carries no native code (the offscreen platform, keys
// sent by tests): the US layout's key for the key's character, and the navigation and control keys
// by name. keypad selects the keypad's keys for digits, operators and Enter. 0 when none.
quint32 keyCodeOfQtKey(int qtKey, bool keypad = false);

// The key code of the US layout's key that types character (letter case and Shift ignored);
// -1 when no key of that layout types it.
int usKeyCodeOfCharacter(QChar character);

// The virtual key (upper-case letter, digit, or the engine's virtual-key code) of the key with
// this key code on the US layout; 0 when the key has none. Used to register a quit command that
// names its key by code.
quint32 virtualKeyOfKeyCode(quint32 keyCode);

// Which key types which character on the system's keyboard layout. The layout is compiled by
// xkbcommon from the rule names of the environment (XKB_DEFAULT_RULES, _MODEL, _LAYOUT, _VARIANT,
// _OPTIONS), else of /etc/default/keyboard, else xkbcommon's own defaults; characters the layout
// types on no key, and every character when no layout could be compiled (no keyboard data
// installed), are looked up in the US table.
class KeyMap
{
public:
    // Compiles the system's layout; see isCompiled().
    KeyMap();
    // A map of the US table only (the simulated platform's map).
    static std::unique_ptr<KeyMap> usOnly();
    // A map of the named layout (and variant); tests use it to check a layout other than US.
    static std::unique_ptr<KeyMap> forLayout(const QString& layout, const QString& variant = QString());
    ~KeyMap();
    KeyMap(const KeyMap&) = delete;
    KeyMap& operator=(const KeyMap&) = delete;

    // The key code of the key that types character, letter case ignored; -1 when none.
    int keyCodeOfCharacter(QChar character) const;

    // Whether an xkbcommon layout was compiled (else the US table answers alone).
    bool isCompiled() const;
    // For the log: "xkb layout 'de' (variant ''), US table as fallback" or "US table".
    QString description() const;

    // The compiled layout's table (see KeyMap.cpp).
    struct Layout;

private:
    explicit KeyMap(std::unique_ptr<Layout> layout);
    std::unique_ptr<Layout> m_layout;
};

// The process's key map: the US table on the simulated platform, else the system's layout. Made
// on first use and kept. Thread-safe.
const KeyMap& keyMap();

} // namespace arvella::platform
