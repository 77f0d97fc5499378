#include "Platform/Linux/ApplicationAccessibilitySwitch.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>

namespace brantle::linux_capture {
namespace fs = std::filesystem;
namespace {

// Marks an entry this switch wrote as a copy of an installed one; switching off deletes it.
constexpr const char* kCopyKey = "X-Brantle-Accessibility-Copy";
// Marks a user's own entry this switch added the switch to; switching off takes it out again.
constexpr const char* kAddedKey = "X-Brantle-Accessibility-Added";
constexpr const char* kEntryGroup = "Desktop Entry";
constexpr const char* kEnvironmentFileName = "60-brantle-accessibility.conf";

// Launchers of the Chromium family whose folder does not show the engine's files (a script
// in /usr/bin that starts the real binary elsewhere).
constexpr std::array<std::string_view, 14> kChromiumLaunchers{
    "chromium",        "chromium-browser",     "google-chrome",    "google-chrome-stable",
    "google-chrome-beta", "google-chrome-unstable", "brave-browser", "brave-browser-stable",
    "microsoft-edge",  "microsoft-edge-stable", "microsoft-edge-beta", "vivaldi",
    "vivaldi-stable",  "opera"};

struct Token {
    size_t begin = 0;
    size_t end = 0;  // one past the last character
};

// The words of an Exec line as the desktop entry format quotes them: a word in double quotes
// ends at the next quote that no backslash escapes.
std::vector<Token> words(const std::string& exec) {
    std::vector<Token> tokens;
    size_t index = 0;
    while (index < exec.size()) {
        while (index < exec.size() && (exec[index] == ' ' || exec[index] == '\t')) ++index;
        if (index >= exec.size()) break;
        Token token{index, index};
        if (exec[index] == '"') {
            ++index;
            while (index < exec.size() && exec[index] != '"') index += exec[index] == '\\' ? 2U : 1U;
            index = std::min(index + 1, exec.size());
        } else {
            while (index < exec.size() && exec[index] != ' ' && exec[index] != '\t') ++index;
        }
        token.end = index;
        tokens.push_back(token);
    }
    return tokens;
}

// The index of the program among the words: past `env` and the variables it sets.
std::optional<size_t> programWord(const std::string& exec, const std::vector<Token>& tokens) {
    size_t index = 0;
    const auto text = [&](size_t at) { return exec.substr(tokens[at].begin, tokens[at].end - tokens[at].begin); };
    if (index < tokens.size() && fs::path(text(index)).filename() == "env") {
        ++index;
        while (index < tokens.size() && text(index).find('=') != std::string::npos && text(index)[0] != '"') ++index;
    }
    if (index >= tokens.size()) return std::nullopt;
    return index;
}

std::string unquoted(std::string word) {
    if (word.size() < 2 || word.front() != '"') return word;
    std::string plain;
    for (size_t index = 1; index + 1 < word.size(); ++index) {
        if (word[index] == '\\' && index + 2 < word.size()) ++index;
        plain += word[index];
    }
    return plain;
}

bool hasSwitch(const std::string& exec) {
    for (const Token& token : words(exec)) {
        if (exec.compare(token.begin, token.end - token.begin, kRendererAccessibilitySwitch) == 0) return true;
    }
    return false;
}

fs::path resolvedProgram(const std::string& program) {
    if (program.empty()) return {};
    fs::path found = program;
    if (!found.is_absolute()) {
        gchar* located = g_find_program_in_path(program.c_str());
        if (!located) return {};
        found = located;
        g_free(located);
    }
    std::error_code error;
    fs::path canonical = fs::canonical(found, error);
    return error ? found : canonical;
}

// Chromium's engine, in a browser or an Electron application: a known launcher, or a binary
// beside the engine's resource pack and ICU data.
bool runsChromiumEngine(const fs::path& program) {
    if (program.empty()) return false;
    const std::string name = program.filename().string();
    if (std::find(kChromiumLaunchers.begin(), kChromiumLaunchers.end(), name) != kChromiumLaunchers.end()) return true;
    std::error_code error;
    const fs::path folder = program.parent_path();
    return fs::exists(folder / "resources.pak", error) && fs::exists(folder / "icudtl.dat", error);
}

std::string errorText(const fs::path& path, const std::string& reason) {
    return "无法更改 " + path.string() + "：" + reason;
}

// A desktop entry read with its comments and translations, so a rewrite keeps them.
class EntryFile {
public:
    explicit EntryFile(const fs::path& path) : file_(g_key_file_new()) {
        loaded_ = g_key_file_load_from_file(file_, path.c_str(),
                                            GKeyFileFlags(G_KEY_FILE_KEEP_COMMENTS | G_KEY_FILE_KEEP_TRANSLATIONS),
                                            nullptr);
    }
    EntryFile(const EntryFile&) = delete;
    EntryFile& operator=(const EntryFile&) = delete;
    ~EntryFile() { g_key_file_free(file_); }

    bool loaded() const { return loaded_ && g_key_file_has_group(file_, kEntryGroup); }
    bool flag(const char* key) const { return g_key_file_get_boolean(file_, kEntryGroup, key, nullptr); }
    void setFlag(const char* key) { g_key_file_set_boolean(file_, kEntryGroup, key, TRUE); }
    void removeKey(const char* key) { g_key_file_remove_key(file_, kEntryGroup, key, nullptr); }
    std::string string(const char* key) const {
        gchar* value = g_key_file_get_string(file_, kEntryGroup, key, nullptr);
        std::string text = value ? value : "";
        g_free(value);
        return text;
    }
    std::string name() const {
        gchar* value = g_key_file_get_locale_string(file_, kEntryGroup, "Name", nullptr, nullptr);
        std::string text = value ? value : "";
        g_free(value);
        return text;
    }
    std::string exec() const { return string("Exec"); }

    // Rewrites the Exec line of the entry and of each of its actions.
    void rewriteExecs(std::string (*rewrite)(const std::string&)) {
        gchar** groups = g_key_file_get_groups(file_, nullptr);
        for (gchar** group = groups; group && *group; ++group) {
            gchar* exec = g_key_file_get_string(file_, *group, "Exec", nullptr);
            if (exec) g_key_file_set_string(file_, *group, "Exec", rewrite(exec).c_str());
            g_free(exec);
        }
        g_strfreev(groups);
    }

    std::optional<std::string> save(const fs::path& path) const {
        GError* error = nullptr;
        if (g_key_file_save_to_file(file_, path.c_str(), &error)) return std::nullopt;
        std::string reason = error ? error->message : "";
        g_clear_error(&error);
        return errorText(path, reason);
    }

private:
    GKeyFile* file_;
    bool loaded_ = false;
};

// An installed entry that starts Chromium's engine and can take the switch.
bool takesSwitch(const EntryFile& entry) {
    if (!entry.loaded() || entry.flag("Hidden") || entry.flag("DBusActivatable")) return false;
    if (entry.string("Type") != "Application") return false;
    const std::string exec = entry.exec();
    return !exec.empty() && runsChromiumEngine(resolvedProgram(execProgram(exec)));
}

std::vector<fs::path> entriesIn(const fs::path& folder) {
    std::vector<fs::path> entries;
    std::error_code error;
    for (fs::directory_iterator item(folder, error), end; !error && item != end; item.increment(error)) {
        if (item->path().extension() == ".desktop") entries.push_back(item->path());
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

std::vector<std::string> processArguments(const fs::path& process) {
    std::ifstream file(process / "cmdline", std::ios::binary);
    std::vector<std::string> arguments;
    for (std::string argument; std::getline(file, argument, '\0');) arguments.push_back(argument);
    return arguments;
}

std::string processName(const fs::path& process) {
    std::ifstream file(process / "comm");
    std::string name;
    std::getline(file, name);
    return name;
}

std::vector<std::string> split(const char* list, const char* fallback) {
    std::vector<std::string> items;
    const std::string text = list && *list ? list : fallback;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t colon = std::min(text.find(':', start), text.size());
        if (colon > start) items.push_back(text.substr(start, colon - start));
        start = colon + 1;
    }
    return items;
}

bool sessionHasVariables() {
    const char* gnome = std::getenv("GNOME_ACCESSIBILITY");
    const char* qt = std::getenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    return gnome && std::string_view(gnome) == "1" && qt && std::string_view(qt) == "1";
}

}  // namespace

std::string execProgram(const std::string& exec) {
    const std::vector<Token> tokens = words(exec);
    const std::optional<size_t> program = programWord(exec, tokens);
    if (!program) return {};
    return unquoted(exec.substr(tokens[*program].begin, tokens[*program].end - tokens[*program].begin));
}

std::string execWithSwitch(const std::string& exec) {
    if (hasSwitch(exec)) return exec;
    const std::vector<Token> tokens = words(exec);
    const std::optional<size_t> program = programWord(exec, tokens);
    if (!program) return exec;
    std::string changed = exec;
    changed.insert(tokens[*program].end, std::string(" ") + kRendererAccessibilitySwitch);
    return changed;
}

std::string execWithoutSwitch(const std::string& exec) {
    const std::vector<Token> tokens = words(exec);
    const std::optional<size_t> program = programWord(exec, tokens);
    if (!program || *program + 1 >= tokens.size()) return exec;
    const Token& added = tokens[*program + 1];
    if (exec.compare(added.begin, added.end - added.begin, kRendererAccessibilitySwitch) != 0) return exec;
    std::string restored = exec;
    restored.erase(tokens[*program].end, added.end - tokens[*program].end);
    return restored;
}

ApplicationAccessibilityFolders ApplicationAccessibilityFolders::fromEnvironment() {
    ApplicationAccessibilityFolders folders;
    const char* home = std::getenv("HOME");
    const fs::path homeFolder = home ? home : "";
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    folders.userApplications = (data && *data ? fs::path(data) : homeFolder / ".local/share") / "applications";
    folders.environmentFolder = (config && *config ? fs::path(config) : homeFolder / ".config") / "environment.d";
    for (const std::string& folder : split(std::getenv("XDG_DATA_DIRS"), "/usr/local/share:/usr/share"))
        folders.systemApplications.push_back(fs::path(folder) / "applications");
    return folders;
}

ApplicationAccessibilitySwitch::ApplicationAccessibilitySwitch(ApplicationAccessibilityFolders folders)
    : folders_(std::move(folders)) {}

fs::path ApplicationAccessibilitySwitch::environmentFile() const {
    return folders_.environmentFolder / kEnvironmentFileName;
}

bool ApplicationAccessibilitySwitch::isOn() const {
    std::error_code error;
    return fs::exists(environmentFile(), error);
}

Expected<ApplicationAccessibilityChange, std::string> ApplicationAccessibilitySwitch::switchOn() {
    auto applied = apply();
    if (!applied) {
        // Half a step is no step: what was written is taken back, so the switch reads off.
        (void)switchOff();
        return Unexpected(applied.error());
    }
    return ApplicationAccessibilityChange{applicationsToRestart(), !sessionHasVariables()};
}

Expected<Done, std::string> ApplicationAccessibilitySwitch::apply() {
    std::error_code error;
    fs::create_directories(folders_.userApplications, error);
    if (error) return Unexpected(errorText(folders_.userApplications, error.message()));

    // The user's own entries first: an installed entry of the same id is shadowed by them.
    // Copies written before are written anew from the installed entries; those whose
    // application went away are removed.
    std::set<std::string> seen;
    std::set<std::string> staleCopies;
    for (const fs::path& path : entriesIn(folders_.userApplications)) {
        EntryFile entry(path);
        if (entry.flag(kCopyKey)) {
            staleCopies.insert(path.filename().string());
            continue;
        }
        seen.insert(path.filename().string());
        if (entry.flag(kAddedKey) || !takesSwitch(entry) || hasSwitch(entry.exec())) continue;
        entry.rewriteExecs(execWithSwitch);
        entry.setFlag(kAddedKey);
        if (auto failed = entry.save(path)) return Unexpected(*failed);
    }
    for (const fs::path& folder : folders_.systemApplications) {
        for (const fs::path& path : entriesIn(folder)) {
            const std::string id = path.filename().string();
            if (!seen.insert(id).second) continue;
            EntryFile entry(path);
            if (!takesSwitch(entry) || hasSwitch(entry.exec())) continue;
            entry.rewriteExecs(execWithSwitch);
            entry.setFlag(kCopyKey);
            if (auto failed = entry.save(folders_.userApplications / id)) return Unexpected(*failed);
            staleCopies.erase(id);
        }
    }
    for (const std::string& id : staleCopies) {
        fs::remove(folders_.userApplications / id, error);
        if (error) return Unexpected(errorText(folders_.userApplications / id, error.message()));
    }

    fs::create_directories(folders_.environmentFolder, error);
    if (error) return Unexpected(errorText(folders_.environmentFolder, error.message()));
    const fs::path file = environmentFile();
    const fs::path written = file.string() + ".new";
    {
        std::ofstream out(written, std::ios::trunc);
        out << "# Written by Brantle so that Firefox and Qt applications can be recorded; switching\n"
               "# it off in Brantle's settings removes this file.\n"
               "GNOME_ACCESSIBILITY=1\n"
               "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1\n";
        if (!out.flush()) return Unexpected(errorText(written, "写入失败"));
    }
    fs::rename(written, file, error);
    if (error) return Unexpected(errorText(file, error.message()));
    return Done{};
}

Expected<Done, std::string> ApplicationAccessibilitySwitch::switchOff() {
    std::error_code error;
    for (const fs::path& path : entriesIn(folders_.userApplications)) {
        EntryFile entry(path);
        if (entry.flag(kCopyKey)) {
            fs::remove(path, error);
            if (error) return Unexpected(errorText(path, error.message()));
        } else if (entry.flag(kAddedKey)) {
            entry.rewriteExecs(execWithoutSwitch);
            entry.removeKey(kAddedKey);
            if (auto failed = entry.save(path)) return Unexpected(*failed);
        }
    }
    fs::remove(environmentFile(), error);
    if (error) return Unexpected(errorText(environmentFile(), error.message()));
    return Done{};
}

std::vector<std::string> ApplicationAccessibilitySwitch::applicationsToRestart() const {
    // Names of the launchers, by the program they start.
    std::vector<std::pair<fs::path, std::string>> launchers;
    std::vector<fs::path> folders{folders_.userApplications};
    folders.insert(folders.end(), folders_.systemApplications.begin(), folders_.systemApplications.end());
    for (const fs::path& folder : folders) {
        for (const fs::path& path : entriesIn(folder)) {
            EntryFile entry(path);
            if (takesSwitch(entry)) launchers.emplace_back(resolvedProgram(execProgram(entry.exec())), entry.name());
        }
    }
    // Oldest first, so the names keep the order the applications were started in.
    std::vector<unsigned long> pids;
    std::error_code error;
    for (fs::directory_iterator item(folders_.processes, error), end; !error && item != end; item.increment(error)) {
        const std::string pid = item->path().filename().string();
        if (pid.empty() || pid.size() > 9 || !std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        pids.push_back(std::stoul(pid));
    }
    std::sort(pids.begin(), pids.end());
    std::vector<std::string> names;
    for (const unsigned long pid : pids) {
        const fs::path process = folders_.processes / std::to_string(pid);
        const std::vector<std::string> arguments = processArguments(process);
        // Renderers, GPU and utility processes follow their browser.
        const bool helper = std::any_of(arguments.begin(), arguments.end(),
                                        [](const std::string& argument) { return argument.starts_with("--type="); });
        if (arguments.empty() || helper ||
            std::find(arguments.begin(), arguments.end(), kRendererAccessibilitySwitch) != arguments.end())
            continue;
        std::error_code unreadable;
        const fs::path executable = fs::read_symlink(process / "exe", unreadable);
        if (unreadable || !runsChromiumEngine(executable)) continue;
        std::string name = processName(process);
        for (const auto& [program, launcherName] : launchers) {
            if (program == executable || program.filename() == executable.filename()) {
                name = launcherName;
                break;
            }
        }
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    return names;
}

}  // namespace brantle::linux_capture
