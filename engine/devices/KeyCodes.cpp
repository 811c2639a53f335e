/*
 * Hands the character to the platform key map and returns its answer unchanged.
 */
#include "engine/devices/KeyCodes.h"

#include "platform/input/KeyMap.h"

namespace arvella {

int keyCodeOfCharacter(QChar character)
{
    return platform::keyMap().keyCodeOfCharacter(character);
}

} // namespace arvella
