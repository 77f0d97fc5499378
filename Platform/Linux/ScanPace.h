#pragma once

#include <glib.h>

namespace brantle::linux_capture {

// How often the desktop is scanned for an active window when no activation was seen, and how
// often a process without a known focus has its tree searched (seconds). While nothing is
// found the wait doubles up to the longest: an application that is not on the accessibility
// bus (xterm) may stay in front for hours, and the events say when anything changes.
inline constexpr double kScanInterval = 1.0;
inline constexpr double kLongestScanInterval = 8.0;

// The clock those waits are measured on, in seconds.
inline double monotonicSeconds() {
    return static_cast<double>(g_get_monotonic_time()) / 1e6;
}

}  // namespace brantle::linux_capture
