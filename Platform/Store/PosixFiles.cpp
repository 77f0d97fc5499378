#include "Platform/Store/PosixFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace brantle::posix {

namespace fs = std::filesystem;

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
}

int FileDescriptor::close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
}

StoreError systemError(const fs::path& path, int error) {
    return StoreError{path.filename().string() + "：" + std::generic_category().message(error)};
}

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

Expected<Done, StoreError> writeAllAt(int fd, std::string_view bytes, off_t offset, const fs::path& path) {
    while (!bytes.empty()) {
        const ssize_t written = ::pwrite(fd, bytes.data(), bytes.size(), offset);
        if (written < 0) {
            if (errno == EINTR) continue;
            return Unexpected{systemError(path, errno)};
        }
        bytes.remove_prefix(static_cast<size_t>(written));
        offset += written;
    }
    return Done{};
}

Expected<Done, StoreError> syncDirectory(const fs::path& folder) {
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) return Unexpected{systemError(folder, errno)};
    if (::fsync(fd.get()) != 0) return Unexpected{systemError(folder, errno)};
    return Done{};
}

FileVersion versionOf(const struct stat& info) {
    return FileVersion{info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
}

}  // namespace brantle::posix
