#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/Capture/CaptureTypes.h"
#include "Platform/Linux/DesktopEntries.h"
#include "Platform/Linux/LaunchScope.h"
#include "Platform/Linux/ProcessFiles.h"

namespace brantle::linux_capture {

// What the desktop knows about a process: the id and localized name of its desktop entry, its
// executable, and every other id the same application may appear as (see Application).
struct ProcessIdentity {
    std::optional<std::string> desktopID;
    std::optional<std::string> name;
    std::optional<std::string> executable;
    std::vector<std::string> aliases;
};

// An X11 window's WM_CLASS: its class and instance names.
struct WindowClass {
    std::string className;
    std::string instance;
};

// The windows of a process: the class of its active window (none when another process's window
// is active, or which window is active is unknown) and the classes of all its top-level windows.
struct ProcessWindows {
    std::optional<WindowClass> active;
    std::vector<WindowClass> all;
};

// Finds the desktop entry of a process, and every other entry it may be.
//
// The process's own facts are read once per process start: its Flatpak sandbox, the entry
// GIO says it launched (only when the launch was this very process), the program it runs (the
// script, for an interpreter), a parent running a wrapper script, and the unit the desktop
// launched it in. Its windows are asked at every lookup, since a process may host several
// applications (LibreOffice's one soffice.bin shows Writer and Calc windows) and the active
// window tells which one is in front.
//
// The recorded id is, in this order: the Flatpak id; the entry of the active window's class
// (StartupWMClass, else the id or its last dot-separated part equal to the class, ignoring
// case); the launched entry; an entry running the same program; the entry of the process's
// only window class; the launching unit's id; an entry whose program lies in the same
// application folder. Among several entries one that is neither NoDisplay nor a settings
// dialog wins, then the shortest id.
//
// The aliases hold the entries running the same program or declaring the same window class.
// An entry declaring a window class that none of the process's shown windows has names
// another application of a shared program, and is left out. When nothing ties the process to
// an entry, the aliases hold every entry it could be (fail closed): the launching unit,
// entries in the same application folder, entries of scripts of the same interpreter, and every
// Flatpak application for a sandbox helper whose sandbox cannot be read.
class DesktopEntryLookup {
  public:
    using WindowReader = std::function<ProcessWindows(ProcessID)>;

    explicit DesktopEntryLookup(WindowReader windows, ProcessFiles files = ProcessFiles());
    ProcessIdentity lookup(ProcessID pid);

  private:
    // What a process tells of itself, read once per process start.
    struct Evidence {
        std::optional<std::string> executable;
        std::optional<std::string> sandboxID;
        bool sandboxUnreadable = false;
        std::optional<std::string> launchedID;
        std::optional<std::string> launchedName;
        std::optional<LaunchScope> scope;
        ProgramOf program;
        ProgramOf parentScript;
    };
    struct Cached {
        unsigned long long startTime = 0;
        Evidence evidence;
    };
    using Indices = std::set<size_t>;

    Evidence gather(ProcessID pid);
    std::optional<std::string> sandboxOf(ProcessID pid, const std::map<std::string, std::string>& environment,
                                         const std::optional<LaunchScope>& scope) const;
    ProgramOf programOf(ProcessID pid) const;
    ProcessIdentity identify(const Evidence& evidence, const ProcessWindows& windows);

    Indices withClass(const WindowClass& windowClass) const;
    Indices withProgram(const std::string& path) const;
    Indices withID(const std::string& id) const;
    Indices siblingsOf(size_t entry) const;
    size_t best(const Indices& candidates, const Indices& preferred) const;

    const std::vector<DesktopEntry>& entries();
    bool entriesAreOlderThan(double seconds) const;

    WindowReader windows_;
    ProcessFiles files_;
    std::vector<DesktopEntry> entries_;
    double entriesReadAt_ = -1;
    std::string entryFoldersState_;
    std::map<ProcessID, Cached> cache_;
};

}  // namespace brantle::linux_capture
