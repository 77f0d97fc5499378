#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

#include "DailyMarkdownFormat.h"
#include "FixedBytes.h"
#include "MetadataJSON.h"
#include "RecordExport.h"

namespace brantle::RecordExport {

namespace {

using namespace DailyMarkdownFormat;

namespace Message {
constexpr std::string_view unknownFormat = "无法识别每日记录的 Markdown 文件格式。";
constexpr std::string_view noContent = "缺少记录内容或空记录标记。";
constexpr std::string_view contentAfterEmptyDay = "空记录后存在无法识别的内容。";
constexpr std::string_view unexpectedEnd = "记录意外结束。";
constexpr std::string_view badMarker = "找不到完整的记录标记。请保留原文件，恢复后再继续记录。";
constexpr std::string_view badMetadata = "记录元数据无法解析。";
constexpr std::string_view badVersionOrTime = "记录版本或时间无效。";
constexpr std::string_view noHeading = "缺少记录标题。";
constexpr std::string_view noDetails = "缺少应用、时区或日期信息。";
constexpr std::string_view labelMismatch = "文本来源标记不一致。";
constexpr std::string_view noFence = "缺少文本代码围栏。";
constexpr std::string_view badFence = "文本代码围栏无效。";
constexpr std::string_view unclosedFence = "文本代码围栏未闭合。";
constexpr std::string_view lengthMismatch = "正文长度与记录不符，文件可能被修改或截断。";
constexpr std::string_view noEndMarker = "记录结束标记缺失。";
}  // namespace Message

// Thrown inside the reader only, and turned into the one MarkdownError of the read.
struct Failure {
    size_t lineNumber;
    std::string_view message;
};

// The file's lines, split at line feeds only (a carriage return stays in its line), walked
// from first to last. A text with k line feeds has k + 1 lines. Line numbers are only needed
// for a failure, so they are counted then.
class Lines {
public:
    explicit Lines(std::string_view text) : text_(text) { findEnd(); }

    bool hasLine() const { return !done_; }
    // The 1-based number of the current line (one past the last when none is left).
    size_t number() const {
        const auto feeds = static_cast<size_t>(std::count(text_.begin(), text_.begin() + static_cast<std::ptrdiff_t>(start_), '\n'));
        return feeds + (done_ ? 2 : 1);
    }
    std::string_view line() const { return {text_.data() + start_, end_ - start_}; }
    // Where the current line starts in the text.
    size_t offset() const { return start_; }

    void advance() {
        if (end_ == text_.size()) {
            done_ = true;
            start_ = end_;
        } else {
            start_ = end_ + 1;
            findEnd();
        }
    }

    // Moves to the line that starts at `lineStart`, which must follow a line feed of the text.
    void moveTo(size_t lineStart) {
        start_ = lineStart;
        findEnd();
    }

    void skipEmpty() {
        while (hasLine() && line().empty()) advance();
    }

    // Fails at the current line; past the end that is the line after the last one.
    [[noreturn]] void fail(std::string_view message) const { throw Failure{number(), message}; }

private:
    void findEnd() {
#if defined(__SSE2__)
        // Most lines of a day are short: the first 64 bytes are looked at in place, before the
        // library's search is called (only the record's metadata line is longer as a rule).
        if (text_.size() - start_ >= 64) {
            const char* at = text_.data() + start_;
            const __m128i feed = _mm_set1_epi8('\n');
            std::uint64_t bits = 0;
            for (size_t part = 0; part < 64; part += 16) {
                const auto found = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + part)), feed);
                bits |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(found))) << part;
            }
            if (bits != 0) {
                end_ = start_ + static_cast<size_t>(std::countr_zero(bits));
                return;
            }
        }
#endif
        const size_t found = text_.find('\n', start_);
        end_ = found == std::string_view::npos ? text_.size() : found;
    }

    std::string_view text_;
    size_t start_ = 0;
    size_t end_ = 0;
    bool done_ = false;
};

// Whether a line of `text` starting in [from, to) is exactly `fence`. Only a backtick can
// start one, and most texts hold few.
bool holdsFenceLine(std::string_view text, size_t from, size_t to, std::string_view fence) {
    for (size_t at = from; at < to;) {
        const void* found = std::memchr(text.data() + at, '`', to - at);
        if (!found) return false;
        at = static_cast<size_t>(static_cast<const char*>(found) - text.data());
        const size_t lineEnd = at + fence.size();
        if ((at == from || text[at - 1] == '\n') && text.substr(at, fence.size()) == fence &&
            (lineEnd == text.size() || text[lineEnd] == '\n')) {
            return true;
        }
        ++at;
    }
    return false;
}

// The body of a run whose length is given: when the closing fence stands right after that
// many bytes and no line before it closes the block, the body is found without walking its
// lines, and the lines are moved to the closing fence. Anything else is left to the walk,
// which also names the fault.
std::optional<std::string_view> bodyOfStatedLength(Lines& lines, std::string_view text, std::string_view fence,
                                                   std::int64_t stated) {
    const size_t bodyStart = lines.offset();
    if (!lines.hasLine() || stated <= 0 || static_cast<std::uint64_t>(stated) >= text.size() - bodyStart) {
        return std::nullopt;
    }
    const size_t bodyEnd = bodyStart + static_cast<size_t>(stated);
    const size_t closing = bodyEnd + 1;
    const size_t closingEnd = closing + fence.size();
    if (text[bodyEnd] != '\n' || text.substr(closing, fence.size()) != fence ||
        (closingEnd != text.size() && text[closingEnd] != '\n')) {
        return std::nullopt;
    }
    if (holdsFenceLine(text, bodyStart, bodyEnd, fence)) return std::nullopt;
    lines.moveTo(closing);
    return text.substr(bodyStart, bodyEnd - bodyStart);
}

// The current line holds a marker and metadata JSON; returns the JSON and advances.
template <const std::string_view& marker>
std::string_view takeMetadataLine(Lines& lines) {
    if (!lines.hasLine()) lines.fail(Message::unexpectedEnd);
    const std::string_view line = lines.line();
    if (!FixedBytes::startsWith<marker>(line) || !FixedBytes::endsWith<kMarkerEnd>(line)) {
        lines.fail(Message::badMarker);
    }
    const std::string_view rest = line.substr(marker.size());
    return rest.size() < kMarkerEnd.size() ? std::string_view()
                                           : rest.substr(0, rest.size() - kMarkerEnd.size());
}

// Digits with one point inside, as the writer puts every time: when all the digits together
// make an integer of at most 2^53, it and the power of ten are exact doubles, and one division
// rounds correctly, to the double from_chars gives. Anything else is left to from_chars.
std::optional<double> simpleDecimal(std::string_view text) {
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8,
                                              1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16};
    if (text.size() > 17) return std::nullopt;
    std::uint64_t digits = 0;
    size_t point = std::string_view::npos;
    for (size_t at = 0; at < text.size(); ++at) {
        const auto digit = static_cast<unsigned>(text[at] - '0');
        if (digit <= 9) {
            digits = digits * 10 + digit;
        } else if (text[at] == '.' && point == std::string_view::npos) {
            point = at;
        } else {
            return std::nullopt;
        }
    }
    if (point == 0 || point == std::string_view::npos || point + 1 == text.size() ||
        digits > (std::uint64_t{1} << 53)) {
        return std::nullopt;
    }
    return static_cast<double>(digits) / kPowersOfTen[text.size() - point - 1];
}

// A reference-seconds text: a finite decimal or exponent number, nothing around it.
std::optional<double> referenceSeconds(std::string_view text) {
    if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
    if (const auto simple = simpleDecimal(text)) return simple;
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() ||
        !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Takes the line that must be present and begin with `prefix`, or fails with `message`.
template <const std::string_view& prefix>
void takePrefixedLine(Lines& lines, std::string_view message) {
    if (!lines.hasLine()) lines.fail(Message::unexpectedEnd);
    if (!FixedBytes::startsWith<prefix>(lines.line())) lines.fail(message);
    lines.advance();
}

// Whether `line` is the label of a run of `origin`, compared in place.
bool isRunLabel(std::string_view line, TextOrigin origin) {
    switch (origin) {
        case TextOrigin::input: return FixedBytes::equals<kInputLabel>(line);
        case TextOrigin::paste: return FixedBytes::equals<kPasteLabel>(line);
        case TextOrigin::unconfirmed: return FixedBytes::equals<kUnconfirmedLabel>(line);
    }
    return false;
}

// How a run's body is found: first by the length its metadata states, or only by walking its
// lines to the closing fence (the plain reading, kept to compare the first with).
enum class Bodies { byStatedLength, byWalking };

// Reads a run into `run`, which is made in its place in the record's list.
void readRun(Lines& lines, std::string_view text, Bodies bodies, TextRun& run) {
    const std::string_view json = takeMetadataLine<kRunMarker>(lines);
    const auto metadata = MetadataJSON::parseRunMetadata(json);
    if (!metadata) lines.fail(Message::badMetadata);
    lines.advance();

    if (!lines.hasLine()) lines.fail(Message::unexpectedEnd);
    if (!isRunLabel(lines.line(), metadata->origin)) lines.fail(Message::labelMismatch);
    lines.advance();

    lines.skipEmpty();
    if (!lines.hasLine()) lines.fail(Message::unexpectedEnd);
    const std::string_view opening = lines.line();
    if (!FixedBytes::endsWith<kFenceInfo>(opening)) lines.fail(Message::noFence);
    const std::string_view fence = opening.substr(0, opening.size() - kFenceInfo.size());
    if (fence.size() < 3 || fence.find_first_not_of('`') != std::string_view::npos) {
        lines.fail(Message::badFence);
    }
    lines.advance();

    if (const auto body = bodies == Bodies::byStatedLength
                              ? bodyOfStatedLength(lines, text, fence, metadata->utf8Count)
                              : std::nullopt) {
        lines.advance();
        lines.skipEmpty();
        run.text = *body;
        run.origin = metadata->origin;
        return;
    }
    const size_t bodyStart = lines.offset();
    size_t bodyLines = 0;
    while (lines.hasLine() && lines.line() != fence) {
        lines.advance();
        ++bodyLines;
    }
    if (!lines.hasLine()) lines.fail(Message::unclosedFence);
    // The lines between the fences joined with line feeds: the bytes up to the line feed
    // that ends the last of them.
    const std::string_view body =
        bodyLines == 0 ? std::string_view() : text.substr(bodyStart, lines.offset() - 1 - bodyStart);
    if (metadata->utf8Count < 0 || static_cast<std::uint64_t>(metadata->utf8Count) != body.size()) {
        lines.fail(Message::lengthMismatch);
    }
    lines.advance();
    lines.skipEmpty();
    run.text = body;
    run.origin = metadata->origin;
}

// Reads a record into `record`, which is made in its place in the file's list (a record moved
// there afterwards would be a second write of every member). `metadata` is only room the
// records of a file read their metadata into in turn.
void readRecord(Lines& lines, std::string_view text, Bodies bodies, MetadataJSON::RecordMetadata& metadata,
                InputRecord& record) {
    const std::string_view json = takeMetadataLine<kRecordMarker>(lines);
    if (!MetadataJSON::parseRecordMetadata(json, metadata)) lines.fail(Message::badMetadata);
    const auto startedAt = referenceSeconds(metadata.startedAtReferenceSeconds);
    const auto updatedAt = referenceSeconds(metadata.updatedAtReferenceSeconds);
    if (metadata.schemaVersion != 1 || metadata.runCount < 0 || !startedAt || !updatedAt) {
        lines.fail(Message::badVersionOrTime);
    }
    lines.advance();

    takePrefixedLine<kHeadingPrefix>(lines, Message::noHeading);
    lines.skipEmpty();
    takePrefixedLine<kAppPrefix>(lines, Message::noDetails);
    takePrefixedLine<kTimeZonePrefix>(lines, Message::noDetails);
    takePrefixedLine<kDayPrefix>(lines, Message::noDetails);
    lines.skipEmpty();

    record.id = metadata.id;
    record.startedAt = *startedAt;
    record.updatedAt = *updatedAt;
    record.day = std::move(metadata.day);
    record.timeZoneID = std::move(metadata.timeZoneID);
    record.app = std::move(metadata.app);
    record.isFinal = metadata.isFinal;
    // The count comes from the file: room for as many runs as it says is made only up to a
    // bound a damaged count cannot make huge; records are kept long, so with none to spare.
    record.runs.reserve(static_cast<size_t>(std::min<std::int64_t>(metadata.runCount, 16)));
    for (std::int64_t i = 0; i < metadata.runCount; ++i) readRun(lines, text, bodies, record.runs.emplace_back());

    if (!lines.hasLine()) lines.fail(Message::unexpectedEnd);
    if (!FixedBytes::equals<kEndMarkerLine>(lines.line())) lines.fail(Message::noEndMarker);
    lines.advance();
    lines.skipEmpty();
}

std::vector<InputRecord> readFile(std::string_view text, Bodies bodies) {
    Lines lines(text);
    if (!lines.line().starts_with(kTitlePrefix)) lines.fail(Message::unknownFormat);
    lines.advance();
    lines.skipEmpty();
    if (!lines.hasLine()) lines.fail(Message::noContent);

    std::vector<InputRecord> records;
    if (lines.line() == kEmptyDayLine) {
        lines.advance();
        lines.skipEmpty();
        if (lines.hasLine()) lines.fail(Message::contentAfterEmptyDay);
        return records;
    }
    // Room for the records of a day whose texts are a few hundred bytes long, as most are: a
    // day of shorter ones grows the list once or twice more. Growing it from nothing moved
    // every record several times; room for twice as many made loading a year slower.
    records.reserve(text.size() / 1024 + 1);
    MetadataJSON::RecordMetadata metadata;
    while (lines.hasLine()) readRecord(lines, text, bodies, metadata, records.emplace_back());
    const auto byStart = [](const InputRecord& a, const InputRecord& b) {
        return a.startedAt < b.startedAt;
    };
    // Files are written in order; sorting is for files put together by hand.
    if (!std::is_sorted(records.begin(), records.end(), byStart)) {
        std::stable_sort(records.begin(), records.end(), byStart);
    }
    return records;
}

Expected<std::vector<InputRecord>, MarkdownError> read(std::string_view markdown, Bodies bodies) {
    try {
        return readFile(markdown, bodies);
    } catch (const Failure& failure) {
        return Unexpected{MarkdownError{"第 " + std::to_string(failure.lineNumber) + " 行：" +
                                        std::string(failure.message)}};
    }
}

}  // namespace

Expected<std::vector<InputRecord>, MarkdownError> records(std::string_view markdown) {
    return read(markdown, Bodies::byStatedLength);
}

Expected<std::vector<InputRecord>, MarkdownError> recordsWalkingEveryLine(std::string_view markdown) {
    return read(markdown, Bodies::byWalking);
}

}  // namespace brantle::RecordExport
