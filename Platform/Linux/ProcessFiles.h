#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Capture/CaptureTypes.h"

namespace brantle::linux_capture {

// Reads what the kernel tells about a process under /proc. The folder is a parameter so that
// tests can build a process of their own out of plain files. Every read that fails (the process
// ended, another user's process) gives nothing.
class ProcessFiles {
  public:
    explicit ProcessFiles(std::filesystem::path root = "/proc");

    // The executable, as the process's own mount namespace names it (a sandboxed process's
    // path lies inside its sandbox).
    std::optional<std::filesystem::path> executable(ProcessID pid) const;
    std::vector<std::string> commandLine(ProcessID pid) const;
    std::map<std::string, std::string> environment(ProcessID pid) const;
    std::optional<std::filesystem::path> workingFolder(ProcessID pid) const;
    // Clock ticks since boot; with the pid it tells a process from a later one that reused it.
    std::optional<unsigned long long> startTime(ProcessID pid) const;
    std::optional<ProcessID> parent(ProcessID pid) const;
    std::vector<ProcessID> children(ProcessID pid) const;
    // The text of /proc/PID/cgroup.
    std::string controlGroups(ProcessID pid) const;
    // The application id in the Flatpak sandbox's own description of itself
    // (`/.flatpak-info` seen from inside the process, `[Application] name=`).
    std::optional<std::string> flatpakApplication(ProcessID pid) const;

  private:
    std::filesystem::path folderOf(ProcessID pid) const;
    std::optional<std::vector<std::string>> statFields(ProcessID pid) const;

    std::filesystem::path root_;
};

}  // namespace brantle::linux_capture
