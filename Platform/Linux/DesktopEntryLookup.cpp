#include "Platform/Linux/DesktopEntryLookup.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>
#include <tuple>

#include <glib.h>

#include "Core/UnicodeText.h"

namespace brantle::linux_capture {
namespace {

namespace fs = std::filesystem;

// Installed entries are read again at most this often (seconds), and sooner (at most once a
// second) when a new process matches none of them.
constexpr double kEntriesLifetime = 30.0;
constexpr double kEntriesRetry = 1.0;

// Programs Flatpak runs around a sandboxed application: the accessibility bus reaches the
// application through a proxy, so the bus names the proxy's process.
constexpr std::array<std::string_view, 3> kSandboxHelpers{"xdg-dbus-proxy", "bwrap",
                                                          "flatpak-dbus-proxy"};

double monotonicSeconds() {
    return static_cast<double>(g_get_monotonic_time()) / 1e6;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return g_ascii_tolower(x) == g_ascii_tolower(y);
           });
}

std::string_view lastPart(std::string_view id) {
    const size_t dot = id.rfind('.');
    return dot == std::string_view::npos ? id : id.substr(dot + 1);
}

std::string withoutDesktopSuffix(std::string id) {
    constexpr std::string_view suffix = ".desktop";
    if (id.ends_with(suffix)) id.resize(id.size() - suffix.size());
    return id;
}

std::string canonicalPath(const fs::path& path) {
    std::error_code error;
    fs::path resolved = fs::canonical(path, error);
    return error ? std::string() : resolved.string();
}

// A folder that holds one application's files (/usr/lib/libreoffice/program, /opt/google/chrome)
// rather than many applications' programs (/usr/bin, /usr/libexec, /app/bin).
bool isApplicationFolder(const fs::path& folder) {
    const std::string name = folder.filename().string();
    if (name == "bin" || name == "sbin" || name == "games" || name == "libexec" ||
        name.ends_with("-linux-gnu")) {
        return false;
    }
    const fs::path parent = folder.parent_path();
    return !(parent == "/" || parent == "/usr" || parent == "/usr/local" || parent.empty());
}

bool isSandboxHelper(const std::optional<std::string>& executable) {
    if (!executable) return false;
    const std::string base = fs::path(*executable).filename().string();
    return std::find(kSandboxHelpers.begin(), kSandboxHelpers.end(), base) != kSandboxHelpers.end();
}

// A process's environment and desktop files hold bytes, not necessarily UTF-8; what is
// recorded of them must be text.
ProcessIdentity wellFormed(ProcessIdentity identity) {
    if (identity.desktopID) identity.desktopID = wellFormedUTF8(*identity.desktopID);
    if (identity.name) identity.name = wellFormedUTF8(*identity.name);
    for (std::string& alias : identity.aliases) alias = wellFormedUTF8(alias);
    return identity;
}

std::optional<std::string> nameOfEntryFile(const std::string& path) {
    GKeyFile* file = g_key_file_new();
    std::optional<std::string> name;
    if (g_key_file_load_from_file(file, path.c_str(), G_KEY_FILE_NONE, nullptr)) {
        if (gchar* value = g_key_file_get_locale_string(file, G_KEY_FILE_DESKTOP_GROUP,
                                                        G_KEY_FILE_DESKTOP_KEY_NAME, nullptr, nullptr)) {
            name = value;
            g_free(value);
        }
    }
    g_key_file_free(file);
    return name;
}

}  // namespace

DesktopEntryLookup::DesktopEntryLookup(WindowReader windows, ProcessFiles files)
    : windows_(std::move(windows)), files_(std::move(files)) {}

ProcessIdentity DesktopEntryLookup::lookup(ProcessID pid) {
    const ProcessWindows windows = windows_ ? windows_(pid) : ProcessWindows{};
    const std::optional<unsigned long long> startTime = files_.startTime(pid);
    if (!startTime) return wellFormed(identify(gather(pid), windows));
    auto cached = cache_.find(pid);
    if (cached == cache_.end() || cached->second.startTime != *startTime) {
        std::erase_if(cache_, [&](const auto& item) { return !files_.startTime(item.first); });
        cached = cache_.insert_or_assign(pid, Cached{*startTime, gather(pid)}).first;
    }
    return wellFormed(identify(cached->second.evidence, windows));
}

// --- The process's own facts ---------------------------------------------------------------

DesktopEntryLookup::Evidence DesktopEntryLookup::gather(ProcessID pid) {
    entries();
    Evidence evidence;
    if (const auto exe = files_.executable(pid)) evidence.executable = exe->string();
    const std::map<std::string, std::string> environment = files_.environment(pid);
    const auto variable = [&](const char* key) -> std::optional<std::string> {
        const auto found = environment.find(key);
        if (found == environment.end() || found->second.empty()) return std::nullopt;
        return found->second;
    };
    evidence.scope = launchScopeOf(files_.controlGroups(pid));
    evidence.sandboxID = sandboxOf(pid, environment, evidence.scope);
    if (evidence.sandboxID) return evidence;
    // A process of this user whose program cannot even be read is one a sandbox made
    // untraceable (Flatpak's setuid bubblewrap does that to the proxy).
    evidence.sandboxUnreadable = !evidence.executable || isSandboxHelper(evidence.executable);

    // The launcher's variables are inherited by every child; they name this process only when
    // the pid they carry is its own.
    if (const auto file = variable("GIO_LAUNCHED_DESKTOP_FILE");
        file && variable("GIO_LAUNCHED_DESKTOP_FILE_PID") == std::to_string(pid)) {
        evidence.launchedID = withoutDesktopSuffix(fs::path(*file).filename().string());
        evidence.launchedName = nameOfEntryFile(*file);
    }
    evidence.program = programOf(pid);
    // A wrapper script that started this program without replacing itself by it.
    if (const auto parent = files_.parent(pid)) {
        const ProgramOf parentProgram = programOf(*parent);
        if (!parentProgram.interpreter.empty() && !parentProgram.path.empty() &&
            parentProgram.path != evidence.program.path) {
            evidence.parentScript = parentProgram;
        }
    }

    // A program installed since the entries were read: read them again.
    const bool known = (evidence.launchedID && !withID(*evidence.launchedID).empty()) ||
                       !withProgram(evidence.program.path).empty() ||
                       (evidence.scope && !withID(evidence.scope->applicationID).empty());
    if (!known && entriesAreOlderThan(kEntriesRetry)) entriesReadAt_ = -1;
    return evidence;
}

std::optional<std::string> DesktopEntryLookup::sandboxOf(
    ProcessID pid, const std::map<std::string, std::string>& environment,
    const std::optional<LaunchScope>& scope) const {
    if (auto id = files_.flatpakApplication(pid)) return id;
    if (const auto found = environment.find("FLATPAK_ID");
        found != environment.end() && !found->second.empty()) {
        return found->second;
    }
    if (scope && scope->isFlatpak) return scope->applicationID;
    // The bus may name the proxy Flatpak put in front of the application, or the sandbox
    // around it: the application is its parent's or a child's sandbox.
    std::optional<std::string> executable;
    if (const auto exe = files_.executable(pid)) executable = exe->string();
    if (!isSandboxHelper(executable)) return std::nullopt;
    std::vector<ProcessID> related = files_.children(pid);
    if (const auto parent = files_.parent(pid)) related.push_back(*parent);
    for (const ProcessID other : related) {
        if (auto id = files_.flatpakApplication(other)) return id;
    }
    return std::nullopt;
}

ProgramOf DesktopEntryLookup::programOf(ProcessID pid) const {
    ProgramOf program;
    const auto exe = files_.executable(pid);
    if (!exe) return program;
    const std::string executable = canonicalPath(*exe).empty() ? exe->string() : canonicalPath(*exe);
    program.interpreter = interpreterNamed(executable);
    if (program.interpreter.empty()) {
        program.path = executable;
        return program;
    }
    // An interpreter's script is its first argument that is no option.
    const std::vector<std::string> words = files_.commandLine(pid);
    for (size_t index = 1; index < words.size(); ++index) {
        const std::string& word = words[index];
        if (word == "-c" || word == "-m" || word == "-e") break;
        if (word.empty() || word.starts_with('-')) continue;
        fs::path script(word);
        if (script.is_relative()) {
            const auto folder = files_.workingFolder(pid);
            if (!folder) break;
            script = *folder / script;
        }
        program.path = canonicalPath(script);
        break;
    }
    return program;
}

// --- Matching entries ----------------------------------------------------------------------

DesktopEntryLookup::Indices DesktopEntryLookup::withClass(const WindowClass& windowClass) const {
    const auto named = [&](std::string_view text) {
        return (!windowClass.className.empty() && equalIgnoringCase(text, windowClass.className)) ||
               (!windowClass.instance.empty() && equalIgnoringCase(text, windowClass.instance));
    };
    Indices declared, byID;
    for (size_t index = 0; index < entries_.size(); ++index) {
        const DesktopEntry& entry = entries_[index];
        if (!entry.startupWMClass.empty() && named(entry.startupWMClass)) declared.insert(index);
        if (named(entry.id) || named(lastPart(entry.id))) byID.insert(index);
    }
    // What an entry declares wins over a guess from ids.
    return declared.empty() ? byID : declared;
}

DesktopEntryLookup::Indices DesktopEntryLookup::withProgram(const std::string& path) const {
    Indices found;
    if (path.empty()) return found;
    for (size_t index = 0; index < entries_.size(); ++index) {
        if (entries_[index].program.path == path) found.insert(index);
    }
    return found;
}

DesktopEntryLookup::Indices DesktopEntryLookup::withID(const std::string& id) const {
    Indices found;
    for (size_t index = 0; index < entries_.size(); ++index) {
        if (entries_[index].id == id || entries_[index].flatpakID == id) found.insert(index);
    }
    return found;
}

DesktopEntryLookup::Indices DesktopEntryLookup::siblingsOf(size_t entry) const {
    Indices found = withProgram(entries_[entry].program.path);
    found.insert(entry);
    const std::string& windowClass = entries_[entry].startupWMClass;
    if (windowClass.empty()) return found;
    for (size_t index = 0; index < entries_.size(); ++index) {
        if (equalIgnoringCase(entries_[index].startupWMClass, windowClass)) found.insert(index);
    }
    return found;
}

size_t DesktopEntryLookup::best(const Indices& candidates, const Indices& preferred) const {
    return *std::min_element(candidates.begin(), candidates.end(), [&](size_t a, size_t b) {
        const auto key = [&](size_t index) {
            const DesktopEntry& entry = entries_[index];
            return std::make_tuple(!preferred.contains(index), entry.isSecondary, entry.id.size(),
                                   std::string_view(entry.id));
        };
        return key(a) < key(b);
    });
}

ProcessIdentity DesktopEntryLookup::identify(const Evidence& evidence, const ProcessWindows& windows) {
    entries();
    ProcessIdentity identity;
    identity.executable = evidence.executable;
    std::set<std::string> aliases;
    const auto addEntry = [&](size_t index) {
        aliases.insert(entries_[index].id);
        if (!entries_[index].flatpakID.empty()) aliases.insert(entries_[index].flatpakID);
    };
    const auto finish = [&] {
        if (identity.desktopID) aliases.erase(*identity.desktopID);
        identity.aliases.assign(aliases.begin(), aliases.end());
        return identity;
    };

    // A sandbox says for certain which application runs in it.
    if (evidence.sandboxID) {
        identity.desktopID = *evidence.sandboxID;
        const Indices own = withID(*evidence.sandboxID);
        for (const size_t index : own) addEntry(index);
        if (!own.empty()) identity.name = entries_[best(own, withID(*evidence.sandboxID))].name;
        return finish();
    }

    // The windows the process shows, the active one alone when it is known.
    const Indices active = windows.active ? withClass(*windows.active) : Indices{};
    std::vector<Indices> groups;
    for (const WindowClass& window : windows.all) {
        Indices group = withClass(window);
        if (!group.empty() && std::find(groups.begin(), groups.end(), group) == groups.end())
            groups.push_back(std::move(group));
    }
    std::vector<WindowClass> shown;
    if (windows.active) {
        shown.push_back(*windows.active);
    } else {
        shown = windows.all;
    }
    Indices shownEntries;
    for (const Indices& group : groups) shownEntries.insert(group.begin(), group.end());
    if (windows.active) shownEntries = active;

    const Indices launched = evidence.launchedID ? withID(*evidence.launchedID) : Indices{};
    Indices sameProgram = withProgram(evidence.program.path);
    const Indices parentScript = withProgram(evidence.parentScript.path);
    sameProgram.insert(parentScript.begin(), parentScript.end());
    Indices certain = launched;
    certain.insert(sameProgram.begin(), sameProgram.end());

    Indices sameFolder;
    if (!evidence.program.path.empty()) {
        const fs::path folder = fs::path(evidence.program.path).parent_path();
        if (isApplicationFolder(folder)) {
            for (size_t index = 0; index < entries_.size(); ++index) {
                const std::string& path = entries_[index].program.path;
                if (!path.empty() && fs::path(path).parent_path() == folder) sameFolder.insert(index);
            }
        }
    }
    const std::optional<std::string> scopeID =
        evidence.scope ? std::optional<std::string>(evidence.scope->applicationID) : std::nullopt;
    const Indices scopeEntries = scopeID ? withID(*scopeID) : Indices{};

    std::optional<size_t> primary;
    if (!active.empty()) {
        primary = best(active, active);
    } else if (evidence.launchedID) {
        identity.desktopID = *evidence.launchedID;
        identity.name = evidence.launchedName;
        if (!launched.empty()) primary = best(launched, shownEntries);
    } else if (!sameProgram.empty()) {
        primary = best(sameProgram, shownEntries);
    } else if (groups.size() == 1) {
        primary = best(groups.front(), groups.front());
    } else if (scopeID) {
        identity.desktopID = *scopeID;
        if (!scopeEntries.empty()) primary = best(scopeEntries, shownEntries);
    } else if (!sameFolder.empty()) {
        primary = best(sameFolder, shownEntries);
    } else if (!groups.empty()) {
        primary = best(shownEntries, shownEntries);
    }
    if (primary) {
        if (!identity.desktopID) identity.desktopID = entries_[*primary].id;
        if (!identity.name) identity.name = entries_[*primary].name;
    }

    // Every way the same application appears.
    Indices related = active;
    related.insert(certain.begin(), certain.end());
    for (const Indices& group : groups) related.insert(group.begin(), group.end());
    if (primary) {
        const Indices siblings = siblingsOf(*primary);
        related.insert(siblings.begin(), siblings.end());
    }
    // Nothing ties the process to one entry: everything it could be.
    const bool identified = !active.empty() || !certain.empty() || groups.size() == 1;
    if (!identified) {
        if (scopeID) aliases.insert(*scopeID);
        related.insert(scopeEntries.begin(), scopeEntries.end());
        related.insert(sameFolder.begin(), sameFolder.end());
        if (!evidence.program.interpreter.empty()) {
            for (size_t index = 0; index < entries_.size(); ++index) {
                if (entries_[index].program.interpreter == evidence.program.interpreter)
                    related.insert(index);
            }
        }
        if (evidence.sandboxUnreadable) {
            for (size_t index = 0; index < entries_.size(); ++index) {
                if (!entries_[index].flatpakID.empty()) related.insert(index);
            }
        }
    }
    // An entry declaring a window class none of the shown windows has is another application
    // of a shared program (LibreOffice's Calc while a Writer window is in front).
    const auto declaresOtherClass = [&](size_t index) {
        const std::string& declared = entries_[index].startupWMClass;
        if (declared.empty() || shown.empty()) return false;
        return std::none_of(shown.begin(), shown.end(), [&](const WindowClass& window) {
            return equalIgnoringCase(declared, window.className) ||
                   equalIgnoringCase(declared, window.instance);
        });
    };
    for (const size_t index : related) {
        if (!declaresOtherClass(index)) addEntry(index);
    }
    // A launched entry that is not installed (any more) still names the process.
    if (evidence.launchedID && launched.empty()) aliases.insert(*evidence.launchedID);
    return finish();
}

// --- Installed entries ---------------------------------------------------------------------

bool DesktopEntryLookup::entriesAreOlderThan(double seconds) const {
    return entriesReadAt_ < 0 || monotonicSeconds() - entriesReadAt_ >= seconds;
}

const std::vector<DesktopEntry>& DesktopEntryLookup::entries() {
    if (!entriesAreOlderThan(kEntriesLifetime)) return entries_;
    entriesReadAt_ = monotonicSeconds();
    // Reading every entry again takes a while; looking at the folders does not.
    std::string state = desktopEntryFoldersState();
    if (state == entryFoldersState_ && !entries_.empty()) return entries_;
    entryFoldersState_ = std::move(state);
    entries_ = readDesktopEntries();
    return entries_;
}

}  // namespace brantle::linux_capture
