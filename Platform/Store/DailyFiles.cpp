#include "Platform/Store/DailyFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>

#include "Core/UnicodeText.h"
#include "Platform/Store/PosixFiles.h"

namespace brantle {

namespace fs = std::filesystem;
using posix::FileDescriptor;
using posix::syncDirectory;
using posix::systemError;
using posix::versionOf;
using posix::writeAll;

namespace {

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

StoreError systemError(const fs::path& path, const std::error_code& error) {
    return StoreError{path.filename().string() + "：" + error.message()};
}

// A failure reading a daily file: the reason alone, as the file's name is shown around it.
StoreError reasonOf(int error) { return StoreError{std::generic_category().message(error)}; }

// Why an entry that is not a regular file cannot be a daily file.
std::string notRegularFileReason(mode_t mode) {
    if (S_ISLNK(mode)) return "这是一个符号链接，不是普通文件。";
    if (S_ISDIR(mode)) return "这是一个文件夹，不是普通文件。";
    return "这不是普通文件（可能是管道、套接字或设备）。";
}

}  // namespace

bool isDayKeyShaped(std::string_view day) {
    if (day.size() != 10 || day[4] != '-' || day[7] != '-') return false;
    for (size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) {
        if (!isAsciiDigit(day[i])) return false;
    }
    return true;
}

bool isDailyFileName(std::string_view fileName) {
    return fileName.size() == 13 && fileName.substr(10) == ".md" && isDayKeyShaped(fileName.substr(0, 10));
}

bool isInterruptedSaveName(std::string_view fileName) {
    // "." + daily file name + "." + the six characters mkostemp puts in place of "XXXXXX".
    if (fileName.size() != 1 + 13 + 1 + 6 || fileName[0] != '.' || fileName[14] != '.') return false;
    if (!isDailyFileName(fileName.substr(1, 13))) return false;
    for (char c : fileName.substr(15)) {
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

Expected<Done, StoreError> makeDirectory(const fs::path& folder, fs::perms permissions) {
    // Every level made here holds the journal or leads to it: the user's alone from the start.
    fs::path partial;
    for (const fs::path& part : folder) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return Unexpected{systemError(partial, errno)};
    }
    std::error_code error;
    // A folder the user linked elsewhere keeps its target's permissions.
    if (fs::is_symlink(folder, error)) return Done{};
    if (!fs::is_directory(folder, error)) return Unexpected{systemError(folder, ENOTDIR)};
    fs::permissions(folder, permissions, fs::perm_options::replace | fs::perm_options::nofollow, error);
    if (error) return Unexpected{systemError(folder, error)};
    return Done{};
}

Expected<EntryKind, StoreError> entryKind(const fs::path& file) {
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0) {
        if (errno == ENOENT) return EntryKind::missing;
        return Unexpected{systemError(file, errno)};
    }
    return S_ISREG(info.st_mode) ? EntryKind::regularFile : EntryKind::other;
}

size_t removeInterruptedSaves(const fs::path& folder) {
    auto names = listDirectory(folder);
    if (!names) return 0;
    size_t removed = 0;
    for (const fs::path& name : *names) {
        if (!isInterruptedSaveName(name.string())) continue;
        const fs::path file = folder / name;
        struct stat info {};
        if (::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) continue;
        if (::unlink(file.c_str()) == 0) ++removed;
    }
    if (removed > 0) (void)syncDirectory(folder);
    return removed;
}

Expected<std::vector<fs::path>, StoreError> listDirectory(const fs::path& folder) {
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) return Unexpected{systemError(folder, error)};
    std::vector<fs::path> names;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) return Unexpected{systemError(folder, error)};
        names.push_back(it->path().filename());
    }
    if (error) return Unexpected{systemError(folder, error)};
    return names;
}


Expected<Done, StoreError> readUTF8File(const fs::path& file, std::string& bytes, FileVersion* version) {
    // Looked at before opening: opening a pipe or a device may block or have effects of its own.
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0) return Unexpected{reasonOf(errno)};
    if (!S_ISREG(info.st_mode)) return Unexpected{StoreError{notRegularFileReason(info.st_mode)}};
    // Not following links and not waiting, in case the entry changed since.
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) {
        if (errno == ELOOP) return Unexpected{StoreError{notRegularFileReason(S_IFLNK)}};
        return Unexpected{reasonOf(errno)};
    }
    // A file being rewritten where it lies is read once the rewrite is over, never half done.
    while (::flock(fd.get(), LOCK_SH) != 0 && errno == EINTR) {
    }
    if (::fstat(fd.get(), &info) != 0) return Unexpected{reasonOf(errno)};
    if (!S_ISREG(info.st_mode)) return Unexpected{StoreError{notRegularFileReason(info.st_mode)}};
    if (version) *version = versionOf(info);
    // Read straight into the string; one byte more than the size tells whether the file grew.
    // Growing the string clears the bytes added, so a buffer used for many files only grows.
    size_t used = 0;
    if (const auto wanted = static_cast<size_t>(info.st_size) + 1; bytes.size() < wanted) bytes.resize(wanted);
    for (;;) {
        if (used == bytes.size()) bytes.resize(bytes.size() * 2);
        const ssize_t count = ::read(fd.get(), bytes.data() + used, bytes.size() - used);
        if (count < 0) {
            if (errno == EINTR) continue;
            bytes.clear();
            return Unexpected{reasonOf(errno)};
        }
        if (count == 0) break;
        used += static_cast<size_t>(count);
    }
    bytes.resize(used);
    if (const auto bad = firstIllFormedUTF8(bytes)) {
        const auto line = 1 + std::count(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(*bad), '\n');
        return Unexpected{StoreError{"第 " + std::to_string(line) + " 行：文本不是有效的 UTF-8 编码。"}};
    }
    return Done{};
}

Expected<std::string, StoreError> readUTF8File(const fs::path& file) {
    std::string bytes;
    if (auto read = readUTF8File(file, bytes); !read) return Unexpected{read.error()};
    return bytes;
}

std::optional<FileVersion> regularFileVersion(const fs::path& file) {
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return versionOf(info);
}

Expected<Done, StoreError> replaceFileAtomically(const fs::path& file, std::string_view bytes, FileVersion* written) {
    // A bare file name lies in the working folder.
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    std::string temporary = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
    FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.get() < 0) return Unexpected{systemError(file, errno)};

    auto fail = [&](int error) -> Expected<Done, StoreError> {
        ::unlink(temporary.c_str());
        return Unexpected{systemError(file, error)};
    };
    if (auto wrote = writeAll(fd.get(), bytes, file); !wrote) {
        ::unlink(temporary.c_str());
        return wrote;
    }
    if (::fchmod(fd.get(), 0600) != 0) return fail(errno);
    if (::fsync(fd.get()) != 0) return fail(errno);
    if (written != nullptr) {
        // Renaming keeps the file, its size and its modification time.
        struct stat info {};
        if (::fstat(fd.get(), &info) != 0) return fail(errno);
        *written = versionOf(info);
    }
    if (fd.close() != 0) return fail(errno);
    if (::rename(temporary.c_str(), file.c_str()) != 0) return fail(errno);
    return syncDirectory(folder);
}

Expected<AtomicFileReplacement, StoreError> AtomicFileReplacement::begin(const fs::path& file) {
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    std::string temporary = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return Unexpected{systemError(file, errno)};
    return AtomicFileReplacement(file, std::move(temporary), fd);
}

AtomicFileReplacement::AtomicFileReplacement(fs::path file, std::string temporary, int fd)
    : file_(std::move(file)), temporary_(std::move(temporary)), fd_(fd) {}

AtomicFileReplacement::AtomicFileReplacement(AtomicFileReplacement&& other) noexcept
    : file_(std::move(other.file_)), temporary_(std::move(other.temporary_)), fd_(other.fd_) {
    other.fd_ = -1;
}

AtomicFileReplacement::~AtomicFileReplacement() { abandon(); }

void AtomicFileReplacement::abandon() {
    if (fd_ < 0) return;
    ::close(fd_);
    ::unlink(temporary_.c_str());
    fd_ = -1;
}

Expected<Done, StoreError> AtomicFileReplacement::write(std::string_view bytes) {
    if (fd_ < 0) return Unexpected{systemError(file_, EBADF)};
    auto wrote = writeAll(fd_, bytes, file_);
    if (!wrote) abandon();
    return wrote;
}

Expected<Done, StoreError> AtomicFileReplacement::commit() {
    if (fd_ < 0) return Unexpected{systemError(file_, EBADF)};
    const auto fail = [this](int error) -> Expected<Done, StoreError> {
        abandon();
        return Unexpected{systemError(file_, error)};
    };
    if (::fchmod(fd_, 0600) != 0) return fail(errno);
    if (::fsync(fd_) != 0) return fail(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary_.c_str());
        return Unexpected{systemError(file_, error)};
    }
    if (::rename(temporary_.c_str(), file_.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary_.c_str());
        return Unexpected{systemError(file_, error)};
    }
    return syncDirectory(file_.has_parent_path() ? file_.parent_path() : fs::path("."));
}

Expected<Done, StoreError> removeFile(const fs::path& file) {
    if (::unlink(file.c_str()) != 0) return Unexpected{systemError(file, errno)};
    return syncDirectory(file.has_parent_path() ? file.parent_path() : fs::path("."));
}

}  // namespace brantle
