#include "platform/window/RunMessage.h"

namespace arvella::platform {

// Out of line, so every payload type shares one type-info for dynamic_cast.
MessagePayload::~MessagePayload() = default;

} // namespace arvella::platform
