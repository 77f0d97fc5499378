#include "Platform/Linux/ApplicationFamily.h"

#include <algorithm>
#include <array>

namespace brantle::linux_capture {
namespace fs = std::filesystem;
namespace {

bool oneOf(std::string_view value, std::initializer_list<std::string_view> candidates) {
    return std::find(candidates.begin(), candidates.end(), value) != candidates.end();
}

std::string_view familyName(ApplicationFamily family) {
    switch (family) {
    case ApplicationFamily::chromium: return "Chromium";
    case ApplicationFamily::chrome: return "Google Chrome";
    case ApplicationFamily::electron: return "Electron";
    case ApplicationFamily::firefox: return "Firefox";
    case ApplicationFamily::qt: return "Qt";
    }
    return {};
}

// Chromium's engine inside an application of its own: the engine's resource pack and ICU data
// lie beside the binary.
bool besideChromiumEngine(const fs::path& executable) {
    if (executable.empty()) return false;
    std::error_code error;
    const fs::path folder = executable.parent_path();
    return fs::exists(folder / "resources.pak", error) && fs::exists(folder / "icudtl.dat", error);
}

}  // namespace

std::optional<ApplicationFamily> applicationFamily(std::string_view desktopID, const fs::path& executable,
                                                   std::string_view toolkitName) {
    const std::string program = executable.filename().string();
    if (oneOf(desktopID, {"chromium", "chromium-browser", "org.chromium.Chromium"}) ||
        oneOf(program, {"chromium", "chromium-browser"}))
        return ApplicationFamily::chromium;
    if (desktopID.starts_with("google-chrome") || desktopID == "com.google.Chrome" ||
        executable.parent_path().filename() == "chrome")
        return ApplicationFamily::chrome;
    if (desktopID.starts_with("firefox") || desktopID == "org.mozilla.firefox" ||
        oneOf(program, {"firefox", "firefox-esr", "firefox-bin"}) || toolkitName == "Gecko")
        return ApplicationFamily::firefox;
    if (toolkitName == "Chromium" || besideChromiumEngine(executable)) return ApplicationFamily::electron;
    if (toolkitName == "Qt") return ApplicationFamily::qt;
    return std::nullopt;
}

std::optional<std::string> restartToRecordStatus(const FrontApplicationFacts& facts) {
    const std::optional<ApplicationFamily> family =
        applicationFamily(facts.desktopID, facts.executable, facts.toolkitName);
    if (!family) return std::nullopt;
    if (facts.onAccessibilityBus && facts.readableWindowChildren > 0) return std::nullopt;
    const std::string name = facts.name.empty() ? std::string(familyName(*family)) : facts.name;
    return "重新启动 " + name + " 后可记录";
}

}  // namespace brantle::linux_capture
