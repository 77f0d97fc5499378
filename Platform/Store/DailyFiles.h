#pragma once

#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Expected.h"
#include "Platform/Store/StoreError.h"

namespace brantle {

// "YYYY-MM-DD.md": digits where the day key has digits, the extension exactly "md".
// The calendar date is not checked.
bool isDailyFileName(std::string_view fileName);
// "YYYY-MM-DD" with ASCII digits.
bool isDayKeyShaped(std::string_view day);
// ".YYYY-MM-DD.md.XXXXXX": the temporary file of a save that did not finish.
bool isInterruptedSaveName(std::string_view fileName);

// What a folder entry is, looked at without following a link.
enum class EntryKind { missing, regularFile, other };
Expected<EntryKind, StoreError> entryKind(const std::filesystem::path& file);
// Removes the user's own regular files of interrupted saves from the folder; returns how many.
size_t removeInterruptedSaves(const std::filesystem::path& folder);

// Creates the folder and missing parents, then sets the folder's permissions (not through a
// link: a linked folder keeps its target's).
Expected<Done, StoreError> makeDirectory(const std::filesystem::path& folder, std::filesystem::perms permissions);
// The entries of a folder (names only), in no particular order.
Expected<std::vector<std::filesystem::path>, StoreError> listDirectory(const std::filesystem::path& folder);

// What tells one version of a file from another without reading it: which file it is, its size
// and when it was last written.
struct FileVersion {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    time_t modifiedSeconds = 0;
    long modifiedNanoseconds = 0;
    friend bool operator==(const FileVersion&, const FileVersion&) = default;
};
// The version of a regular file, looked at without following a link; nothing for anything else.
std::optional<FileVersion> regularFileVersion(const std::filesystem::path& file);

// The file's bytes; fails when it is not a regular file (a link, a folder, a pipe or a device
// is never opened as one), cannot be read, or is not well-formed UTF-8 (naming the line).
Expected<std::string, StoreError> readUTF8File(const std::filesystem::path& file);
// The same into `bytes`, whose memory is reused: reading many files in turn needs no fresh
// memory for each. `version`, when given, is the file's version as it was opened: while the
// file keeps it, it holds what was read.
Expected<Done, StoreError> readUTF8File(const std::filesystem::path& file, std::string& bytes,
                                        FileVersion* version = nullptr);

// Replaces the file durably and atomically with permissions 0600: a temporary file in the same
// folder is written, flushed to disk and renamed over the target, then the folder is flushed.
// A crash at any moment leaves either the old or the new file, never a partial one. `written`,
// when given, receives the version of the new file.
Expected<Done, StoreError> replaceFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                                                 FileVersion* written = nullptr);
Expected<Done, StoreError> removeFile(const std::filesystem::path& file);

// replaceFileAtomically for a text written piece by piece: the pieces go to the temporary file
// as they come, and commit() flushes it and renames it over the target. Until then the target
// is untouched; a writer dropped without committing removes its temporary file.
class AtomicFileReplacement {
public:
    static Expected<AtomicFileReplacement, StoreError> begin(const std::filesystem::path& file);
    AtomicFileReplacement(AtomicFileReplacement&& other) noexcept;
    AtomicFileReplacement& operator=(AtomicFileReplacement&&) = delete;
    ~AtomicFileReplacement();

    Expected<Done, StoreError> write(std::string_view bytes);
    Expected<Done, StoreError> commit();

private:
    AtomicFileReplacement(std::filesystem::path file, std::string temporary, int fd);
    void abandon();

    std::filesystem::path file_;
    std::string temporary_;
    int fd_ = -1;
};

}  // namespace brantle
