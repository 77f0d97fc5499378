#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string_view>

#include "Core/Expected.h"
#include "Platform/Store/DailyFiles.h"
#include "Platform/Store/StoreError.h"

// The system calls the store's files are written with, shared by its ways of writing them.
namespace brantle::posix {

// Closes a descriptor when it goes out of scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Closes now, reporting the error a deferred write may only surface here.
    int close();

private:
    int fd_;
};

// A failure of the file system, with the file's name and the system's own description.
StoreError systemError(const std::filesystem::path& path, int error);
// Writes all of `bytes` at the descriptor's position.
Expected<Done, StoreError> writeAll(int fd, std::string_view bytes, const std::filesystem::path& path);
// Writes all of `bytes` at `offset`, leaving the descriptor's position.
Expected<Done, StoreError> writeAllAt(int fd, std::string_view bytes, off_t offset, const std::filesystem::path& path);
// Flushes the folder's entries, so that files made, renamed or removed in it stay so.
Expected<Done, StoreError> syncDirectory(const std::filesystem::path& folder);
FileVersion versionOf(const struct stat& info);

}  // namespace brantle::posix
