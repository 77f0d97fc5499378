// A fake system for the application identity: program files, installed desktop entries found
// through XDG_DATA_HOME/XDG_DATA_DIRS, and processes described by /proc-like files.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Capture/CaptureTypes.h"

namespace brantle::linux_capture::testing {

namespace fs = std::filesystem;

struct FakeProcess {
    fs::path executable{};
    std::vector<std::string> commandLine{};
    std::map<std::string, std::string> environment{};
    std::string controlGroups = "0::/user.slice/user-1000.slice/session-2.scope\n";
    std::optional<ProcessID> parent{};
    std::vector<ProcessID> children{};
    std::optional<fs::path> workingFolder{};
    std::optional<std::string> flatpakInfo{};  // the sandbox's /.flatpak-info
    unsigned long long startTime = 1000;
};

class FakeSystem {
  public:
    FakeSystem() {
        root_ = fs::temp_directory_path() /
                ("brantle-identity-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
        fs::remove_all(root_);
        fs::create_directories(root_ / "proc");
        fs::create_directories(root_ / "home/.local/share/applications");
        fs::create_directories(root_ / "share/applications");
        saveVariable("HOME");
        saveVariable("XDG_DATA_HOME");
        saveVariable("XDG_DATA_DIRS");
        ::setenv("HOME", (root_ / "home").c_str(), 1);
        ::unsetenv("XDG_DATA_HOME");
        ::setenv("XDG_DATA_DIRS", (root_ / "share").c_str(), 1);
    }
    ~FakeSystem() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        std::error_code error;
        fs::remove_all(root_, error);
    }
    FakeSystem(const FakeSystem&) = delete;
    FakeSystem& operator=(const FakeSystem&) = delete;

    const fs::path& root() const { return root_; }
    fs::path proc() const { return root_ / "proc"; }
    // A path inside the fake system ("usr/bin/mousepad").
    fs::path path(const std::string& relative) const { return root_ / relative; }

    // An executable file; a script when given a first line.
    fs::path program(const std::string& relative, const std::string& contents = "\x7f" "ELF") {
        const fs::path file = path(relative);
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << contents << '\n';
        ::chmod(file.c_str(), 0755);
        return file;
    }
    void link(const std::string& relative, const fs::path& target) {
        const fs::path file = path(relative);
        fs::create_directories(file.parent_path());
        fs::remove(file);
        fs::create_symlink(target, file);
    }

    // An installed entry; `keys` are the lines after the group header.
    void entry(const std::string& id, const std::string& keys, bool inHome = false) {
        const fs::path folder = inHome ? root_ / "home/.local/share/applications" : root_ / "share/applications";
        std::ofstream(folder / (id + ".desktop")) << "[Desktop Entry]\nType=Application\n" << keys << '\n';
    }

    void process(ProcessID pid, const FakeProcess& process) {
        const fs::path folder = proc() / std::to_string(pid);
        fs::remove_all(folder);
        fs::create_directories(folder / "task" / std::to_string(pid));
        if (!process.executable.empty()) fs::create_symlink(process.executable, folder / "exe");
        if (process.workingFolder) fs::create_symlink(*process.workingFolder, folder / "cwd");
        std::ofstream commandLine(folder / "cmdline", std::ios::binary);
        for (const std::string& word : process.commandLine) commandLine << word << '\0';
        std::ofstream environment(folder / "environ", std::ios::binary);
        for (const auto& [key, value] : process.environment) environment << key << '=' << value << '\0';
        std::ofstream(folder / "cgroup") << process.controlGroups;
        std::ofstream stat(folder / "stat");
        stat << pid << " (some (name)) S " << process.parent.value_or(1);
        for (int field = 0; field < 17; ++field) stat << " 0";
        stat << ' ' << process.startTime << " 0 0\n";
        std::ofstream children(folder / "task" / std::to_string(pid) / "children");
        for (const ProcessID child : process.children) children << child << ' ';
        if (process.flatpakInfo) {
            fs::create_directories(folder / "root");
            std::ofstream(folder / "root/.flatpak-info") << *process.flatpakInfo;
        }
    }

  private:
    static int& counter() {
        static int value = 0;
        return value;
    }
    void saveVariable(const char* name) {
        const char* value = std::getenv(name);
        saved_.emplace(name, value ? std::optional<std::string>(value) : std::nullopt);
    }

    fs::path root_;
    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace brantle::linux_capture::testing
