#include "MetadataJSON.h"

#include <nlohmann/json.hpp>
#include <unicode/unistr.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "FixedBytes.h"
#include "MarkdownText.h"

namespace brantle::MetadataJSON {

namespace {

// --- Writing ---

bool needsEscaping(std::string_view text) {
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F || c == '"' || c == '\\' || c == '<' || c == '>' ||
            c == '&') {
            return true;
        }
    }
    return false;
}

void appendString(std::string& out, std::string_view text) {
    if (!needsEscaping(text)) {
        out += '"';
        out += text;
        out += '"';
        return;
    }
    // The library does JSON's escaping and UTF-8 checking; ill-formed bytes become U+FFFD so
    // that writing never fails.
    const std::string encoded = nlohmann::json(std::string(text))
                                    .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    for (char c : encoded) {
        switch (c) {
            case '<': out += "\\u003C"; break;
            case '>': out += "\\u003E"; break;
            case '&': out += "\\u0026"; break;
            default: out += c;
        }
    }
}

void appendInteger(std::string& out, std::int64_t value) {
    std::array<char, 24> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    out.append(buffer.data(), result.ptr);
}

// --- Reading ---

// How reading one member's value went: a value of the wrong type or range leaves the object
// well-formed (a later member with the same key may still supply a good one, as the last of
// duplicate keys counts), while malformed JSON ends the parse.
enum class Read { ok, wrongValue, malformed };

class Parser {
public:
    // A byte order mark before the JSON is allowed, as JSON libraries allow it.
    explicit Parser(std::string_view text) : at_(text.data()), end_(text.data() + text.size()) {
        literal("\xEF\xBB\xBF");
    }

    // Calls `member(key)` for each key of one object; `member` reads or skips the value and
    // returns false when the JSON is malformed.
    template <typename Member>
    bool object(Member&& member) {
        skipWhitespace();
        if (!consume('{')) return false;
        skipWhitespace();
        if (consume('}')) return true;
        std::string scratch;
        while (true) {
            std::string_view key;
            if (!memberKey(key, scratch)) return false;
            if (!member(key)) return false;
            skipWhitespace();
            if (consume('}')) return true;
            if (!consume(',')) return false;
        }
    }

    bool atEndAfterWhitespace() {
        skipWhitespace();
        return at_ == end_;
    }

    bool startsObject() { return peek('{'); }

    // Takes `text` when the JSON goes on with exactly it. The length is known where this is
    // called, so the comparison is made in place rather than by a library call.
    template <size_t Size>
    bool expect(const char (&text)[Size]) {
        constexpr size_t length = Size - 1;
        if (static_cast<size_t>(end_ - at_) < length || !FixedBytes::same<length>(at_, text)) return false;
        at_ += length;
        return true;
    }

    Read readString(std::string& out) {
        if (!peek('"')) return skipWrongValue();
        return string(out) ? Read::ok : Read::malformed;
    }

    // A string without escapes or non-ASCII characters, seen where it stands. False, having
    // taken nothing, for any other value: `readString` reads those.
    bool plainString(std::string_view& out) {
        if (!peek('"')) return false;
        const char* start = at_;
        ++at_;
        skipPlainASCII();
        if (at_ == end_ || *at_ != '"') {
            at_ = start;
            return false;
        }
        out = std::string_view(start + 1, static_cast<size_t>(at_ - start - 1));
        ++at_;
        return true;
    }

    Read readInteger(std::int64_t& value) {
        if (plainInteger(value)) return Read::ok;
        if (!(peek('-') || (at_ < end_ && *at_ >= '0' && *at_ <= '9'))) return skipWrongValue();
        const char* start = at_;
        bool isWhole = true;
        double number = 0;
        if (!numberToken(isWhole, number)) return Read::malformed;
        if (isWhole) {
            // Exact integers beyond a double's precision come from the text itself.
            const auto result = std::from_chars(start, at_, value);
            return result.ec == std::errc() ? Read::ok : Read::wrongValue;
        }
        // JSON does not tell integers from other numbers: 2.0 and 2e0 are the integer 2.
        if (std::trunc(number) != number || std::fabs(number) >= 9223372036854775808.0) {
            return Read::wrongValue;
        }
        value = static_cast<std::int64_t>(number);
        return Read::ok;
    }

    Read readBoolean(bool& value) {
        if (!(peek('t') || peek('f'))) return skipWrongValue();
        if (literal("true")) {
            value = true;
        } else if (literal("false")) {
            value = false;
        } else {
            return Read::malformed;
        }
        return Read::ok;
    }

    Read skipWrongValue() { return skipValue() ? Read::wrongValue : Read::malformed; }

    // Skips one JSON value of any kind, nested to any depth without recursion.
    bool skipValue() {
        std::string closers;  // what each open container still needs
        std::string scratch;
        std::string_view key;
        while (true) {
            skipWhitespace();
            if (at_ == end_) return false;
            bool isWhole = true;
            double number = 0;
            switch (*at_) {
                case '{':
                    ++at_;
                    skipWhitespace();
                    if (consume('}')) break;
                    closers += '}';
                    if (!memberKey(key, scratch)) return false;
                    continue;
                case '[':
                    ++at_;
                    skipWhitespace();
                    if (consume(']')) break;
                    closers += ']';
                    continue;
                case '"':
                    if (!string(scratch)) return false;
                    break;
                case 't':
                    if (!literal("true")) return false;
                    break;
                case 'f':
                    if (!literal("false")) return false;
                    break;
                case 'n':
                    if (!literal("null")) return false;
                    break;
                default:
                    if (!numberToken(isWhole, number)) return false;
            }
            // A value is complete: close containers or move on to their next element.
            while (true) {
                if (closers.empty()) return true;
                skipWhitespace();
                if (consume(closers.back())) {
                    closers.pop_back();
                    continue;
                }
                if (!consume(',')) return false;
                if (closers.back() == '}' && !memberKey(key, scratch)) return false;
                break;
            }
        }
    }

private:
    // Bytes that stand for themselves inside a JSON string.
    static constexpr std::array<bool, 256> kPlainASCII = [] {
        std::array<bool, 256> table{};
        for (unsigned byte = 0x20; byte < 0x80; ++byte) table[byte] = byte != '"' && byte != '\\';
        return table;
    }();
    static bool isPlainASCII(unsigned char byte) { return kPlainASCII[byte]; }

    // Moves past bytes that stand for themselves, sixteen at a time where the text allows.
    void skipPlainASCII() {
#if defined(__SSE2__)
        // As signed bytes, both control characters and non-ASCII bytes are below a space.
        const __m128i space = _mm_set1_epi8(' ');
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        while (end_ - at_ >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at_));
            const __m128i special = _mm_or_si128(_mm_cmplt_epi8(bytes, space),
                                                 _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)));
            if (const auto bits = static_cast<unsigned>(_mm_movemask_epi8(special)); bits != 0) {
                at_ += std::countr_zero(bits);
                return;
            }
            at_ += 16;
        }
#endif
        while (at_ < end_ && isPlainASCII(static_cast<unsigned char>(*at_))) ++at_;
    }

    void skipWhitespace() {
        while (at_ < end_ && (*at_ == ' ' || *at_ == '\t' || *at_ == '\n' || *at_ == '\r')) ++at_;
    }

    bool peek(char c) const { return at_ < end_ && *at_ == c; }

    bool consume(char c) {
        if (!peek(c)) return false;
        ++at_;
        return true;
    }

    bool literal(std::string_view word) {
        if (static_cast<size_t>(end_ - at_) < word.size() ||
            std::string_view(at_, word.size()) != word) {
            return false;
        }
        at_ += word.size();
        return true;
    }

    // A key, the colon after it, and the whitespace around them. A key without escapes or
    // non-ASCII characters is looked at where it stands; others are decoded into `scratch`.
    bool memberKey(std::string_view& key, std::string& scratch) {
        skipWhitespace();
        const char* start = at_ + 1;
        const char* plainEnd = start;
        while (plainEnd < end_ && isPlainASCII(static_cast<unsigned char>(*plainEnd))) ++plainEnd;
        if (peek('"') && plainEnd < end_ && *plainEnd == '"') {
            key = std::string_view(start, static_cast<size_t>(plainEnd - start));
            at_ = plainEnd + 1;
        } else {
            if (!string(scratch)) return false;
            key = scratch;
        }
        skipWhitespace();
        if (!consume(':')) return false;
        skipWhitespace();
        return true;
    }

    // A string's bytes are copied a stretch at a time: only an escape breaks a stretch, as
    // a non-ASCII character is checked where it stands.
    bool string(std::string& out) {
        out.clear();
        if (!consume('"')) return false;
        const char* stretch = at_;
        while (true) {
            skipPlainASCII();
            if (at_ == end_) return false;
            const auto byte = static_cast<unsigned char>(*at_);
            if (byte >= 0x80) {
                if (!skipUTF8Sequence()) return false;
                continue;
            }
            out.append(stretch, at_);
            if (byte == '"') {
                ++at_;
                return true;
            }
            if (byte != '\\' || !escape(out)) return false;  // else a raw control character
            stretch = at_;
        }
    }

    // Up to 18 digits, without a sign or a leading zero, that no fraction or exponent follows:
    // nearly every integer of a file, read where it stands. False, having taken nothing, for
    // any other value.
    bool plainInteger(std::int64_t& value) {
        const char* at = at_;
        const char* const limit = at_ + std::min<std::ptrdiff_t>(end_ - at_, 18);
        std::int64_t digitsValue = 0;
        while (at < limit && static_cast<unsigned>(*at - '0') <= 9) digitsValue = digitsValue * 10 + (*at++ - '0');
        if (at == at_ || (*at_ == '0' && at - at_ > 1)) return false;
        if (at < end_ && (static_cast<unsigned>(*at - '0') <= 9 || *at == '.' || *at == 'e' || *at == 'E')) {
            return false;
        }
        at_ = at;
        value = digitsValue;
        return true;
    }

    // Whole numbers of up to this many characters are well within a double's range.
    static constexpr std::ptrdiff_t kShortWholeNumber = 300;

    bool digits() {
        const char* start = at_;
        while (at_ < end_ && *at_ >= '0' && *at_ <= '9') ++at_;
        return at_ != start;
    }

    // JSON's number grammar. `isWhole` is false when there is a fraction or an exponent, and
    // then `value` is the number. A number too large for a double is malformed; one too
    // small is zero. A whole number short enough for a double is not converted: callers read
    // whole numbers from the text.
    bool numberToken(bool& isWhole, double& value) {
        const char* start = at_;
        consume('-');
        if (consume('0')) {
            // no further integer digits after a leading zero
        } else if (at_ < end_ && *at_ >= '1' && *at_ <= '9') {
            digits();
        } else {
            return false;
        }
        isWhole = true;
        if (consume('.')) {
            isWhole = false;
            if (!digits()) return false;
        }
        if (at_ < end_ && (*at_ == 'e' || *at_ == 'E')) {
            ++at_;
            isWhole = false;
            if (!consume('+')) consume('-');
            if (!digits()) return false;
        }
        if (isWhole && at_ - start <= kShortWholeNumber) {
            value = 0;
            return true;
        }
        const auto result = std::from_chars(start, at_, value);
        if (result.ec == std::errc::result_out_of_range) {
            if (isHuge(std::string_view(start, static_cast<size_t>(at_ - start)))) return false;
            value = 0;
        }
        return true;
    }

    // For a number out of a double's range: whether it is too large rather than too small,
    // from the decimal exponent of its first significant digit.
    static bool isHuge(std::string_view number) {
        if (number.starts_with('-')) number.remove_prefix(1);
        const size_t exponentAt = number.find_first_of("eE");
        const std::string_view mantissa = number.substr(0, exponentAt);
        long long exponent = 0;
        if (exponentAt != std::string_view::npos) {
            std::string_view digits = number.substr(exponentAt + 1);
            const bool negative = digits.starts_with('-');
            if (digits.starts_with('-') || digits.starts_with('+')) digits.remove_prefix(1);
            for (char c : digits) {
                exponent = std::min(exponent * 10 + (c - '0'), 1'000'000'000LL);
            }
            if (negative) exponent = -exponent;
        }
        const size_t point = std::min(mantissa.find('.'), mantissa.size());
        const size_t first = mantissa.find_first_of("123456789");
        if (first == std::string_view::npos) return false;
        const auto position = static_cast<long long>(first);
        const auto pointPosition = static_cast<long long>(point);
        const long long magnitude =
            first < point ? pointPosition - position - 1 : pointPosition - position;
        return magnitude + exponent > 0;
    }

    bool hexUnit(char16_t& unit) {
        if (end_ - at_ < 4) return false;
        unsigned value = 0;
        const auto result = std::from_chars(at_, at_ + 4, value, 16);
        if (result.ptr != at_ + 4) return false;  // also refuses signs and short forms
        at_ += 4;
        unit = static_cast<char16_t>(value);
        return true;
    }

    bool escape(std::string& out) {
        ++at_;  // the backslash
        if (at_ == end_) return false;
        const char kind = *at_++;
        switch (kind) {
            case '"': out += '"'; return true;
            case '\\': out += '\\'; return true;
            case '/': out += '/'; return true;
            case 'b': out += '\b'; return true;
            case 'f': out += '\f'; return true;
            case 'n': out += '\n'; return true;
            case 'r': out += '\r'; return true;
            case 't': out += '\t'; return true;
            case 'u': break;
            default: return false;
        }
        char16_t lead;
        if (!hexUnit(lead)) return false;
        UChar32 scalar = lead;
        if (U16_IS_TRAIL(lead)) return false;
        if (U16_IS_LEAD(lead)) {
            char16_t trail;
            if (!literal("\\u") || !hexUnit(trail) || !U16_IS_TRAIL(trail)) return false;
            scalar = U16_GET_SUPPLEMENTARY(lead, trail);
        }
        uint8_t encoded[U8_MAX_LENGTH];
        int32_t length = 0;
        U8_APPEND_UNSAFE(encoded, length, static_cast<uint32_t>(scalar));
        out.append(reinterpret_cast<const char*>(encoded), static_cast<size_t>(length));
        return true;
    }

    // Moves past one well-formed UTF-8 sequence of a non-ASCII scalar.
    bool skipUTF8Sequence() {
        const auto* bytes = reinterpret_cast<const uint8_t*>(at_);
        const auto available = static_cast<int32_t>(std::min<std::ptrdiff_t>(end_ - at_, 4));
        int32_t length = 0;
        UChar32 scalar;
        U8_NEXT(bytes, length, available, scalar);
        if (scalar < 0) return false;
        at_ += length;
        return true;
    }

    const char* at_;
    const char* end_;
};

// Which required members have been seen with a good value; the last of duplicates counts.
template <size_t Count>
class RequiredMembers {
public:
    // False when the JSON is malformed.
    bool note(size_t member, Read read) {
        good_[member] = read == Read::ok;
        return read != Read::malformed;
    }
    bool allGood() const {
        return std::all_of(good_.begin(), good_.end(), [](bool good) { return good; });
    }

private:
    std::array<bool, Count> good_{};
};

Read readApp(Parser& parser, AppIdentity& app) {
    if (!parser.startsObject()) return parser.skipWrongValue();
    RequiredMembers<2> members;
    const bool wellFormed = parser.object([&](std::string_view key) {
        if (key == "bundleID") return members.note(0, parser.readString(app.bundleID));
        if (key == "name") return members.note(1, parser.readString(app.name));
        return parser.skipValue();
    });
    if (!wellFormed) return Read::malformed;
    return members.allGood() ? Read::ok : Read::wrongValue;
}

// A string value as it stands when it can be, else decoded into `scratch`.
Read readStringView(Parser& parser, std::string_view& text, std::string& scratch) {
    if (parser.plainString(text)) return Read::ok;
    const Read read = parser.readString(scratch);
    text = scratch;
    return read;
}

Read readUuid(Parser& parser, Uuid& id, std::string& scratch) {
    std::string_view text;
    const Read read = readStringView(parser, text, scratch);
    if (read != Read::ok) return read;
    const auto parsed = Uuid::parse(text);
    if (!parsed) return Read::wrongValue;
    id = *parsed;
    return Read::ok;
}

Read readOrigin(Parser& parser, TextOrigin& origin) {
    std::string scratch;
    std::string_view text;
    const Read read = readStringView(parser, text, scratch);
    if (read != Read::ok) return read;
    const auto parsed = textOriginFromRaw(text);
    if (!parsed) return Read::wrongValue;
    origin = *parsed;
    return Read::ok;
}

}  // namespace

void appendRecordMetadata(std::string& out, const InputRecord& record) {
    out += R"({"app":{"bundleID":)";
    appendString(out, record.app.bundleID);
    out += R"(,"name":)";
    appendString(out, record.app.name);
    out += R"(},"day":)";
    appendString(out, record.day);
    out += R"(,"id":")";
    out += record.id.string();
    out += R"(","isFinal":)";
    out += record.isFinal ? "true" : "false";
    out += R"(,"runCount":)";
    appendInteger(out, static_cast<std::int64_t>(record.runs.size()));
    out += R"(,"schemaVersion":1,"startedAtReferenceSeconds":")";
    MarkdownText::appendReferenceSeconds(out, record.startedAt);
    out += R"(","timeZoneID":)";
    appendString(out, record.timeZoneID);
    out += R"(,"updatedAtReferenceSeconds":")";
    MarkdownText::appendReferenceSeconds(out, record.updatedAt);
    out += "\"}";
}

void appendRunMetadata(std::string& out, const TextRun& run) {
    out += R"({"origin":")";
    out += rawValue(run.origin);
    out += R"(","utf8Count":)";
    appendInteger(out, static_cast<std::int64_t>(run.text.size()));
    out += '}';
}

namespace {

// The members in the order and spelling the writer gives them, without white space: nearly
// every line read. Each value is read as the general parse reads it, so when this succeeds
// the general parse gives the same; anything else (other order, other members, white space,
// a value of the wrong kind) is left to it.
// Every member is set when it succeeds.
bool recordMetadataAsWritten(std::string_view json, RecordMetadata& metadata) {
    Parser parser(json);
    std::string text;
    const auto ok = [](Read read) { return read == Read::ok; };
    return parser.expect(R"({"app":{"bundleID":)") && ok(parser.readString(metadata.app.bundleID)) &&
        parser.expect(R"(,"name":)") && ok(parser.readString(metadata.app.name)) &&
        parser.expect(R"(},"day":)") && ok(parser.readString(metadata.day)) && parser.expect(R"(,"id":)") &&
        ok(readUuid(parser, metadata.id, text)) && parser.expect(R"(,"isFinal":)") &&
        ok(parser.readBoolean(metadata.isFinal)) && parser.expect(R"(,"runCount":)") &&
        ok(parser.readInteger(metadata.runCount)) && parser.expect(R"(,"schemaVersion":)") &&
        ok(parser.readInteger(metadata.schemaVersion)) && parser.expect(R"(,"startedAtReferenceSeconds":)") &&
        ok(parser.readString(metadata.startedAtReferenceSeconds)) && parser.expect(R"(,"timeZoneID":)") &&
        ok(parser.readString(metadata.timeZoneID)) && parser.expect(R"(,"updatedAtReferenceSeconds":)") &&
        ok(parser.readString(metadata.updatedAtReferenceSeconds)) && parser.expect("}") &&
        parser.atEndAfterWhitespace();
}

std::optional<RunMetadata> runMetadataAsWritten(std::string_view json) {
    Parser parser(json);
    RunMetadata metadata;
    // For the two origins nearly every run has, the writer's text up to the count is compared
    // whole; the third, and every other form, is read a member at a time.
    if (parser.expect(R"({"origin":"input","utf8Count":)")) {
        metadata.origin = TextOrigin::input;
    } else if (parser.expect(R"({"origin":"paste","utf8Count":)")) {
        metadata.origin = TextOrigin::paste;
    } else if (!(parser.expect(R"({"origin":)") && readOrigin(parser, metadata.origin) == Read::ok &&
                 parser.expect(R"(,"utf8Count":)"))) {
        return std::nullopt;
    }
    if (parser.readInteger(metadata.utf8Count) == Read::ok && parser.expect("}") && parser.atEndAfterWhitespace()) {
        return metadata;
    }
    return std::nullopt;
}

}  // namespace

bool parseRecordMetadata(std::string_view json, RecordMetadata& metadata) {
    if (recordMetadataAsWritten(json, metadata)) return true;
    metadata = RecordMetadata{};
    Parser parser(json);
    RequiredMembers<9> members;
    std::string text;
    const bool wellFormed = parser.object([&](std::string_view key) {
        if (key == "app") return members.note(0, readApp(parser, metadata.app));
        if (key == "day") return members.note(1, parser.readString(metadata.day));
        if (key == "id") return members.note(2, readUuid(parser, metadata.id, text));
        if (key == "isFinal") return members.note(3, parser.readBoolean(metadata.isFinal));
        if (key == "runCount") return members.note(4, parser.readInteger(metadata.runCount));
        if (key == "schemaVersion") {
            return members.note(5, parser.readInteger(metadata.schemaVersion));
        }
        if (key == "startedAtReferenceSeconds") {
            return members.note(6, parser.readString(metadata.startedAtReferenceSeconds));
        }
        if (key == "timeZoneID") return members.note(7, parser.readString(metadata.timeZoneID));
        if (key == "updatedAtReferenceSeconds") {
            return members.note(8, parser.readString(metadata.updatedAtReferenceSeconds));
        }
        return parser.skipValue();
    });
    return wellFormed && parser.atEndAfterWhitespace() && members.allGood();
}

std::optional<RecordMetadata> parseRecordMetadata(std::string_view json) {
    RecordMetadata metadata;
    if (!parseRecordMetadata(json, metadata)) return std::nullopt;
    return metadata;
}

std::optional<RunMetadata> parseRunMetadata(std::string_view json) {
    if (auto written = runMetadataAsWritten(json)) return written;
    Parser parser(json);
    RunMetadata metadata;
    RequiredMembers<2> members;
    const bool wellFormed = parser.object([&](std::string_view key) {
        if (key == "origin") return members.note(0, readOrigin(parser, metadata.origin));
        if (key == "utf8Count") return members.note(1, parser.readInteger(metadata.utf8Count));
        return parser.skipValue();
    });
    if (!wellFormed || !parser.atEndAfterWhitespace() || !members.allGood()) return std::nullopt;
    return metadata;
}

}  // namespace brantle::MetadataJSON
