#pragma once

#include "Platform/Controller/RecorderController.h"

namespace brantle {

// Lets the user pick an installed application (its desktop entry) and excludes it. The dialog
// does not block; nothing happens when it is cancelled.
void selectExcludedApp(RecorderController& controller, DesktopServices& desktop);

}  // namespace brantle
