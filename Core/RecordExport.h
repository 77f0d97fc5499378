#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Expected.h"
#include "InputRecord.h"
#include "Instant.h"

namespace brantle {

// Why a daily file could not be read: "第 N 行：" and what was wrong on line N, shown to the
// user as it is.
struct MarkdownError {
    std::string message;

    friend bool operator==(const MarkdownError&, const MarkdownError&) = default;
};

// Rendering records as text and reading daily files back. Pure functions of their input.
namespace RecordExport {

// The complete daily file for these records: readable Markdown with a machine-readable copy
// of every record in HTML comments. An absent title means "输入记录".
std::string markdown(const std::vector<InputRecord>& records,
                     const std::optional<std::string>& title = std::nullopt);

// The daily file written piece by piece, for a caller that keeps each record's part of an earlier
// text and renders only the records that changed: the title, then the records in start order
// (or the empty-day line when there are none). Joined, the pieces are `markdown`'s text.
class DailyMarkdownWriter {
public:
    DailyMarkdownWriter();
    ~DailyMarkdownWriter();
    DailyMarkdownWriter(const DailyMarkdownWriter&) = delete;
    DailyMarkdownWriter& operator=(const DailyMarkdownWriter&) = delete;

    static void appendTitle(std::string& out, const std::optional<std::string>& title);
    static void appendEmptyDay(std::string& out);
    // One record's part; it depends on the record alone.
    void appendRecord(std::string& out, const InputRecord& record);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Every record of a daily file, sorted by start time; or the one error that stopped reading.
// Nothing is returned from a file that fails anywhere.
Expected<std::vector<InputRecord>, MarkdownError> records(std::string_view markdown);
// The same reading with every text found by walking its lines to the closing fence, never by
// the length its metadata states: the plain path the one above must always agree with.
Expected<std::vector<InputRecord>, MarkdownError> recordsWalkingEveryLine(std::string_view markdown);

// A compact Markdown text for sharing: headings and fenced run texts, no metadata.
std::string sharingMarkdown(const std::vector<InputRecord>& records);

// One JSON object per line ({"record":…,"schemaVersion":1}), keys sorted, times in ISO 8601.
std::string jsonl(const std::vector<InputRecord>& records);

// The pieces of the two texts above, for writing them record by record: the title of the
// Markdown text, one record's part of it, and one record's line of JSON Lines (line feed
// included). Records go in start order, as byStartTime orders them.
void appendSharingMarkdownTitle(std::string& out);
void appendSharingMarkdown(std::string& out, const InputRecord& record);
void appendJSONLine(std::string& out, const InputRecord& record);

// A value escaped for a readable Markdown line: line breaks become spaces and Markdown's
// punctuation gets a backslash, so the line never breaks and never turns into markup.
std::string inlineText(std::string_view text);

// The text verbatim in a fenced block marked "text" whose fence is longer than any run of
// backticks inside, followed by an empty line.
std::string codeBlock(std::string_view text);

// The shortest decimal text that reads back as the same double, with ".0" on whole numbers.
std::string referenceSecondsText(Instant instant);

}  // namespace RecordExport

}  // namespace brantle
