#pragma once

// The real browsers from Debian as the end-to-end tests start them: firefox-esr with a profile
// of its own, chromium with its page accessibility switched on.
#include <unistd.h>

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "tests/linux/DesktopSession.h"

namespace brantle::desktop_session {

struct Browser {
    std::string name;
    std::string desktopID;
    // The command that opens `url` in a normal window, or in a private one when `inPrivate`;
    // the second call hands its window over to the first browser process.
    std::vector<std::string> (*command)(const fs::path& profile, const std::string& url,
                                        bool inPrivate);
};

inline std::vector<std::string> firefoxCommand(const fs::path& profile, const std::string& url,
                                               bool inPrivate) {
    std::vector<std::string> command{"/usr/bin/firefox-esr", "--profile", profile.string()};
    if (inPrivate) command.emplace_back("--private-window");
    command.push_back(url);
    return command;
}

inline std::vector<std::string> chromiumCommand(const fs::path& profile, const std::string& url,
                                                bool inPrivate) {
    // Without the switch Chromium builds no accessibility tree for pages; the others keep it
    // off this closed network.
    std::vector<std::string> command{"/usr/bin/chromium",
                                     "--user-data-dir=" + profile.string(),
                                     "--force-renderer-accessibility",
                                     "--no-first-run",
                                     "--disable-background-networking",
                                     "--disable-component-update",
                                     "--disable-sync",
                                     "--disable-gpu",
                                     "--disable-breakpad"};
    // Chromium refuses to run as root inside its sandbox; the tests run as root in CI.
    if (geteuid() == 0) command.emplace_back("--no-sandbox");
    if (inPrivate) command.emplace_back("--incognito");
    command.push_back(url);
    return command;
}

// Names the browser in test output instead of dumping its bytes.
inline void PrintTo(const Browser& browser, std::ostream* stream) {
    *stream << browser.name;
}

inline const Browser kFirefox{"Firefox", "firefox-esr", firefoxCommand};
inline const Browser kChromium{"Chromium", "chromium", chromiumCommand};

// A browser profile folder in `folder`: for Firefox no first-run pages, no default-browser
// question, no data submission (Chromium ignores the file; Thunderbird adds its own settings).
inline fs::path makeBrowserProfile(const fs::path& folder) {
    const fs::path profile = folder / "profile";
    fs::create_directories(profile);
    std::ofstream(profile / "user.js")
        << "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
           "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n"
           "user_pref(\"browser.aboutwelcome.enabled\", false);\n"
           "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
           "user_pref(\"toolkit.telemetry.reportingpolicy.firstRun\", false);\n";
    return profile;
}

}  // namespace brantle::desktop_session
