// Reading the application a desktop launched a process for from its control groups.
#include <gtest/gtest.h>

#include "Platform/Linux/LaunchScope.h"

namespace brantle::linux_capture {
namespace {

TEST(LaunchScope, NamesTheApplicationOfTheDesktopsUnit) {
    const std::string user = "0::/user.slice/user-1000.slice/user@1000.service/app.slice/";
    struct Case {
        std::string groups;
        std::optional<std::string> id;
        bool isFlatpak = false;
    } const cases[] = {
        {user + "app-gnome-org.gnome.Maps-4711.scope\n", "org.gnome.Maps"},
        {user + "app-org.kde.konsole-3bd2e1.scope\n", "org.kde.konsole"},
        {user + "app-gnome-debian\\x2dxterm-99.scope\n", "debian-xterm"},
        {user + "app-org.kde.dolphin@0a1b.service\n", "org.kde.dolphin"},
        {user + "app-gnome-firefox.desktop-4711.scope\n", "firefox"},
        {user + "app-dbus\\x2d:1.2\\x2dorg.gnome.Nautilus@0.service\n", "org.gnome.Nautilus"},
        {user + "app-dbus-:1.2-org.gnome.Nautilus@0.service\n", "org.gnome.Nautilus"},
        {user + "app-flatpak-org.gnome.Maps-4711.scope\n", "org.gnome.Maps", true},
        {user + "snap.firefox.firefox-6a0c1d2e.scope\n", "firefox_firefox"},
        // A group made inside the unit: the unit still counts.
        {user + "app-gnome-org.gnome.Maps-4711.scope/worker\n", "org.gnome.Maps"},
        // The older layout: one line per hierarchy.
        {"12:pids:/user.slice/user-1000.slice/session-2.scope\n"
         "1:name=systemd:/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-gedit-7.scope\n",
         "gedit"},
        // Units that name no application.
        {"0::/user.slice/user-1000.slice/session-2.scope\n", std::nullopt},
        {user + "app-gnome-org.gnome.Terminal.slice/vte-spawn-0c3e-41f2.scope\n", std::nullopt},
        {user + "app-gnome\\x2dsession\\x2dmanager.slice/gnome-session-manager@gnome.service\n", std::nullopt},
        {"0::/system.slice/ssh.service\n", std::nullopt},
        {user + "app-.scope\n", std::nullopt},
        {"", std::nullopt},
        {"garbage without colons", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<LaunchScope> scope = launchScopeOf(c.groups);
        ASSERT_EQ(scope.has_value(), c.id.has_value()) << c.groups;
        if (!scope) continue;
        EXPECT_EQ(scope->applicationID, *c.id) << c.groups;
        EXPECT_EQ(scope->isFlatpak, c.isFlatpak) << c.groups;
    }
}

}  // namespace
}  // namespace brantle::linux_capture
