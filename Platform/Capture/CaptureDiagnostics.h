#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "Core/Instant.h"

namespace brantle {

// The capture trace on standard error, switched on by "--capture-diagnostics". Lines carry
// identifiers, roles, lengths and counts, never the text of a field:
//   [Zorvane 1714552200.25] front bundle=org.gnome.TextEditor
class CaptureDiagnostics {
  public:
    static constexpr std::string_view kSwitch = "--capture-diagnostics";

    // Receives one whole line, line feed included.
    using Sink = std::function<void(std::string_view line)>;

    // Writes each line to standard error with one write call; a failed write is ignored.
    static Sink standardError();

    // Off.
    CaptureDiagnostics() = default;
    // On exactly when one argument is the switch.
    static CaptureDiagnostics fromArguments(std::span<const std::string> arguments,
                                            Sink sink = standardError());
    // On, writing to `sink`.
    static CaptureDiagnostics to(Sink sink);

    bool enabled() const { return static_cast<bool>(sink_); }

    // Writes `message` stamped with `now`; does nothing when off.
    void write(Instant now, std::string_view message) const;

    // "[Zorvane <seconds since 1970>] <message>\n", the seconds in the shortest form that reads
    // back to the same double, always with a fractional part.
    static std::string formatLine(Instant now, std::string_view message);

  private:
    explicit CaptureDiagnostics(Sink sink) : sink_(std::move(sink)) {}

    Sink sink_;
};

}  // namespace brantle
