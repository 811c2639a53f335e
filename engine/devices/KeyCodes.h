#pragma once

#include <QChar>

namespace arvella {

// The engine's key code (1 to 255, see platform::KeyCode) of the key that types character on the
// participant's keyboard layout, letter case ignored; -1 when no key types it. Quoted characters
// in response values and the quit command name their keys through it.
int keyCodeOfCharacter(QChar character);

} // namespace arvella
