// Which front applications get "重新启动 … 后可记录" instead of a silent "等待输入".
#include <gtest/gtest.h>

#include "Platform/Linux/ApplicationFamily.h"
#include "StoreTestSupport.h"

namespace brantle::linux_capture {
namespace {

namespace fs = std::filesystem;

TEST(ApplicationFamily, ARestartIsSuggestedOnlyForAKnownFamilyShowingNothing) {
    // An Electron application is recognised by the engine's files beside its binary.
    brantle::testing::TemporaryFolder folder;
    const fs::path electron = folder.path() / "Chat App" / "chat-app";
    fs::create_directories(electron.parent_path());
    brantle::testing::writeFile(electron.parent_path() / "resources.pak", "");
    brantle::testing::writeFile(electron.parent_path() / "icudtl.dat", "");

    struct Case {
        const char* what;
        FrontApplicationFacts facts;
        std::optional<std::string> status;
    } const cases[] = {
        {"Chromium without the switch: its window's child cannot be read",
         {"chromium", "/usr/lib/chromium/chromium", "Chromium", "Chromium", 0, true},
         "重新启动 Chromium 后可记录"},
        {"Chromium with the switch", {"chromium", "/usr/lib/chromium/chromium", "Chromium", "Chromium", 1, true}, {}},
        {"Chrome, named by its family", {"google-chrome", "/opt/google/chrome/chrome", "", "", 0, true},
         "重新启动 Google Chrome 后可记录"},
        {"an Electron application by its files", {"pid.812", electron, "", "Chat App", 0, true},
         "重新启动 Chat App 后可记录"},
        {"an Electron application by its toolkit", {"code", "/usr/share/code/code", "Chromium", "", 0, true},
         "重新启动 Electron 后可记录"},
        {"Firefox started while accessibility was off: not on the bus",
         {"firefox-esr", "/usr/lib/firefox-esr/firefox-esr", "", "Firefox ESR", 0, false},
         "重新启动 Firefox ESR 后可记录"},
        {"Firefox showing its window", {"firefox-esr", "/usr/lib/firefox-esr/firefox-esr", "Gecko", "Firefox ESR", 2, true},
         {}},
        {"a Qt application with an empty window", {"featherpad", "/usr/bin/featherpad", "Qt", "FeatherPad", 0, true},
         "重新启动 FeatherPad 后可记录"},
        {"a GTK application with an empty window: nothing to restart for",
         {"org.xfce.mousepad", "/usr/bin/mousepad", "GTK", "Mousepad", 0, true}, {}},
        {"an unknown application off the bus", {"pid.77", "/usr/bin/xterm", "", "xterm", 0, false}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(restartToRecordStatus(c.facts), c.status) << c.what;
}

}  // namespace
}  // namespace brantle::linux_capture
