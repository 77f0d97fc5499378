#pragma once

#include <string>
#include <vector>

namespace brantle::linux_capture {

// What a process shows of the program it runs: the program file itself, or for an
// interpreter (a shell, Python, ...) the script it was given, and that interpreter's name.
struct ProgramOf {
    std::string path;         // canonical; empty when unknown
    std::string interpreter;  // "sh", "python", ...; empty for a program that is no script
};

// One installed desktop entry, reduced to what tells which application a process is.
struct DesktopEntry {
    std::string id;  // without ".desktop"
    std::string name;  // localized
    ProgramOf program;
    std::string startupWMClass;
    std::string flatpakID;  // the X-Flatpak key: the entry starts that Flatpak application
    bool isSecondary = false;  // NoDisplay, or a settings dialog of another entry's program
};

// The entries installed for this user, read as the desktop reads them: applications/ below
// $XDG_DATA_HOME (~/.local/share) and each folder of $XDG_DATA_DIRS, earlier folders hiding
// later ones, a subfolder's entries named "subfolder-name". Hidden entries and entries whose
// TryExec is missing are left out.
std::vector<DesktopEntry> readDesktopEntries();
// Changes whenever an entry may have been added, removed or replaced in those folders (their
// and their subfolders' modification times), at the cost of a look at each folder.
std::string desktopEntryFoldersState();

// Interpreters and launchers: an executable of this kind says nothing about the application.
// The interpreter's family name ("python" for python3.11), or nothing.
std::string interpreterNamed(const std::string& executablePath);
bool isLauncher(const std::string& executablePath);

// The program an Exec line (already split into words, field codes such as %U left in)
// starts, the executable searched in PATH.
ProgramOf programOfCommand(const std::vector<std::string>& words);

}  // namespace brantle::linux_capture
