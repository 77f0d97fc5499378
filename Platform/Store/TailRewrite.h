#pragma once

#include <filesystem>
#include <string_view>

#include "Core/Expected.h"
#include "Platform/Store/DailyFiles.h"
#include "Platform/Store/StoreError.h"

namespace brantle {

// Rewriting the end of a daily file where it lies, durably and all or nothing, so that a save
// which changes the last records of a long day writes what changed, not the whole day.
//
// The new end is first written to a journal beside the file (".YYYY-MM-DD.md.tail") and
// flushed; only then is it written over the file's old end, which is flushed in turn before the
// journal goes. A crash leaves either an incomplete journal and the file untouched, or a
// complete journal, which is played again before the file is next read or written. Readers
// that lock the file shared (readUTF8File does) never see it half rewritten.

// What to write: the file keeps its bytes before `offset` and ends with `tail`.
struct TailChange {
    size_t offset = 0;
    std::string_view tail;
};

enum class TailRewrite {
    done,
    // Nothing was changed: the file is not exactly `expected` any more, has a second name, or
    // cannot be rewritten where it lies on this file system. Replace it whole instead.
    notPossible,
};

// Rewrites `file` as `change` says when it is still `expected`. `written` receives the new
// version. An error means the file may be changed in part; its journal then stays, and
// finishTailRewrite completes the change.
Expected<TailRewrite, StoreError> rewriteTail(const std::filesystem::path& file, const FileVersion& expected,
                                              const TailChange& change, FileVersion* written = nullptr);

// The journal of a rewrite of `file`: where it lies, whether a name is one, and writing one
// (flushed, the folder too) for the file as it is now. Separate so that a test can stop where a
// crash would.
std::filesystem::path tailJournalOf(const std::filesystem::path& file);
bool isTailJournalName(std::string_view fileName);
Expected<Done, StoreError> writeTailJournal(const std::filesystem::path& file, const struct stat& current,
                                            const TailChange& change);

// Completes the rewrite a journal of `file` describes (true), or drops the journal when it is
// incomplete or its file has changed since: it was replaced, or its size lies outside the old
// and the new one (false, as when there is no journal). An error when the file could not be
// written; the journal then stays.
Expected<bool, StoreError> finishTailRewrite(const std::filesystem::path& file);
// The same for every daily file of the folder; returns how many rewrites were completed.
size_t finishTailRewrites(const std::filesystem::path& folder);

}  // namespace brantle
