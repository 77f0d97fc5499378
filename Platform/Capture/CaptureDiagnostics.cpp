#include "Platform/Capture/CaptureDiagnostics.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>

namespace brantle {

CaptureDiagnostics::Sink CaptureDiagnostics::standardError() {
    return [](std::string_view line) {
        // One call, so lines of concurrent writers do not interleave; the result is ignored on
        // purpose: the trace never affects capture.
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
    };
}

CaptureDiagnostics CaptureDiagnostics::fromArguments(std::span<const std::string> arguments,
                                                     Sink sink) {
    const bool on = std::find(arguments.begin(), arguments.end(), kSwitch) != arguments.end();
    return on ? CaptureDiagnostics(std::move(sink)) : CaptureDiagnostics();
}

CaptureDiagnostics CaptureDiagnostics::to(Sink sink) {
    return CaptureDiagnostics(std::move(sink));
}

void CaptureDiagnostics::write(Instant now, std::string_view message) const {
    if (!sink_) return;
    sink_(formatLine(now, message));
}

std::string CaptureDiagnostics::formatLine(Instant now, std::string_view message) {
    std::array<char, 64> digits{};
    const double unixSeconds = now + kReferenceDateUnixSeconds;
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), unixSeconds,
                                      std::chars_format::fixed);
    std::string_view seconds(digits.data(), static_cast<size_t>(result.ptr - digits.data()));

    std::string line;
    line.reserve(16 + seconds.size() + message.size());
    line += "[Zorvane ";
    line += seconds;
    if (seconds.find('.') == std::string_view::npos) line += ".0";
    line += "] ";
    line += message;
    line += '\n';
    return line;
}

}  // namespace brantle
