#pragma once

#include <QChar>

namespace arvella {

// The keyboard code (the engine's key codes, equal to set-1 scan codes) of the key that types the
// character, letter case ignored; -1 for a character that no key types. Quoted characters of
// response values and of monkey responses are turned into keys with it.
//
// This answers from the standard US layout. The device input replaces the lookup with the run
// machine's keyboard map and keeps this table as its fallback.
int characterKeyCode(QChar character);

// The US-layout table behind characterKeyCode: -1 for a character it has no key for.
int usLayoutKeyCode(QChar character);

} // namespace arvella
