#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Capture/CaptureTypes.h"

namespace brantle::linux_capture {

// What the desktop knows about a process: the id and localized name of its desktop entry, and
// its executable.
struct ProcessIdentity {
    std::optional<std::string> desktopID;
    std::optional<std::string> name;
    std::optional<std::string> executable;
};

// Finds the desktop entry of a process, trying in turn: the entry GIO says it launched (only
// when the launch was this very process), the Flatpak id, the executable matched against the
// installed entries' Exec lines, and the window classes matched against the entries'
// StartupWMClass or ids. Answers are kept per process start, so a reused pid is looked up anew.
class DesktopEntryLookup {
  public:
    using WindowClasses = std::function<std::vector<std::string>(ProcessID)>;

    explicit DesktopEntryLookup(WindowClasses windowClasses);
    ProcessIdentity lookup(ProcessID pid);

  private:
    struct Entry {
        std::string id;  // without ".desktop"
        std::string name;
        std::string executable;  // resolved through PATH and symbolic links; may be empty
        std::string startupWMClass;
    };
    struct Cached {
        unsigned long long startTime = 0;
        ProcessIdentity identity;
    };

    ProcessIdentity find(ProcessID pid);
    const std::vector<Entry>& entries();
    std::optional<Entry> entryWithID(const std::string& id);

    WindowClasses windowClasses_;
    std::vector<Entry> entries_;
    double entriesReadAt_ = -1;
    std::map<ProcessID, Cached> cache_;
};

// The parts of /proc this lookup reads, exposed for tests.
std::map<std::string, std::string> processEnvironment(ProcessID pid);
std::optional<unsigned long long> processStartTime(ProcessID pid);

}  // namespace brantle::linux_capture
