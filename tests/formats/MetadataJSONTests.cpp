#include <gtest/gtest.h>

#include "Core/MetadataJSON.h"
#include "MetadataOracle.h"

namespace brantle {
namespace {

// Kept compact because the helpers below work on the raw characters: recordWithMember looks for a
// quoted key directly followed by a colon, and the whole-text test strips exactly one brace from
// each end.
const std::string kRecord =
    R"({"app":{"bundleID":"x.editor","name":"Editor"},"day":"2024-05-01",)"
    R"("id":"6B8E1C2A-0D4F-4E5B-9A7C-1F2E3D4C5B6A","isFinal":true,"runCount":2,)"
    R"("schemaVersion":1,"startedAtReferenceSeconds":"736237407.5","timeZoneID":"Asia/Shanghai",)"
    R"("updatedAtReferenceSeconds":"736237443.25"})";

// The record object with one member's value replaced (or the member removed, for "").
std::string recordWithMember(const std::string& key, const std::string& value) {
    // The key has to be a member of kRecord, since the position found is used as it is. Including
    // the colon keeps a string value with the same spelling from matching.
    const std::string start = "\"" + key + "\":";
    size_t at = kRecord.find(start);
    size_t end = at + start.size();
    // Counts brackets opened inside the value, so that only a comma or closing bracket at depth 0
    // ends it. For "app" the opening brace raises depth to 1, the comma between bundleID and name
    // is passed over, the closing brace returns it to 0, and the next comma stops the scan.
    int depth = 0;
    bool inString = false;
    for (; end < kRecord.size(); ++end) {
        const char c = kRecord[end];
        if (inString) {
            // Steps over the escaped character, so an escaped quote does not end the string.
            if (c == '\\') ++end;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            // The test sees the depth before it is lowered: at 0 the bracket belongs to the
            // enclosing object, so the value has already ended.
            if (depth-- == 0) break;
        } else if (c == ',' && depth == 0) {
            break;
        }
    }
    if (value.empty()) {
        // Takes the comma after the member too, so the members on either side are not left with
        // two commas between them.
        if (kRecord[end] == ',') ++end;
        return kRecord.substr(0, at) + kRecord.substr(end);
    }
    return kRecord.substr(0, at + start.size()) + value + kRecord.substr(end);
}

// The specialised parser must agree with a general JSON library on every text: both refuse
// it, or both decode the same values.
void expectAgreement(const std::string& json, bool accepted) {
    const auto parsed = MetadataJSON::parseRecordMetadata(json);
    const auto reference = MetadataOracle::recordMetadata(json);
    // The table's verdict is checked on the reference; the next assertion then holds the parser to
    // the same verdict.
    EXPECT_EQ(reference.has_value(), accepted) << "reference on " << json;
    // Past this line both results are set or both are empty, which makes the dereferences below
    // valid. A failure returns from this helper only, so the caller's loop goes on to its
    // remaining cases.
    ASSERT_EQ(parsed.has_value(), reference.has_value()) << json;
    if (parsed) {
        EXPECT_TRUE(MetadataOracle::same(*parsed, *reference)) << json;
    }
}

TEST(MetadataJSON, RecordObjectsAgreeWithAGeneralParser) {
    struct Case {
        std::string key;
        std::string value;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"app", R"({"name":"E\u0301\ud83d\ude00\n\"\\\/","bundleID":"a"})", true},
        {"app", R"({"name":"E","bundleID":"a","icon":{"x":[[[]]]}})", true},
        {"app", R"({"name":"E"})", false},
        {"app", R"({"name":"E","bundleID":7})", false},
        {"app", R"({"name":1,"name":"E","bundleID":"a"})", true},  // the last duplicate counts
        {"app", R"(["E","a"])", false},
        {"app", "", false},
        {"day", R"("\ud800")", false},      // lone surrogate
        {"day", R"("\udc00\ud800")", false},
        {"day", R"("a\u0000b")", true},
        {"day", "\"\xC3\x28\"", false},      // ill-formed UTF-8
        {"day", "\"\xE2\x82\xAC\"", true},
        {"day", "\"\xED\xA0\x80\"", false},  // encoded surrogate
        {"day", "\"\x01\"", false},          // raw control character
        {"day", "\"\x7F\"", true},
        {"day", R"("\x")", false},
        {"day", R"("\u12")", false},
        {"day", R"("\u+123")", false},
        {"day", "null", false},
        {"id", R"("6b8e1c2a-0d4f-4e5b-9a7c-1f2e3d4c5b6a")", true},
        {"id", R"("6B8E1C2A0D4F4E5B9A7C1F2E3D4C5B6A")", false},
        {"isFinal", "false", true},
        {"isFinal", "1", false},
        {"isFinal", "tru", false},
        {"runCount", "0", true},
        {"runCount", "-0", true},
        {"runCount", "2.0", true},
        {"runCount", "2e0", true},
        {"runCount", "1e-400", true},  // underflows to zero
        {"runCount", "2.5", false},
        {"runCount", "1e400", false},
        {"runCount", "999999999999999999", true},   // 18 digits, read where they stand
        {"runCount", "1000000000000000000", true},  // 19, by the general reading
        {"runCount", "9223372036854775807", true},
        {"runCount", "12e", false},
        {"runCount", "-9223372036854775808", true},
        {"runCount", "9223372036854775808", false},
        {"runCount", "100000000000000000000000", false},
        {"runCount", std::string(300, '9'), false},  // whole numbers short enough to skip converting
        {"runCount", std::string(400, '9'), false},  // and too long for a double: malformed
        {"runCount", "01", false},
        {"runCount", "+1", false},
        {"runCount", "1.", false},
        {"runCount", "\"2\"", false},
        {"schemaVersion", "", false},
        {"startedAtReferenceSeconds", "736237407.5", false},
        {"startedAtReferenceSeconds", R"("anything")", true},
        {"timeZoneID", "", false},
        {"updatedAtReferenceSeconds", "", false},
        {"unknown", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + " = " + c.value);
        const std::string json = c.key == "unknown" ? kRecord : recordWithMember(c.key, c.value);
        expectAgreement(json, c.accepted);
    }
}

TEST(MetadataJSON, WholeTextsAgreeWithAGeneralParser) {
    // The members without the outer braces, so that a case can put further members before or after
    // them.
    const std::string body = kRecord.substr(1, kRecord.size() - 2);
    struct Case {
        std::string json;
        bool accepted;
    };
    // An unknown member's value is skipped but must still be well formed, and a number there that
    // overflows a double, 1e400, refuses the whole text. The last three rows fix the rule for
    // duplicates: a later runCount replaces the earlier one before its type is judged, so a string
    // placed first does no harm and a string placed last refuses the record.
    const std::vector<Case> cases = {
        {kRecord, true},
        {" \t\r\n" + kRecord + " \r\n\t", true},
        {"\xEF\xBB\xBF" + kRecord, true},
        {kRecord + "x", false},
        {kRecord + kRecord, false},
        {"", false},
        {"{", false},
        {"{}", false},
        {"[" + kRecord + "]", false},
        {"{" + body + ",}", false},
        {"{" + body + ",\"x\":}", false},
        {"{" + body + ",\"x\":[1,]}", false},
        {"{" + body + ",\"x\":[1 2]}", false},
        {"{" + body + ",\"x\":{\"a\" 1}}", false},
        {"{" + body + ",\"x\":{\"a\":1,}}", false},
        {"{" + body + ",\"x\":1e400}", false},
        {"{" + body + ",\"x\":[" + std::string(5000, '[') + std::string(5000, ']') + "]}", true},
        {"{" + body + ",\"x\":" + std::string(5000, '[') + "}", false},
        {"{" + body + ",\"x\":nul}", false},
        {"{" + body + ",\"x\":-}", false},
        {"{" + body + ",\"x\":{\"\\ud83d\\ude00\":true,\"k\":[null,false,-1.5E+3,\"\"]}}", true},
        {"{" + body + ",\"runCount\":3}", true},
        {"{" + body + ",\"runCount\":\"3\"}", false},
        {R"({"runCount":"3",)" + body + "}", true},
    };
    for (const Case& c : cases) expectAgreement(c.json, c.accepted);
}

TEST(MetadataJSON, RunObjects) {
    struct Case {
        std::string json;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {R"({"origin":"paste","utf8Count":5})", true},
        {R"({"utf8Count":5,"origin":"unconfirmed","x":{}})", true},
        {R"({"origin":"Paste","utf8Count":5})", false},
        {R"({"origin":"input"})", false},
        {R"({"origin":"input","utf8Count":-3})", true},
        {R"({"origin":"input","utf8Count":null})", false},
        // The writer's own forms, compared whole before the count, and texts close to them.
        {R"({"origin":"input","utf8Count":291})", true},
        {R"({"origin":"unconfirmed","utf8Count":0})", true},
        {R"({"origin":"paste","utf8Count":7} )", true},
        {R"({"origin":"paste","utf8Count":7.0})", true},
        {R"({"origin":"paste","utf8Count":7}x)", false},
        {R"({"origin":"inputs","utf8Count":7})", false},
        {R"({"origin":"input","utf8Count":"7"})", false},
        {R"({"origin":"input","utf8Count":7,"utf8Count":8})", true},
    };
    for (const Case& c : cases) {
        const auto parsed = MetadataJSON::parseRunMetadata(c.json);
        const auto reference = MetadataOracle::runMetadata(c.json);
        EXPECT_EQ(reference.has_value(), c.accepted) << c.json;
        ASSERT_EQ(parsed.has_value(), reference.has_value()) << c.json;
        if (parsed) {
            EXPECT_TRUE(MetadataOracle::same(*parsed, *reference)) << c.json;
        }
    }
}

TEST(MetadataJSON, WrittenObjectsReadBack) {
    InputRecord record;
    record.id = *Uuid::parse("6B8E1C2A-0D4F-4E5B-9A7C-1F2E3D4C5B6A");
    record.startedAt = 736237407.5;
    // Minus one eighth is exact in binary, so its decimal text can be compared literally below.
    record.updatedAt = -0.125;
    record.day = "<&>\"\\/\n\t\x01\x7F";
    record.timeZoneID = "微信 😀";
    record.app = {"a\u2028b", ""};
    // Three empty runs are enough, because the metadata carries only their number.
    record.runs.resize(3);
    std::string json;
    MetadataJSON::appendRecordMetadata(json, record);
    // These characters must be written as escapes: the object goes into a one-line comment marker
    // of the daily file, where a raw line break or "-->" would end it early.
    EXPECT_EQ(json.find_first_of("<>&\n"), std::string::npos) << json;
    const auto parsed = MetadataJSON::parseRecordMetadata(json);
    ASSERT_TRUE(parsed) << json;
    EXPECT_EQ(parsed->day, record.day);
    EXPECT_EQ(parsed->timeZoneID, record.timeZoneID);
    EXPECT_EQ(parsed->app.name, record.app.name);
    EXPECT_EQ(parsed->runCount, 3);
    EXPECT_EQ(parsed->updatedAtReferenceSeconds, "-0.125");
    // A general parser must accept the output as well, so the writer and its own parser cannot
    // merely share a mistake.
    EXPECT_TRUE(MetadataOracle::recordMetadata(json).has_value());
}

}  // namespace
}  // namespace brantle
