#include "Platform/Linux/DesktopEntryLookup.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "Core/UnicodeText.h"

namespace brantle::linux_capture {
namespace {

// Installed entries are read again at most this often (seconds), and only when a process is
// not found among them.
constexpr double kEntriesLifetime = 30.0;

// Launchers and interpreters: an entry that starts one of these says nothing about which
// program a process running it is.
constexpr std::array<std::string_view, 12> kGenericExecutables{
    "env", "sh", "bash", "dash", "flatpak", "python3", "python", "perl", "java", "node", "gjs",
    "snap"};

double monotonicSeconds() {
    return static_cast<double>(g_get_monotonic_time()) / 1e6;
}

std::string withoutDesktopSuffix(std::string id) {
    constexpr std::string_view suffix = ".desktop";
    if (id.ends_with(suffix)) id.resize(id.size() - suffix.size());
    return id;
}

std::string resolvedExecutable(const char* executable) {
    if (!executable || !*executable) return {};
    gchar* found = g_find_program_in_path(executable);
    if (!found) return {};
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::canonical(found, error);
    g_free(found);
    if (error) return {};
    return resolved.string();
}

bool isGeneric(const std::string& executable) {
    const std::string base = std::filesystem::path(executable).filename().string();
    return std::any_of(kGenericExecutables.begin(), kGenericExecutables.end(),
                       [&](std::string_view generic) {
                           return base == generic || base.starts_with("python");
                       });
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return g_ascii_tolower(x) == g_ascii_tolower(y);
           });
}

std::optional<std::string> nameOfEntryFile(const std::string& path) {
    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(path.c_str());
    if (!info) return std::nullopt;
    std::optional<std::string> result;
    // GAppInfo is an interface GDesktopAppInfo implements; its name is the localized Name.
    if (const char* name = g_app_info_get_name(G_APP_INFO(info))) result = name;
    g_object_unref(info);
    return result;
}

// A process's environment and desktop files hold bytes, not necessarily UTF-8; what is
// recorded of them must be text.
ProcessIdentity wellFormed(ProcessIdentity identity) {
    if (identity.desktopID) identity.desktopID = wellFormedUTF8(*identity.desktopID);
    if (identity.name) identity.name = wellFormedUTF8(*identity.name);
    return identity;
}

}  // namespace

std::map<std::string, std::string> processEnvironment(ProcessID pid) {
    std::map<std::string, std::string> environment;
    std::ifstream file("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    if (!file) return environment;
    std::string entry;
    while (std::getline(file, entry, '\0')) {
        const size_t equals = entry.find('=');
        if (equals == std::string::npos) continue;
        environment.emplace(entry.substr(0, equals), entry.substr(equals + 1));
    }
    return environment;
}

std::optional<unsigned long long> processStartTime(ProcessID pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The command name may hold spaces and parentheses: fields are counted after the last ')'.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    // Field 22 of the file is the 20th after the command name.
    for (int index = 0; index < 20; ++index) {
        if (!(fields >> field)) return std::nullopt;
    }
    try {
        return std::stoull(field);
    } catch (...) {
        return std::nullopt;
    }
}

DesktopEntryLookup::DesktopEntryLookup(WindowClasses windowClasses)
    : windowClasses_(std::move(windowClasses)) {}

ProcessIdentity DesktopEntryLookup::lookup(ProcessID pid) {
    const std::optional<unsigned long long> startTime = processStartTime(pid);
    if (!startTime) return wellFormed(find(pid));
    const auto cached = cache_.find(pid);
    if (cached != cache_.end() && cached->second.startTime == *startTime)
        return cached->second.identity;
    ProcessIdentity identity = wellFormed(find(pid));
    cache_[pid] = Cached{*startTime, identity};
    return identity;
}

ProcessIdentity DesktopEntryLookup::find(ProcessID pid) {
    ProcessIdentity identity;
    std::error_code error;
    const std::filesystem::path exe =
        std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    if (!error) identity.executable = exe.string();

    const std::map<std::string, std::string> environment = processEnvironment(pid);
    const auto variable = [&](const char* key) -> std::optional<std::string> {
        const auto found = environment.find(key);
        if (found == environment.end() || found->second.empty()) return std::nullopt;
        return found->second;
    };

    // The launcher's variables are inherited by every child; they name this process only when
    // the pid they carry is its own.
    if (const auto file = variable("GIO_LAUNCHED_DESKTOP_FILE")) {
        if (variable("GIO_LAUNCHED_DESKTOP_FILE_PID") == std::to_string(pid)) {
            identity.desktopID =
                withoutDesktopSuffix(std::filesystem::path(*file).filename().string());
            identity.name = nameOfEntryFile(*file);
            if (!identity.name) {
                if (const auto entry = entryWithID(*identity.desktopID)) identity.name = entry->name;
            }
            return identity;
        }
    }
    if (const auto flatpak = variable("FLATPAK_ID")) {
        identity.desktopID = *flatpak;
        if (const auto entry = entryWithID(*flatpak)) identity.name = entry->name;
        return identity;
    }

    if (identity.executable && !isGeneric(*identity.executable)) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            for (const Entry& entry : entries()) {
                if (!entry.executable.empty() && entry.executable == *identity.executable) {
                    identity.desktopID = entry.id;
                    identity.name = entry.name;
                    return identity;
                }
            }
            // A program installed since the entries were read: read them again, once.
            if (monotonicSeconds() - entriesReadAt_ < 1.0) break;
            entriesReadAt_ = -1;
        }
    }

    if (windowClasses_) {
        for (const std::string& windowClass : windowClasses_(pid)) {
            for (const Entry& entry : entries()) {
                if ((!entry.startupWMClass.empty() && entry.startupWMClass == windowClass) ||
                    equalIgnoringCase(entry.id, windowClass)) {
                    identity.desktopID = entry.id;
                    identity.name = entry.name;
                    return identity;
                }
            }
        }
    }
    return identity;
}

const std::vector<DesktopEntryLookup::Entry>& DesktopEntryLookup::entries() {
    const double now = monotonicSeconds();
    if (entriesReadAt_ >= 0 && now - entriesReadAt_ < kEntriesLifetime) return entries_;
    entriesReadAt_ = now;
    entries_.clear();
    GList* all = g_app_info_get_all();
    for (GList* item = all; item; item = item->next) {
        auto* info = static_cast<GAppInfo*>(item->data);
        const char* id = g_app_info_get_id(info);
        if (!id) continue;
        Entry entry;
        entry.id = withoutDesktopSuffix(id);
        if (const char* name = g_app_info_get_name(info)) entry.name = name;
        entry.executable = resolvedExecutable(g_app_info_get_executable(info));
        if (!entry.executable.empty() && isGeneric(entry.executable)) entry.executable.clear();
        if (G_IS_DESKTOP_APP_INFO(info)) {
            if (const char* wmClass =
                    g_desktop_app_info_get_startup_wm_class(G_DESKTOP_APP_INFO(info))) {
                entry.startupWMClass = wmClass;
            }
        }
        entries_.push_back(std::move(entry));
    }
    g_list_free_full(all, g_object_unref);
    return entries_;
}

std::optional<DesktopEntryLookup::Entry> DesktopEntryLookup::entryWithID(const std::string& id) {
    for (const Entry& entry : entries()) {
        if (entry.id == id) return entry;
    }
    return std::nullopt;
}

}  // namespace brantle::linux_capture
