#include <cstdio>
#include <optional>

#include "Commands.h"
#include "Core/RecordExport.h"
#include "Core/RecordQuery.h"
#include "Journal.h"
#include "Output.h"
#include "Platform/Store/DailyFiles.h"

namespace brantle::cli {

namespace fs = std::filesystem;

const Command kExportCommand{
    "export", "write a selection as sharing Markdown or JSON Lines",
    "usage: brantle-cli [--data-directory DIR] export [--from DAY] [--to DAY] [--app ID]\n"
    "                   [--query TEXT] [--jsonl] [--output FILE]\n"
    "\n"
    "Selects the records whose day lies between --from and --to (inclusive, YYYY-MM-DD; both\n"
    "open by default), of application ID when given, whose text or application name contains\n"
    "TEXT (ignoring case and accents; used exactly as given). Writes them as Markdown for\n"
    "sharing, or as JSON Lines with --jsonl, to standard output or atomically to FILE.\n"
    "A FILE inside the daily folder is refused (exit status 1).\n",
    runExport};

namespace {

// Whether `file` would land inside `folder` once every link is resolved.
bool isInside(const fs::path& file, const fs::path& folder) {
    std::error_code error;
    const fs::path target = fs::weakly_canonical(fs::absolute(file), error);
    const fs::path root = fs::weakly_canonical(fs::absolute(folder), error);
    auto rootPart = root.begin();
    auto targetPart = target.begin();
    for (; rootPart != root.end(); ++rootPart, ++targetPart) {
        if (targetPart == target.end() || *rootPart != *targetPart) return false;
    }
    return true;
}

}  // namespace

int runExport(const CommandContext& context, Arguments& arguments) {
    const auto from = arguments.option("--from");
    const auto to = arguments.option("--to");
    const std::string app = arguments.option("--app").value_or("");
    const std::string query = arguments.option("--query").value_or("");
    const bool asJSONL = arguments.flag("--jsonl");
    const auto output = arguments.option("--output");
    arguments.expectNothingElse();
    if (from) requireDayKey("--from", *from);
    if (to) requireDayKey("--to", *to);
    if (output && output->empty()) throw UsageError("--output needs a file name");

    if (output && isInside(*output, dailyDirectoryOf(context.dataDirectory))) {
        std::fprintf(stderr, "请把导出的副本保存到记录文件夹以外。\n");
        return kProblemFound;
    }
    if (output) {
        // Only a regular file (or nothing) is replaced: never a device, a pipe, a socket, a
        // folder or a link, which renaming over would destroy.
        auto kind = entryKind(*output);
        if (kind && *kind == EntryKind::other) {
            std::fprintf(stderr, "brantle-cli: %s：不是普通文件，不会被替换。\n", output->c_str());
            return kProblemFound;
        }
    }
    auto journal = readJournal(context.dataDirectory);
    if (!journal) {
        std::fprintf(stderr, "brantle-cli: %s\n", journal.error().message.c_str());
        return kProblemFound;
    }
    // Written record by record, a megabyte at a time: the export never holds more than that
    // beside the journal.
    const bool terminal = !output && outputIsTerminal();
    std::optional<AtomicFileReplacement> file;
    if (output) {
        auto begun = AtomicFileReplacement::begin(*output);
        if (!begun) {
            std::fprintf(stderr, "brantle-cli: %s\n", begun.error().message.c_str());
            return kProblemFound;
        }
        file.emplace(std::move(*begun));
    }
    std::string pending;
    std::string failure;
    const auto flush = [&] {
        if (file) {
            if (auto wrote = file->write(pending); !wrote && failure.empty()) failure = wrote.error().message;
        } else {
            // To a file or a pipe the text is exact; on a terminal nothing in it may act as a
            // control. Pieces end with whole records, so no character is cut in two.
            writeOutput(terminal ? withVisibleControls(pending, true) : pending);
        }
        pending.clear();
    };
    constexpr size_t kPieceBytes = 1 << 20;
    if (!asJSONL) RecordExport::appendSharingMarkdownTitle(pending);
    // The journal is in start order, as the export writes it.
    RecordQuery filter(app, query);
    for (const InputRecord& record : journal->records) {
        if (from && record.day < *from) continue;
        if (to && record.day > *to) continue;
        if (!filter.matches(record)) continue;
        if (asJSONL) {
            RecordExport::appendJSONLine(pending, record);
        } else {
            RecordExport::appendSharingMarkdown(pending, record);
        }
        if (pending.size() >= kPieceBytes) flush();
    }
    flush();
    const int status = reportUnreadableDays(*journal) ? kProblemFound : kSuccess;
    if (!file) return finishOutput(status);
    if (failure.empty()) {
        if (auto committed = file->commit(); !committed) failure = committed.error().message;
    }
    if (!failure.empty()) {
        std::fprintf(stderr, "brantle-cli: %s\n", failure.c_str());
        return kProblemFound;
    }
    return status;
}

}  // namespace brantle::cli
