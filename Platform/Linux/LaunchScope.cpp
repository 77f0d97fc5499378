#include "Platform/Linux/LaunchScope.h"

#include <cstdlib>
#include <vector>

namespace brantle::linux_capture {
namespace {

// systemd escapes a '-' inside a name (and other bytes) as "\xNN".
std::string unescaped(std::string_view text) {
    std::string result;
    for (size_t index = 0; index < text.size(); ++index) {
        if (text[index] == '\\' && index + 3 < text.size() && text[index + 1] == 'x') {
            const std::string hex(text.substr(index + 2, 2));
            char* end = nullptr;
            const long value = std::strtol(hex.c_str(), &end, 16);
            if (end == hex.c_str() + 2) {
                result.push_back(static_cast<char>(value));
                index += 3;
                continue;
            }
        }
        result.push_back(text[index]);
    }
    return result;
}

std::vector<std::string_view> splitAtDash(std::string_view text) {
    std::vector<std::string_view> parts;
    size_t begin = 0;
    for (;;) {
        const size_t dash = text.find('-', begin);
        parts.push_back(text.substr(begin, dash == std::string_view::npos ? dash : dash - begin));
        if (dash == std::string_view::npos) return parts;
        begin = dash + 1;
    }
}

std::optional<LaunchScope> applicationOfUnit(std::string_view unit) {
    // Snap: snap.NAME.APP-RANDOM.scope; the desktop id of a snap is NAME_APP.
    if (unit.starts_with("snap.") && unit.ends_with(".scope")) {
        std::string_view rest = unit.substr(5, unit.size() - 5 - 6);
        rest = rest.substr(0, rest.find('-'));
        const size_t dot = rest.find('.');
        if (dot == std::string_view::npos || dot == 0 || dot + 1 == rest.size()) return std::nullopt;
        return LaunchScope{std::string(rest.substr(0, dot)) + "_" + std::string(rest.substr(dot + 1)),
                           false};
    }
    if (!unit.starts_with("app-")) return std::nullopt;
    std::string_view name;
    if (unit.ends_with(".scope")) {
        // app[-LAUNCHER]-ID-RANDOM.scope
        name = unit.substr(4, unit.size() - 4 - 6);
        const size_t lastDash = name.rfind('-');
        if (lastDash == std::string_view::npos) return std::nullopt;
        name = name.substr(0, lastDash);
    } else if (unit.ends_with(".service")) {
        // app[-LAUNCHER]-ID[@RANDOM].service
        name = unit.substr(4, unit.size() - 4 - 8);
        name = name.substr(0, name.find('@'));
    } else {
        return std::nullopt;
    }
    const std::vector<std::string_view> parts = splitAtDash(name);
    // The id is the last part; a launcher may come before it.
    if ((parts.size() > 2 && parts.front() != "dbus") || parts.back().empty()) return std::nullopt;
    std::string id = unescaped(parts.back());
    // A service D-Bus started names the bus connection first: app-dbus-:1.2-ID@0.service.
    if (id.starts_with("dbus-:")) {
        const size_t dash = id.find('-', 6);
        id = dash == std::string::npos ? std::string() : id.substr(dash + 1);
    }
    if (id.ends_with(".desktop")) id.resize(id.size() - 8);
    if (id.empty()) return std::nullopt;
    return LaunchScope{std::move(id), parts.size() == 2 && parts.front() == "flatpak"};
}

}  // namespace

std::optional<LaunchScope> launchScopeOf(std::string_view controlGroups) {
    std::optional<LaunchScope> found;
    size_t begin = 0;
    while (begin < controlGroups.size() && !found) {
        size_t end = controlGroups.find('\n', begin);
        if (end == std::string_view::npos) end = controlGroups.size();
        // "hierarchy:controllers:/path/of/units"
        std::string_view line = controlGroups.substr(begin, end - begin);
        begin = end + 1;
        const size_t colon = line.find(':', line.find(':') + 1);
        if (colon == std::string_view::npos) continue;
        std::string_view path = line.substr(colon + 1);
        // The innermost unit of the desktop's kind counts.
        while (!path.empty() && !found) {
            const size_t slash = path.rfind('/');
            const std::string_view unit = path.substr(slash == std::string_view::npos ? 0 : slash + 1);
            found = applicationOfUnit(unit);
            if (slash == std::string_view::npos) break;
            path = path.substr(0, slash);
        }
    }
    return found;
}

}  // namespace brantle::linux_capture
