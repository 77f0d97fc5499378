#include "Platform/Linux/ApplicationPlaceholders.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

#include "Platform/Linux/ScanPace.h"

namespace brantle::linux_capture {
namespace {

constexpr std::string_view kPrefix = "pid:";

}  // namespace

Element ApplicationPlaceholders::placeholderFor(ProcessID pid) {
    return Element(std::string(kPrefix) + std::to_string(pid));
}

std::optional<ProcessID> ApplicationPlaceholders::processOf(const Element& element) {
    const std::string& identity = element.identity();
    if (element.native() || !identity.starts_with(kPrefix)) return std::nullopt;
    ProcessID pid = 0;
    const char* end = identity.data() + identity.size();
    const auto [stop, error] = std::from_chars(identity.data() + kPrefix.size(), end, pid);
    if (error != std::errc() || stop != end) return std::nullopt;
    return pid;
}

void ApplicationPlaceholders::expect(ProcessID pid, double now) {
    expected_.insert_or_assign(pid, Expected{std::nullopt, now, {}});
}

std::optional<Element> ApplicationPlaceholders::objectOf(ProcessID pid) const {
    const auto found = expected_.find(pid);
    if (found == expected_.end()) return std::nullopt;
    return found->second.object;
}

bool ApplicationPlaceholders::dueForAsking(ProcessID pid, double now) {
    const auto found = expected_.find(pid);
    if (found == expected_.end() || found->second.object) return false;
    if (now - found->second.askedAt < kScanInterval) return false;
    found->second.askedAt = now;
    return true;
}

std::vector<ApplicationPlaceholders::Registration> ApplicationPlaceholders::found(ProcessID pid,
                                                                                  const Element& object) {
    const auto found = expected_.find(pid);
    if (found == expected_.end() || found->second.object || processOf(object)) return {};
    found->second.object = object;
    return std::exchange(found->second.registrations, {});
}

void ApplicationPlaceholders::keep(ProcessID pid, Registration registration) {
    const auto found = expected_.find(pid);
    if (found == expected_.end() || found->second.object) return;
    std::vector<Registration>& kept = found->second.registrations;
    if (std::find(kept.begin(), kept.end(), registration) == kept.end()) kept.push_back(registration);
}

void ApplicationPlaceholders::drop(ProcessID pid, Registration registration) {
    const auto found = expected_.find(pid);
    if (found != expected_.end()) std::erase(found->second.registrations, registration);
}

void ApplicationPlaceholders::dropObserver(ObserverID observer) {
    for (auto& [pid, expected] : expected_) {
        std::erase_if(expected.registrations, [observer](const Registration& kept) { return kept.first == observer; });
    }
}

}  // namespace brantle::linux_capture
