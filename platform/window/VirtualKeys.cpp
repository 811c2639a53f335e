/*
 * Turns Qt key codes and modifier sets into the engine's numeric codes, using constant tables and
 * a few range sums and keeping no state. A key flagged as keypad meets the keypad rules first,
 * then every key runs through the letter, digit and function-key ranges and last through the table
 * of named keys. The first match wins, so the order of these steps is part of the result.
 */
#include "platform/window/VirtualKeys.h"

namespace arvella::platform {

namespace {

// The mapping runs one way: Qt names a shifted character as a key of its own, so Key_Semicolon and
// Key_Colon both give 0xBA.
struct KeyPair
{
    int qtKey;
    quint32 virtualKey;
};

// Keys whose virtual-key code is not their character code.
constexpr KeyPair NamedKeys[] = {
    {Qt::Key_Backspace, 0x08},    {Qt::Key_Tab, 0x09},       {Qt::Key_Backtab, 0x09},
    {Qt::Key_Clear, 0x0C},        {Qt::Key_Return, 0x0D},    {Qt::Key_Enter, 0x0D},
    {Qt::Key_Shift, 0x10},        {Qt::Key_Control, 0x11},   {Qt::Key_Alt, 0x12},
    {Qt::Key_Pause, 0x13},        {Qt::Key_CapsLock, 0x14},  {Qt::Key_Escape, 0x1B},
    {Qt::Key_Space, 0x20},        {Qt::Key_PageUp, 0x21},    {Qt::Key_PageDown, 0x22},
    {Qt::Key_End, 0x23},          {Qt::Key_Home, 0x24},      {Qt::Key_Left, 0x25},
    {Qt::Key_Up, 0x26},           {Qt::Key_Right, 0x27},     {Qt::Key_Down, 0x28},
    {Qt::Key_Select, 0x29},       {Qt::Key_Print, 0x2C},     {Qt::Key_Insert, 0x2D},
    {Qt::Key_Delete, 0x2E},       {Qt::Key_Help, 0x2F},      {Qt::Key_Meta, 0x5B},
    {Qt::Key_Menu, 0x5D},         {Qt::Key_Sleep, 0x5F},     {Qt::Key_NumLock, 0x90},
    {Qt::Key_ScrollLock, 0x91},   {Qt::Key_Semicolon, 0xBA}, {Qt::Key_Colon, 0xBA},
    {Qt::Key_Equal, 0xBB},        {Qt::Key_Plus, 0xBB},      {Qt::Key_Comma, 0xBC},
    {Qt::Key_Less, 0xBC},         {Qt::Key_Minus, 0xBD},     {Qt::Key_Underscore, 0xBD},
    {Qt::Key_Period, 0xBE},       {Qt::Key_Greater, 0xBE},   {Qt::Key_Slash, 0xBF},
    {Qt::Key_Question, 0xBF},     {Qt::Key_QuoteLeft, 0xC0}, {Qt::Key_BracketLeft, 0xDB},
    {Qt::Key_BracketRight, 0xDD}, {Qt::Key_BraceLeft, 0xDB}, {Qt::Key_BraceRight, 0xDD},
    {Qt::Key_AsciiTilde, 0xC0},   {Qt::Key_Backslash, 0xDC}, {Qt::Key_Bar, 0xDC},
    {Qt::Key_Apostrophe, 0xDE},   {Qt::Key_QuoteDbl, 0xDE},
};

// Keypad keys that differ from their main-block twins.
constexpr KeyPair KeypadOperators[] = {
    {Qt::Key_Asterisk, 0x6A}, {Qt::Key_Plus, 0x6B},  {Qt::Key_Minus, 0x6D},
    {Qt::Key_Period, 0x6E},   {Qt::Key_Slash, 0x6F},
};

} // namespace

quint32 virtualKeyOfQtKey(int qtKey, bool keypad)
{
    // Comes first because Qt uses the same key values for both blocks: keypad 5 gives 0x65 here
    // but would give 0x35 below, and keypad Plus gives 0x6B instead of 0xBB. Keypad keys without
    // an entry here, such as Enter or the arrows, fall through to the shared codes.
    if (keypad) {
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
            return 0x60 + quint32(qtKey - Qt::Key_0);
        for (const KeyPair& pair : KeypadOperators) {
            if (pair.qtKey == qtKey)
                return pair.virtualKey;
        }
    }
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return quint32(qtKey); // Qt's letter keys are the upper-case codes
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return quint32(qtKey);
    // Relies on Qt numbering F1 to F24 without gaps: F5 gives 0x70 + 4 = 0x74.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 0x70 + quint32(qtKey - Qt::Key_F1);
    for (const KeyPair& pair : NamedKeys) {
        if (pair.qtKey == qtKey)
            return pair.virtualKey;
    }
    return 0;
}

quint32 hotKeyModifiersOf(Qt::KeyboardModifiers modifiers)
{
    // Flags combine, so Ctrl with Shift gives 0x2 | 0x4 = 0x6; other Qt modifiers, such as the
    // keypad one, are dropped.
    quint32 flags = 0;
    if (modifiers & Qt::AltModifier)
        flags |= HotKeyModifier::Alt;
    if (modifiers & Qt::ControlModifier)
        flags |= HotKeyModifier::Control;
    if (modifiers & Qt::ShiftModifier)
        flags |= HotKeyModifier::Shift;
    if (modifiers & Qt::MetaModifier)
        flags |= HotKeyModifier::Win;
    return flags;
}

} // namespace arvella::platform
