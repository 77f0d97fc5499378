#include "Platform/Linux/DesktopEntries.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string_view>

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

namespace brantle::linux_capture {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 13> kInterpreters{
    "sh", "bash", "dash", "zsh", "python", "perl", "ruby", "node", "nodejs", "gjs", "java", "mono",
    "lua"};
// Programs that start another one named in their arguments, or an application they look up.
constexpr std::array<std::string_view, 5> kLaunchers{"env", "flatpak", "snap", "gtk-launch",
                                                     "xdg-open"};

std::string canonical(const fs::path& path) {
    std::error_code error;
    fs::path resolved = fs::canonical(path, error);
    return error ? std::string() : resolved.string();
}

std::string inPath(const std::string& name) {
    if (name.empty()) return {};
    gchar* found = g_find_program_in_path(name.c_str());
    if (!found) return {};
    std::string result = canonical(found);
    g_free(found);
    return result;
}

// The interpreter a script's first line names ("#!/usr/bin/env python3" gives "python").
std::string shebangInterpreter(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::string line;
    if (!file || !std::getline(file, line) || !line.starts_with("#!")) return {};
    std::vector<std::string> words;
    size_t begin = 2;
    while (begin < line.size()) {
        while (begin < line.size() && (line[begin] == ' ' || line[begin] == '\t')) ++begin;
        size_t end = line.find_first_of(" \t\r", begin);
        if (end == std::string::npos) end = line.size();
        if (end > begin) words.push_back(line.substr(begin, end - begin));
        begin = end;
    }
    if (words.empty()) return {};
    if (fs::path(words[0]).filename() == "env") {
        for (size_t index = 1; index < words.size(); ++index) {
            if (!words[index].starts_with('-')) return interpreterNamed(words[index]);
        }
        return {};
    }
    return interpreterNamed(words[0]);
}

std::vector<fs::path> applicationFolders() {
    std::vector<fs::path> folders;
    const char* home = std::getenv("HOME");
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && *dataHome) {
        folders.emplace_back(fs::path(dataHome) / "applications");
    } else if (home && *home) {
        folders.emplace_back(fs::path(home) / ".local/share/applications");
    }
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    const std::string dirs = dataDirs && *dataDirs ? dataDirs : "/usr/local/share/:/usr/share/";
    size_t begin = 0;
    while (begin <= dirs.size()) {
        size_t end = dirs.find(':', begin);
        if (end == std::string::npos) end = dirs.size();
        if (end > begin) folders.emplace_back(fs::path(dirs.substr(begin, end - begin)) / "applications");
        begin = end + 1;
    }
    return folders;
}

std::string stringKey(GDesktopAppInfo* info, const char* key) {
    gchar* value = g_desktop_app_info_get_string(info, key);
    std::string result = value ? value : "";
    g_free(value);
    return result;
}

bool isSettingsDialog(GDesktopAppInfo* info) {
    const char* categories = g_desktop_app_info_get_categories(info);
    if (!categories) return false;
    const std::string_view list(categories);
    size_t begin = 0;
    while (begin < list.size()) {
        size_t end = list.find(';', begin);
        if (end == std::string_view::npos) end = list.size();
        if (list.substr(begin, end - begin) == "Settings") return true;
        begin = end + 1;
    }
    return false;
}

std::optional<DesktopEntry> entryOf(const fs::path& file, std::string id) {
    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(file.c_str());
    if (!info) return std::nullopt;
    std::optional<DesktopEntry> result;
    if (!g_desktop_app_info_get_is_hidden(info)) {
        DesktopEntry entry;
        entry.id = std::move(id);
        if (const char* name = g_app_info_get_name(G_APP_INFO(info))) entry.name = name;
        if (const char* wmClass = g_desktop_app_info_get_startup_wm_class(info))
            entry.startupWMClass = wmClass;
        entry.flatpakID = stringKey(info, "X-Flatpak");
        entry.isSecondary = g_desktop_app_info_get_nodisplay(info) || isSettingsDialog(info);
        if (const char* line = g_app_info_get_commandline(G_APP_INFO(info))) {
            gchar** argv = nullptr;
            if (g_shell_parse_argv(line, nullptr, &argv, nullptr)) {
                std::vector<std::string> words;
                for (gchar** word = argv; *word; ++word) words.emplace_back(*word);
                entry.program = programOfCommand(words);
                g_strfreev(argv);
            }
        }
        result = std::move(entry);
    }
    g_object_unref(info);
    return result;
}

}  // namespace

std::string interpreterNamed(const std::string& executablePath) {
    std::string base = fs::path(executablePath).filename().string();
    // python3, python3.11, perl5.36: the family counts.
    const auto family = std::find_if(kInterpreters.begin(), kInterpreters.end(), [&](std::string_view name) {
        if (!base.starts_with(name)) return false;
        const std::string_view rest = std::string_view(base).substr(name.size());
        return std::all_of(rest.begin(), rest.end(), [](char c) { return g_ascii_isdigit(c) || c == '.'; });
    });
    return family == kInterpreters.end() ? std::string() : std::string(*family);
}

bool isLauncher(const std::string& executablePath) {
    const std::string base = fs::path(executablePath).filename().string();
    return std::find(kLaunchers.begin(), kLaunchers.end(), base) != kLaunchers.end();
}

ProgramOf programOfCommand(const std::vector<std::string>& words) {
    size_t index = 0;
    // "env NAME=value program ...": the program follows.
    if (!words.empty() && fs::path(words[0]).filename() == "env") {
        for (index = 1; index < words.size(); ++index) {
            const std::string& word = words[index];
            if (!word.starts_with('-') && word.find('=') == std::string::npos) break;
        }
    }
    if (index >= words.size()) return {};
    const std::string executable = inPath(words[index]);
    if (executable.empty() || isLauncher(executable)) return {};
    ProgramOf program;
    program.interpreter = interpreterNamed(executable);
    if (program.interpreter.empty()) {
        program.path = executable;
        program.interpreter = shebangInterpreter(executable);
        return program;
    }
    // An interpreter's first word that is no option is its script ("java -jar app.jar" too);
    // "sh -c COMMAND" and "python3 -m module" run no script file.
    for (++index; index < words.size(); ++index) {
        const std::string& word = words[index];
        if (word == "-c" || word == "-m" || word == "-e") return program;
        if (word.starts_with('-') || word.starts_with('%')) continue;
        if (fs::path(word).is_absolute()) program.path = canonical(word);
        return program;
    }
    return program;
}

std::string desktopEntryFoldersState() {
    std::string state;
    const auto add = [&](const fs::path& folder) {
        std::error_code error;
        const auto time = fs::last_write_time(folder, error);
        state += folder.string() + '=' + (error ? "-" : std::to_string(time.time_since_epoch().count())) + ';';
    };
    for (const fs::path& folder : applicationFolders()) {
        add(folder);
        std::error_code error;
        for (fs::recursive_directory_iterator item(folder, error), end; !error && item != end;
             item.increment(error)) {
            if (item->is_directory(error)) add(item->path());
        }
    }
    return state;
}

std::vector<DesktopEntry> readDesktopEntries() {
    std::vector<DesktopEntry> entries;
    std::set<std::string> seen;
    for (const fs::path& folder : applicationFolders()) {
        std::error_code error;
        std::vector<fs::path> files;
        for (fs::recursive_directory_iterator item(folder, error), end; !error && item != end;
             item.increment(error)) {
            if (item->path().extension() == ".desktop") files.push_back(item->path());
        }
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            std::string id = file.lexically_relative(folder).replace_extension().string();
            std::replace(id.begin(), id.end(), '/', '-');
            // An entry of an earlier folder hides the later ones, hidden or not.
            if (!seen.insert(id).second) continue;
            if (std::optional<DesktopEntry> entry = entryOf(file, std::move(id)))
                entries.push_back(std::move(*entry));
        }
    }
    return entries;
}

}  // namespace brantle::linux_capture
