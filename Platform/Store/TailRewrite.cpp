#include "Platform/Store/TailRewrite.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <optional>
#include <string>

#include "Platform/Store/PosixFiles.h"

namespace brantle {

namespace fs = std::filesystem;
using posix::FileDescriptor;
using posix::syncDirectory;
using posix::systemError;

namespace {

constexpr std::string_view kJournalMagic = "brantle-tail 1";
constexpr std::string_view kJournalSuffix = ".tail";

// What a journal says: which file, its size before, and the change.
struct JournalEntry {
    dev_t device = 0;
    ino_t inode = 0;
    off_t oldSize = 0;
    size_t offset = 0;
    std::string tail;
};

std::uint32_t checksumOf(std::string_view header, std::string_view tail) {
    uLong sum = ::crc32(0L, Z_NULL, 0);
    sum = ::crc32_z(sum, reinterpret_cast<const Bytef*>(header.data()), header.size());
    sum = ::crc32_z(sum, reinterpret_cast<const Bytef*>(tail.data()), tail.size());
    return static_cast<std::uint32_t>(sum);
}

// "brantle-tail 1 DEVICE INODE OLD-SIZE OFFSET TAIL-SIZE " before its checksum and line feed.
std::string headerOf(const struct stat& current, const TailChange& change) {
    std::string header(kJournalMagic);
    for (const unsigned long long field :
         {static_cast<unsigned long long>(current.st_dev), static_cast<unsigned long long>(current.st_ino),
          static_cast<unsigned long long>(current.st_size), static_cast<unsigned long long>(change.offset),
          static_cast<unsigned long long>(change.tail.size())}) {
        header += ' ';
        header += std::to_string(field);
    }
    header += ' ';
    return header;
}

// The journal's entry, or nothing when it is incomplete or not one.
std::optional<JournalEntry> parseJournal(std::string_view bytes) {
    const size_t lineEnd = bytes.find('\n');
    const std::string_view line = bytes.substr(0, lineEnd);
    if (lineEnd == std::string_view::npos || !line.starts_with(kJournalMagic)) return std::nullopt;
    // Six numbers, each after one space; the last is the checksum of all before it and the tail.
    std::array<unsigned long long, 6> fields{};
    size_t position = kJournalMagic.size();
    size_t checksumStart = 0;
    for (unsigned long long& field : fields) {
        if (position >= line.size() || line[position] != ' ') return std::nullopt;
        checksumStart = ++position;
        const auto [next, error] = std::from_chars(line.data() + position, line.data() + line.size(), field);
        if (error != std::errc()) return std::nullopt;
        position = static_cast<size_t>(next - line.data());
    }
    const std::string_view tail = bytes.substr(lineEnd + 1);
    if (position != line.size() || tail.size() != fields[4] || checksumOf(line.substr(0, checksumStart), tail) != fields[5]) {
        return std::nullopt;
    }
    return JournalEntry{static_cast<dev_t>(fields[0]), static_cast<ino_t>(fields[1]), static_cast<off_t>(fields[2]),
                        static_cast<size_t>(fields[3]), std::string(tail)};
}

// The whole of a regular file of this user's, not following links.
std::optional<std::string> readJournal(const fs::path& journal) {
    FileDescriptor fd(::open(journal.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    struct stat info {};
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        return std::nullopt;
    }
    std::string bytes(static_cast<size_t>(info.st_size), '\0');
    size_t used = 0;
    while (used < bytes.size()) {
        const ssize_t count = ::read(fd.get(), bytes.data() + used, bytes.size() - used);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        used += static_cast<size_t>(count);
    }
    bytes.resize(used);
    return bytes;
}

void lockExclusively(int fd) {
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

// Writes the change over the file's end and flushes it; the size becomes the new one last.
Expected<Done, StoreError> applyChange(int fd, const fs::path& file, const TailChange& change) {
    if (auto wrote = posix::writeAllAt(fd, change.tail, static_cast<off_t>(change.offset), file); !wrote) return wrote;
    if (::ftruncate(fd, static_cast<off_t>(change.offset + change.tail.size())) != 0) {
        return Unexpected{systemError(file, errno)};
    }
    if (::fdatasync(fd) != 0) return Unexpected{systemError(file, errno)};
    return Done{};
}

void removeJournal(const fs::path& journal) {
    ::unlink(journal.c_str());
    (void)syncDirectory(journal.parent_path());
}

}  // namespace

fs::path tailJournalOf(const fs::path& file) {
    return file.parent_path() / ("." + file.filename().string() + std::string(kJournalSuffix));
}

bool isTailJournalName(std::string_view fileName) {
    return fileName.size() == 1 + 13 + kJournalSuffix.size() && fileName[0] == '.' &&
           isDailyFileName(fileName.substr(1, 13)) && fileName.substr(14) == kJournalSuffix;
}

Expected<Done, StoreError> writeTailJournal(const fs::path& file, const struct stat& current, const TailChange& change) {
    const fs::path journal = tailJournalOf(file);
    FileDescriptor fd(::open(journal.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0) return Unexpected{systemError(file, errno)};
    const std::string header = headerOf(current, change);
    const std::string line = header + std::to_string(checksumOf(header, change.tail)) + "\n";
    auto wrote = posix::writeAll(fd.get(), line, file);
    if (wrote) wrote = posix::writeAll(fd.get(), change.tail, file);
    if (wrote && ::fsync(fd.get()) != 0) wrote = Unexpected{systemError(file, errno)};
    if (wrote && fd.close() != 0) wrote = Unexpected{systemError(file, errno)};
    if (wrote) wrote = syncDirectory(journal.parent_path());
    if (!wrote) ::unlink(journal.c_str());
    return wrote;
}

Expected<TailRewrite, StoreError> rewriteTail(const fs::path& file, const FileVersion& expected,
                                              const TailChange& change, FileVersion* written) {
    FileDescriptor fd(::open(file.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) return TailRewrite::notPossible;
    lockExclusively(fd.get());
    struct stat info {};
    // Another name of the file would see the change, which a replaced file never shows it.
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1 ||
        posix::versionOf(info) != expected || change.offset > static_cast<size_t>(info.st_size)) {
        return TailRewrite::notPossible;
    }
    // The room a longer end needs is taken first, so the disk cannot fill up halfway through.
    const auto newSize = static_cast<off_t>(change.offset + change.tail.size());
    if (newSize > info.st_size && ::fallocate(fd.get(), FALLOC_FL_KEEP_SIZE, info.st_size, newSize - info.st_size) != 0) {
        return TailRewrite::notPossible;
    }
    if (!writeTailJournal(file, info, change)) return TailRewrite::notPossible;
    if (auto applied = applyChange(fd.get(), file, change); !applied) return Unexpected{applied.error()};
    if (written != nullptr) {
        if (::fstat(fd.get(), &info) != 0) return Unexpected{systemError(file, errno)};
        *written = posix::versionOf(info);
    }
    removeJournal(tailJournalOf(file));
    return TailRewrite::done;
}

Expected<bool, StoreError> finishTailRewrite(const fs::path& file) {
    const fs::path journal = tailJournalOf(file);
    struct stat info {};
    if (::lstat(journal.c_str(), &info) != 0) return false;
    // Read under the file's lock, so that a rewrite under way in another process is not taken
    // for an interrupted one.
    FileDescriptor fd(::open(file.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (fd.get() >= 0) lockExclusively(fd.get());
    const std::optional<std::string> bytes = readJournal(journal);
    if (!bytes) return false;  // gone meanwhile, or not one of ours: left alone
    const std::optional<JournalEntry> entry = parseJournal(*bytes);
    const auto newSize = entry ? static_cast<off_t>(entry->offset + entry->tail.size()) : 0;
    // A journal cut short was still being written: the file was not touched yet.
    const bool stillThatFile =
        entry && fd.get() >= 0 && ::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode) &&
        info.st_dev == entry->device && info.st_ino == entry->inode &&
        info.st_size >= std::min(entry->oldSize, newSize) && info.st_size <= std::max(entry->oldSize, newSize) &&
        entry->offset <= static_cast<size_t>(entry->oldSize);
    if (stillThatFile) {
        if (auto applied = applyChange(fd.get(), file, TailChange{entry->offset, entry->tail}); !applied) {
            return Unexpected{applied.error()};
        }
    }
    removeJournal(journal);
    return stillThatFile;
}

size_t finishTailRewrites(const fs::path& folder) {
    auto names = listDirectory(folder);
    if (!names) return 0;
    size_t finished = 0;
    for (const fs::path& name : *names) {
        const std::string text = name.string();
        if (!isTailJournalName(text)) continue;
        const fs::path file = folder / text.substr(1, 13);
        if (const auto done = finishTailRewrite(file); done && *done) ++finished;
    }
    return finished;
}

}  // namespace brantle
