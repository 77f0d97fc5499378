#pragma once

namespace brantle {

// The desktop's accessibility switch, `org.a11y.Status` `IsEnabled` on the `org.a11y.Bus`
// service of the session bus. Reading it tells whether other applications expose their text;
// setting it asks them to.
class AccessibilityBus {
public:
    // False when the session bus or the accessibility service cannot be reached.
    static bool isEnabled();
    static void enable();
};

}  // namespace brantle
