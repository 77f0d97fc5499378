// Debian's Mousepad installs two desktop entries for one executable (the editor and its
// settings dialog). Excluded under either id, nothing typed into it is recorded; not excluded,
// it is recorded as the editor. Runs the capture service on the Linux backend
// (brantle-capture-driver) under a window manager, inside scripts/headless-session.sh.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/linux/DesktopSession.h"

namespace brantle::desktop_session {
namespace {

constexpr const char* kMousepad = "/usr/bin/mousepad";

// A window of the class, once it is shown.
std::string waitForWindow(const std::string& windowClass, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        std::string window = output("xdotool search --onlyvisible --class " + windowClass + " | head -n 1");
        if (!window.empty()) return window;
        pause(100ms);
    }
    return {};
}

bool waitForTitleStart(const std::string& window, const std::string& start, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (output("xdotool getwindowname " + window).starts_with(start)) return true;
        pause(100ms);
    }
    return false;
}

class ExcludedApplication : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kMousepad)) << "mousepad is missing: scripts/install-deps.sh installs it";
        char pattern[] = "/tmp/brantle-excluded-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "home");
        environment_ = {"HOME=" + (root_ / "home").string(), "XDG_CONFIG_HOME=" + (root_ / "home/.config").string()};
        windowManager_ = std::make_unique<Child>(std::vector<std::string>{"/usr/bin/openbox"}, root_ / "openbox.out",
                                                 environment_);
    }
    void TearDown() override {
        windowManager_.reset();
        std::error_code error;
        fs::remove_all(root_, error);
    }

    fs::path root_;
    std::vector<std::string> environment_;
    std::unique_ptr<Child> windowManager_;
};

TEST_F(ExcludedApplication, MousepadExcludedUnderEitherOfItsIdsIsNeverRecorded) {
    struct Case {
        const char* what;
        std::vector<std::string> exclusions;
        bool recorded;
    } const cases[] = {
        {"excluded as the editor", {"org.xfce.mousepad"}, false},
        {"excluded as its settings dialog", {"org.xfce.mousepad-settings"}, false},
        {"not excluded", {}, true},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = root_ / std::to_string(round++);
        fs::create_directories(folder);
        Child editor({kMousepad}, folder / "mousepad.out", environment_);
        const std::string window = waitForWindow("mousepad", 30s);
        ASSERT_FALSE(window.empty()) << "Mousepad shows its window";

        std::vector<std::string> arguments{BRANTLE_CAPTURE_DRIVER};
        for (const std::string& id : c.exclusions) {
            arguments.push_back("--exclude");
            arguments.push_back(id);
        }
        Child driver(arguments, folder / "driver.out", environment_);
        ASSERT_TRUE(waitFor(folder / "driver.out", "ready", 30s));
        ASSERT_EQ(run("timeout 10 xdotool windowactivate --sync " + window), 0);
        const std::string expectedStatus =
            c.recorded ? "status org.xfce.mousepad 正在记录" : "status none 此应用已排除";
        ASSERT_TRUE(waitFor(folder / "driver.out", expectedStatus, 30s)) << readFile(folder / "driver.out");

        ASSERT_EQ(run("xdotool type --delay 30 'secret words'"), 0);
        // The document is marked modified once the first key has arrived.
        ASSERT_TRUE(waitForTitleStart(window, "*", 30s));
        if (c.recorded) {
            EXPECT_TRUE(waitFor(folder / "driver.out", "secret words", 30s)) << readFile(folder / "driver.out");
        }
        // Stopping reads the observed field once more: anything it could read is out now.
        driver.stop();
        const std::string produced = readFile(folder / "driver.out");
        ASSERT_NE(produced.find("stopped"), std::string::npos) << produced;
        if (c.recorded) {
            EXPECT_NE(produced.find("upsert\torg.xfce.mousepad\tfinal\tinput\tsecret words"), std::string::npos)
                << produced;
        } else {
            EXPECT_EQ(produced.find("upsert"), std::string::npos) << produced;
            EXPECT_EQ(produced.find("secret"), std::string::npos) << produced;
        }
        editor.stop(3s);
    }
}

}  // namespace
}  // namespace brantle::desktop_session
