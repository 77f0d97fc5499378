#pragma once

namespace brantle::linux_capture {

// Whether accessibility is on for the session: org.a11y.Status IsEnabled on the session bus.
// Qt applications build their accessibility tree only when it was on at their start. Answers
// are kept for a short while, so polling it costs no bus call most of the time.
class AccessibilityStatus {
  public:
    static constexpr double kLifetime = 2.0;  // seconds

    bool isEnabled();

  private:
    bool query() const;

    bool enabled_ = false;
    double checkedAt_ = -1;
};

}  // namespace brantle::linux_capture
