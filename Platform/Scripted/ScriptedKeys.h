#pragma once

#include <string_view>

#include "Platform/Capture/CaptureTypes.h"

namespace brantle {

// The key-down event a scenario names: modifiers "cmd" (the paste modifier, Ctrl on Linux),
// "shift" and "alt" joined with "+" to a key, "v", "return", "enter" (keypad Enter) or
// "insert". Any other name is some other key and never pastes.
KeyDown keyNamed(std::string_view name);

}  // namespace brantle
