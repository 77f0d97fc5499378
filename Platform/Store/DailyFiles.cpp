#include "Platform/Store/DailyFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unicode/ustring.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace brantle {

namespace fs = std::filesystem;

namespace {

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// File-system failures are passed on with the system's own description.
StoreError systemError(const fs::path& /*path*/, int error) {
    return StoreError{std::generic_category().message(error)};
}

StoreError systemError(const fs::path& /*path*/, const std::error_code& error) {
    return StoreError{error.message()};
}

bool isWellFormedUTF8(std::string_view bytes) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    // Preflighting converts nothing; it only validates and counts.
    u_strFromUTF8(nullptr, 0, &length, bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    return status != U_INVALID_CHAR_FOUND && status != U_ILLEGAL_CHAR_FOUND &&
           (U_SUCCESS(status) || status == U_BUFFER_OVERFLOW_ERROR);
}

// Closes a descriptor when it goes out of scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Closes now, reporting the error a deferred write may only surface here.
    int close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

Expected<Done, StoreError> writeAll(int fd, std::string_view bytes, const fs::path& path) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return Unexpected{systemError(path, errno)};
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return Done{};
}

Expected<Done, StoreError> syncDirectory(const fs::path& folder) {
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) return Unexpected{systemError(folder, errno)};
    if (::fsync(fd.get()) != 0) return Unexpected{systemError(folder, errno)};
    return Done{};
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

Expected<Done, StoreError> makeDirectory(const fs::path& folder, fs::perms permissions) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return Unexpected{systemError(folder, error)};
    fs::permissions(folder, permissions, fs::perm_options::replace, error);
    if (error) return Unexpected{systemError(folder, error)};
    return Done{};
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

Expected<std::string, StoreError> readUTF8File(const fs::path& file) {
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return Unexpected{systemError(file, errno)};
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return Unexpected{systemError(file, errno)};
    if (!S_ISREG(info.st_mode)) return Unexpected{systemError(file, EISDIR)};
    std::string bytes;
    bytes.reserve(static_cast<size_t>(info.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) continue;
            return Unexpected{systemError(file, errno)};
        }
        if (count == 0) break;
        bytes.append(buffer, static_cast<size_t>(count));
    }
    if (!isWellFormedUTF8(bytes)) return Unexpected{systemError(file, EILSEQ)};
    return bytes;
}

Expected<Done, StoreError> replaceFileAtomically(const fs::path& file, std::string_view bytes) {
    const fs::path folder = file.parent_path();
    std::string temporary = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
    FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.get() < 0) return Unexpected{systemError(file, errno)};

    auto fail = [&](int error) -> Expected<Done, StoreError> {
        ::unlink(temporary.c_str());
        return Unexpected{systemError(file, error)};
    };
    if (auto written = writeAll(fd.get(), bytes, file); !written) {
        ::unlink(temporary.c_str());
        return written;
    }
    if (::fchmod(fd.get(), 0600) != 0) return fail(errno);
    if (::fsync(fd.get()) != 0) return fail(errno);
    if (fd.close() != 0) return fail(errno);
    if (::rename(temporary.c_str(), file.c_str()) != 0) return fail(errno);
    return syncDirectory(folder);
}

Expected<Done, StoreError> removeFile(const fs::path& file) {
    if (::unlink(file.c_str()) != 0) return Unexpected{systemError(file, errno)};
    return syncDirectory(file.parent_path());
}

}  // namespace brantle
