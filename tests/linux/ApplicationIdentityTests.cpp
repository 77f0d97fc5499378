// Which desktop entry a process is recorded under, and every id an exclusion of it may name.
#include <gtest/gtest.h>

#include <algorithm>

#include "Platform/Linux/DesktopEntryLookup.h"
#include "tests/linux/FakeProcesses.h"

namespace brantle::linux_capture {
namespace {

using testing::FakeProcess;
using testing::FakeSystem;

constexpr ProcessID kPID = 4242;

bool has(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

std::string listed(const std::vector<std::string>& list) {
    std::string text;
    for (const std::string& item : list) text += (text.empty() ? "" : ", ") + item;
    return "[" + text + "]";
}

// The windows the desktop would report for the process, as a test sets them.
struct Windows {
    ProcessWindows shown;
    DesktopEntryLookup::WindowReader reader() {
        return [this](ProcessID) { return shown; };
    }
};

WindowClass windowClass(std::string className, std::string instance) {
    return WindowClass{std::move(className), std::move(instance)};
}

// What a lookup must give: the recorded id, ids that must be among the aliases and ids that
// must not.
struct Expected {
    std::optional<std::string> id;
    std::vector<std::string> aliases;
    std::vector<std::string> notAliases;
};

void expectIdentity(const ProcessIdentity& identity, const Expected& expected, const std::string& what) {
    EXPECT_EQ(identity.desktopID, expected.id) << what;
    for (const std::string& alias : expected.aliases)
        EXPECT_TRUE(has(identity.aliases, alias)) << what << ": " << alias << " missing from " << listed(identity.aliases);
    for (const std::string& alias : expected.notAliases)
        EXPECT_FALSE(has(identity.aliases, alias)) << what << ": " << alias << " in " << listed(identity.aliases);
    if (identity.desktopID) {
        EXPECT_FALSE(has(identity.aliases, *identity.desktopID)) << what;
    }
}

TEST(ApplicationIdentity, EntriesSharingAProgramAreOneApplicationRecordedUnderTheMainEntry) {
    FakeSystem system;
    const auto mousepad = system.program("usr/bin/mousepad");
    const auto code = system.program("usr/share/code/code");
    // The settings entry sorts first, as on a real system.
    system.entry("org.xfce.mousepad-settings", "Name=Text Editor Settings\nExec=" + mousepad.string() +
                                                   " --preferences\nCategories=XFCE;GTK;Settings;DesktopSettings;");
    system.entry("org.xfce.mousepad", "Name=Mousepad\nExec=" + mousepad.string() + " %U\nCategories=Utility;TextEditor;");
    system.entry("code", "Name=Visual Studio Code\nExec=" + code.string() + " %F\nStartupWMClass=Code");
    system.entry("code-url-handler", "Name=Visual Studio Code - URL Handler\nNoDisplay=true\nExec=" + code.string() +
                                         " --open-url %U\nStartupWMClass=Code");
    // A settings dialog with the shorter id.
    const auto quill = system.program("usr/bin/quill");
    system.entry("org.example.Quill", "Name=Quill\nExec=" + quill.string() + " %F");
    system.entry("quill-prefs", "Name=Quill Settings\nExec=" + quill.string() + " --prefs\nCategories=Settings;");
    system.entry("quill-open", "Name=Open in Quill\nNoDisplay=true\nExec=" + quill.string() + " --open %U");
    system.process(kPID, FakeProcess{.executable = mousepad, .commandLine = {"mousepad"}});
    system.process(kPID + 2, FakeProcess{.executable = quill, .commandLine = {"quill"}});
    system.process(kPID + 1, FakeProcess{.executable = code, .commandLine = {code.string()}});

    struct Case {
        const char* what;
        ProcessID pid;
        ProcessWindows windows;
        Expected expected;
    } const cases[] = {
        {"mousepad, its window active", kPID, {windowClass("Mousepad", "mousepad"), {windowClass("Mousepad", "mousepad")}},
         {"org.xfce.mousepad", {"org.xfce.mousepad-settings"}, {}}},
        {"mousepad, no window known (Wayland)", kPID, {}, {"org.xfce.mousepad", {"org.xfce.mousepad-settings"}, {}}},
        {"code, its window active", kPID + 1, {windowClass("Code", "code"), {windowClass("Code", "code")}},
         {"code", {"code-url-handler"}, {}}},
        {"code, no window known", kPID + 1, {}, {"code", {"code-url-handler"}, {}}},
        {"quill, no window known", kPID + 2, {}, {"org.example.Quill", {"quill-prefs", "quill-open"}, {}}},
    };
    for (const Case& c : cases) {
        Windows windows{c.windows};
        DesktopEntryLookup lookup(windows.reader(), ProcessFiles(system.proc()));
        const ProcessIdentity identity = lookup.lookup(c.pid);
        expectIdentity(identity, c.expected, c.what);
    }
    Windows none;
    DesktopEntryLookup lookup(none.reader(), ProcessFiles(system.proc()));
    EXPECT_EQ(lookup.lookup(kPID).name, "Mousepad");
    EXPECT_EQ(lookup.lookup(kPID).executable, mousepad.string());
}

// LibreOffice runs Writer and Calc in one soffice.bin, started through a shell script in the
// same folder; each entry declares its window class.
class SharedProcess : public ::testing::Test {
  protected:
    SharedProcess() {
        const auto soffice = system.program("usr/lib/libreoffice/program/soffice", "#!/bin/sh");
        const auto binary = system.program("usr/lib/libreoffice/program/soffice.bin");
        system.link("usr/bin/libreoffice", soffice);
        const std::string exec = "Exec=" + system.path("usr/bin/libreoffice").string();
        system.entry("libreoffice-writer", "Name=Writer\n" + exec + " --writer %U\nStartupWMClass=libreoffice-writer");
        system.entry("libreoffice-calc", "Name=Calc\n" + exec + " --calc %U\nStartupWMClass=libreoffice-calc");
        system.entry("libreoffice-startcenter",
                     "Name=LibreOffice\n" + exec + " %U\nStartupWMClass=libreoffice-startcenter");
        system.process(kPID, FakeProcess{.executable = binary, .commandLine = {binary.string(), "--writer"}});
    }

    FakeSystem system;
    const WindowClass writer = windowClass("libreoffice-writer", "libreoffice");
    const WindowClass calc = windowClass("libreoffice-calc", "libreoffice");
};

TEST_F(SharedProcess, TheActiveWindowsClassNamesTheApplicationAtEachLookup) {
    Windows windows;
    DesktopEntryLookup lookup(windows.reader(), ProcessFiles(system.proc()));
    struct Step {
        const char* what;
        ProcessWindows windows;
        Expected expected;
    } const steps[] = {
        {"Writer in front", {writer, {writer}}, {"libreoffice-writer", {}, {"libreoffice-calc", "libreoffice-startcenter"}}},
        {"a Calc window opened in front", {calc, {writer, calc}}, {"libreoffice-calc", {}, {"libreoffice-writer"}}},
        {"back to Writer", {writer, {writer, calc}}, {"libreoffice-writer", {}, {"libreoffice-calc"}}},
        // Another application in front: either document could be the one asked about.
        {"both open, neither active", {std::nullopt, {writer, calc}},
         {"libreoffice-calc", {"libreoffice-writer"}, {"libreoffice-startcenter"}}},
        {"only Writer open, not active", {std::nullopt, {writer}}, {"libreoffice-writer", {}, {"libreoffice-calc"}}},
        // No window classes (Wayland): any entry of the folder could be it.
        {"no windows known", {}, {"libreoffice-calc", {"libreoffice-writer", "libreoffice-startcenter"}, {}}},
    };
    for (const Step& step : steps) {
        windows.shown = step.windows;
        expectIdentity(lookup.lookup(kPID), step.expected, step.what);
    }
}

TEST(ApplicationIdentity, AProgramStartedThroughAWrapperIsFoundByItsScriptItsParentOrItsUnit) {
    FakeSystem system;
    const auto python = system.program("usr/bin/python3.11");
    const auto shell = system.program("usr/bin/dash");
    const auto script = system.program("usr/bin/frobnicate", "#!/usr/bin/env python3");
    const auto other = system.program("usr/share/quill/quill.py", "#!/usr/bin/python3");
    const auto wrapper = system.program("usr/bin/foo", "#!/bin/sh");
    const auto fooBinary = system.program("usr/lib/foo/foo-bin");
    const auto unknown = system.program("opt/maps/maps-bin");
    const auto mousepad = system.program("usr/bin/mousepad");
    system.entry("org.example.Frobnicate", "Name=Frobnicate\nExec=" + script.string() + " %F");
    system.entry("org.example.Quill", "Name=Quill\nExec=" + python.string() + " " + other.string());
    system.entry("org.example.Foo", "Name=Foo\nExec=" + wrapper.string() + " %U");
    system.entry("org.example.Maps", "Name=Maps\nExec=" + system.program("usr/bin/maps").string());
    system.entry("org.xfce.mousepad", "Name=Mousepad\nExec=" + mousepad.string() + " %U");
    system.entry("debian-xterm", "Name=XTerm\nExec=" + system.program("usr/bin/xterm").string());

    const std::string scope = "0::/user.slice/user-1000.slice/user@1000.service/app.slice/";
    struct Case {
        const char* what;
        FakeProcess process;
        Expected expected;
    } const cases[] = {
        {"python running the entry's script", {.executable = python, .commandLine = {"python3", "-u", script.string(), "x"}},
         {"org.example.Frobnicate", {}, {"org.example.Quill"}}},
        {"the script given relative to the working folder",
         {.executable = python, .commandLine = {"python3", "frobnicate"}, .workingFolder = script.parent_path()},
         {"org.example.Frobnicate", {}, {}}},
        {"an entry that runs the interpreter with the script", {.executable = python, .commandLine = {"python3", other.string()}},
         {"org.example.Quill", {}, {"org.example.Frobnicate"}}},
        {"a wrapper script that did not replace itself", {.executable = fooBinary, .commandLine = {"foo-bin"}, .parent = kPID + 1},
         {"org.example.Foo", {}, {}}},
        {"the unit the desktop launched it in",
         {.executable = unknown, .commandLine = {"maps-bin"}, .controlGroups = scope + "app-gnome-org.example.Maps-7301.scope\n"},
         {"org.example.Maps", {}, {}}},
        // A terminal's unit is inherited by what is started in it: the program's own entry wins.
        {"an editor started from a terminal",
         {.executable = mousepad, .commandLine = {"mousepad"}, .controlGroups = scope + "app-gnome-debian\\x2dxterm-12.scope\n"},
         {"org.xfce.mousepad", {}, {"debian-xterm"}}},
        // A shared folder says nothing about which application a program is.
        {"an unknown program in a shared folder", {.executable = system.program("usr/bin/unknown-tool")},
         {std::nullopt, {}, {"org.xfce.mousepad", "debian-xterm", "org.example.Maps", "org.example.Frobnicate"}}},
        // Nothing ties it to one entry: every entry of a Python script could be it.
        {"python running a module", {.executable = python, .commandLine = {"python3", "-m", "frobnicate"}},
         {std::nullopt, {"org.example.Frobnicate", "org.example.Quill"}, {"org.example.Foo"}}},
    };
    for (const Case& c : cases) {
        system.process(kPID, c.process);
        system.process(kPID + 1, FakeProcess{.executable = shell, .commandLine = {"/bin/sh", wrapper.string()}});
        Windows none;
        DesktopEntryLookup lookup(none.reader(), ProcessFiles(system.proc()));
        expectIdentity(lookup.lookup(kPID), c.expected, c.what);
    }
}

TEST(ApplicationIdentity, AFlatpakApplicationIsNamedByItsSandboxEvenBehindTheBusProxy) {
    FakeSystem system;
    const auto proxy = system.program("usr/bin/xdg-dbus-proxy");
    const auto bwrap = system.program("usr/bin/bwrap");
    const auto app = system.program("app/bin/notes");
    const auto flatpak = system.program("usr/bin/flatpak");
    system.entry("org.example.Notes", "Name=Notes\nExec=" + flatpak.string() +
                                          " run --branch=stable --command=notes org.example.Notes\nX-Flatpak=org.example.Notes");
    system.entry("org.example.Mail", "Name=Mail\nExec=" + flatpak.string() + " run org.example.Mail\nX-Flatpak=org.example.Mail");
    const std::string info = "[Application]\nname=org.example.Notes\nruntime=runtime/org.gnome.Platform/x86_64/45\n";
    const std::string scope = "0::/user.slice/user-1000.slice/user@1000.service/app.slice/";

    struct Case {
        const char* what;
        std::vector<std::pair<ProcessID, FakeProcess>> processes;
        Expected expected;
    } const cases[] = {
        {"the application's own sandbox", {{kPID, {.executable = app, .flatpakInfo = info}}}, {"org.example.Notes", {}, {}}},
        {"FLATPAK_ID", {{kPID, {.executable = app, .environment = {{"FLATPAK_ID", "org.example.Notes"}}}}},
         {"org.example.Notes", {}, {}}},
        {"the proxy, in the application's unit",
         {{kPID, {.executable = proxy, .controlGroups = scope + "app-flatpak-org.example.Notes-81.scope\n"}}},
         {"org.example.Notes", {}, {}}},
        {"the proxy, whose child is sandboxed",
         {{kPID, {.executable = proxy, .children = {kPID + 1}}}, {kPID + 1, {.executable = app, .flatpakInfo = info}}},
         {"org.example.Notes", {}, {}}},
        {"the proxy, whose parent is the sandbox",
         {{kPID, {.executable = proxy, .parent = kPID + 1}}, {kPID + 1, {.executable = bwrap, .flatpakInfo = info}}},
         {"org.example.Notes", {}, {}}},
        // The sandbox cannot be read: any Flatpak application could be behind the proxy.
        {"the proxy, nothing readable", {{kPID, {.executable = proxy}}},
         {std::nullopt, {"org.example.Notes", "org.example.Mail"}, {}}},
        {"a process whose program cannot be read", {{kPID, {}}}, {std::nullopt, {"org.example.Notes", "org.example.Mail"}, {}}},
    };
    for (const Case& c : cases) {
        std::error_code error;
        std::filesystem::remove_all(system.proc(), error);
        for (const auto& [pid, process] : c.processes) system.process(pid, process);
        Windows none;
        DesktopEntryLookup lookup(none.reader(), ProcessFiles(system.proc()));
        const ProcessIdentity identity = lookup.lookup(kPID);
        expectIdentity(identity, c.expected, c.what);
        if (c.expected.id) {
            EXPECT_EQ(identity.name, "Notes") << c.what;
        }
    }
}

TEST(ApplicationIdentity, TheLaunchedEntryCountsOnlyForTheLaunchedProcess) {
    FakeSystem system;
    const auto editor = system.program("usr/bin/editor");
    system.entry("org.example.Editor", "Name=Editor\nExec=" + editor.string());
    system.entry("org.example.Launcher", "Name=Launcher\nExec=" + system.program("usr/bin/launcher").string());
    const std::string file = system.path("share/applications/org.example.Launcher.desktop").string();
    struct Case {
        const char* what;
        std::string launchedPID;
        Expected expected;
    } const cases[] = {
        {"launched as this very process", std::to_string(kPID), {"org.example.Launcher", {"org.example.Editor"}, {}}},
        {"inherited from the launched parent", std::to_string(kPID - 1), {"org.example.Editor", {}, {"org.example.Launcher"}}},
    };
    for (const Case& c : cases) {
        system.process(kPID, FakeProcess{.executable = editor,
                                         .environment = {{"GIO_LAUNCHED_DESKTOP_FILE", file},
                                                         {"GIO_LAUNCHED_DESKTOP_FILE_PID", c.launchedPID}}});
        Windows none;
        DesktopEntryLookup lookup(none.reader(), ProcessFiles(system.proc()));
        expectIdentity(lookup.lookup(kPID), c.expected, c.what);
    }
}

TEST(ApplicationIdentity, TheUsersOwnEntriesHideTheSystemsOnes) {
    FakeSystem system;
    const auto editor = system.program("usr/bin/editor");
    const auto viewer = system.program("usr/bin/viewer");
    system.entry("org.example.Editor", "Name=Editor\nExec=" + editor.string());
    system.entry("org.example.Editor", "Name=My Editor\nExec=" + editor.string(), true);
    system.entry("org.example.Viewer", "Name=Viewer\nExec=" + viewer.string());
    system.entry("org.example.Viewer", "Name=Viewer\nExec=" + viewer.string() + "\nHidden=true", true);
    system.process(kPID, FakeProcess{.executable = editor});
    system.process(kPID + 1, FakeProcess{.executable = viewer});
    Windows none;
    DesktopEntryLookup lookup(none.reader(), ProcessFiles(system.proc()));
    EXPECT_EQ(lookup.lookup(kPID).name, "My Editor");
    // A hidden entry is a deleted one: the program is no entry's.
    EXPECT_EQ(lookup.lookup(kPID + 1).desktopID, std::nullopt);
}

TEST(ApplicationIdentity, APidReusedByAnotherProgramIsLookedUpAgain) {
    FakeSystem system;
    const auto first = system.program("usr/bin/first");
    const auto second = system.program("usr/bin/second");
    system.entry("first", "Name=First\nExec=" + first.string());
    system.entry("second", "Name=Second\nExec=" + second.string());
    Windows none;
    DesktopEntryLookup lookup(none.reader(), ProcessFiles(system.proc()));
    system.process(kPID, FakeProcess{.executable = first, .startTime = 100});
    EXPECT_EQ(lookup.lookup(kPID).desktopID, "first");
    system.process(kPID, FakeProcess{.executable = second, .startTime = 200});
    EXPECT_EQ(lookup.lookup(kPID).desktopID, "second");
}

}  // namespace
}  // namespace brantle::linux_capture
