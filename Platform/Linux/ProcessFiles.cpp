#include "Platform/Linux/ProcessFiles.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include <glib.h>

namespace brantle::linux_capture {
namespace {

std::string contentsOf(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return {};
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::vector<std::string> splitAtNul(const std::string& text) {
    std::vector<std::string> pieces;
    size_t begin = 0;
    while (begin < text.size()) {
        const size_t end = text.find('\0', begin);
        pieces.push_back(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        if (end == std::string::npos) break;
        begin = end + 1;
    }
    return pieces;
}

std::optional<std::filesystem::path> linkTarget(const std::filesystem::path& link) {
    std::error_code error;
    std::filesystem::path target = std::filesystem::read_symlink(link, error);
    if (error || target.empty()) return std::nullopt;
    return target;
}

}  // namespace

ProcessFiles::ProcessFiles(std::filesystem::path root) : root_(std::move(root)) {}

std::filesystem::path ProcessFiles::folderOf(ProcessID pid) const {
    return root_ / std::to_string(pid);
}

std::optional<std::filesystem::path> ProcessFiles::executable(ProcessID pid) const {
    std::optional<std::filesystem::path> target = linkTarget(folderOf(pid) / "exe");
    // The kernel marks an executable replaced on disk since the process started.
    if (target) {
        std::string text = target->string();
        constexpr std::string_view deleted = " (deleted)";
        if (text.ends_with(deleted)) target = text.substr(0, text.size() - deleted.size());
    }
    return target;
}

std::vector<std::string> ProcessFiles::commandLine(ProcessID pid) const {
    return splitAtNul(contentsOf(folderOf(pid) / "cmdline"));
}

std::map<std::string, std::string> ProcessFiles::environment(ProcessID pid) const {
    std::map<std::string, std::string> environment;
    for (const std::string& entry : splitAtNul(contentsOf(folderOf(pid) / "environ"))) {
        const size_t equals = entry.find('=');
        if (equals == std::string::npos) continue;
        environment.emplace(entry.substr(0, equals), entry.substr(equals + 1));
    }
    return environment;
}

std::optional<std::filesystem::path> ProcessFiles::workingFolder(ProcessID pid) const {
    return linkTarget(folderOf(pid) / "cwd");
}

std::optional<std::vector<std::string>> ProcessFiles::statFields(ProcessID pid) const {
    const std::string stat = contentsOf(folderOf(pid) / "stat");
    // The command name may hold spaces and parentheses: fields are counted after the last ')'.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream stream(stat.substr(close + 1));
    std::vector<std::string> fields;
    std::string field;
    while (stream >> field) fields.push_back(field);
    return fields;
}

std::optional<unsigned long long> ProcessFiles::startTime(ProcessID pid) const {
    const auto fields = statFields(pid);
    // Field 22 of the file is the 20th after the command name.
    if (!fields || fields->size() < 20) return std::nullopt;
    try {
        return std::stoull((*fields)[19]);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<ProcessID> ProcessFiles::parent(ProcessID pid) const {
    const auto fields = statFields(pid);
    // Field 4, the second after the command name.
    if (!fields || fields->size() < 2) return std::nullopt;
    try {
        const ProcessID parent = std::stoi((*fields)[1]);
        if (parent > 0) return parent;
    } catch (...) {
    }
    return std::nullopt;
}

std::vector<ProcessID> ProcessFiles::children(ProcessID pid) const {
    std::vector<ProcessID> children;
    // The children of every thread of the process.
    std::error_code error;
    for (std::filesystem::directory_iterator task(folderOf(pid) / "task", error), end;
         !error && task != end; task.increment(error)) {
        std::istringstream list(contentsOf(task->path() / "children"));
        ProcessID child = 0;
        while (list >> child) children.push_back(child);
    }
    return children;
}

std::string ProcessFiles::controlGroups(ProcessID pid) const {
    return contentsOf(folderOf(pid) / "cgroup");
}

std::optional<std::string> ProcessFiles::flatpakApplication(ProcessID pid) const {
    const std::string text = contentsOf(folderOf(pid) / "root" / ".flatpak-info");
    if (text.empty()) return std::nullopt;
    GKeyFile* file = g_key_file_new();
    std::optional<std::string> name;
    if (g_key_file_load_from_data(file, text.data(), text.size(), G_KEY_FILE_NONE, nullptr)) {
        if (gchar* value = g_key_file_get_string(file, "Application", "name", nullptr)) {
            if (*value) name = value;
            g_free(value);
        }
    }
    g_key_file_free(file);
    return name;
}

}  // namespace brantle::linux_capture
