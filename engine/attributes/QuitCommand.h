#pragma once

#include <QtGlobal>

namespace arvella {

// The key combination of the defaults' /quitcommand that ends a run. The modifier bits are those
// of the system hot-key interface; device input registers the hot key from this record.
struct QuitCommand
{
    static constexpr qint32 ModifierAlt = 1;
    static constexpr qint32 ModifierCtrl = 2;
    static constexpr qint32 ModifierShift = 4;
    static constexpr qint32 ModifierWin = 8;

    qint32 modifiers = 0;
    // The key as its character, upper case; 0 when the key is given by code.
    quint8 keyCharacter = 0;
    // The key as a code 1 to 255; 0 when the key is given by character.
    qint32 keyCode = 0;
};

} // namespace arvella
