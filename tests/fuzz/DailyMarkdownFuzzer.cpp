// Any text given to the daily file reader: it never crashes, and whatever it accepts is
// written again and reads back to equal records (and the same file), in UTF-8 when the input
// was, with times in fixed notation. The metadata parser
// also sees the raw input and must agree with nlohmann-json on it.

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "Core/MetadataJSON.h"
#include "Core/RecordExport.h"
#include "Core/UnicodeText.h"
#include "tests/formats/MetadataOracle.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "daily_markdown_fuzzer: %s\n", what);
    std::abort();
}

template <typename Parsed, typename Reference>
void expectSameDecoding(const Parsed& parsed, const Reference& reference) {
    if (parsed.has_value() != reference.has_value()) fail("metadata parser disagrees with nlohmann-json");
    if (parsed && !brantle::MetadataOracle::same(*parsed, *reference)) {
        fail("metadata parser decodes other values than nlohmann-json");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brantle;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    expectSameDecoding(MetadataJSON::parseRecordMetadata(text), MetadataOracle::recordMetadata(text));
    expectSameDecoding(MetadataJSON::parseRunMetadata(text), MetadataOracle::runMetadata(text));

    const auto records = RecordExport::records(text);
    if (!records) {
        if (records.error().message.rfind("第 ", 0) != 0) fail("error message without a line");
        return 0;
    }
    const std::string written = RecordExport::markdown(*records);
    // The store reads only UTF-8: from text it accepts, the writer may not make text it refuses.
    if (!firstIllFormedUTF8(text) && firstIllFormedUTF8(written)) fail("well-formed text written back ill-formed");
    for (const InputRecord& record : *records) {
        for (const Instant instant : {record.startedAt, record.updatedAt}) {
            if (RecordExport::referenceSecondsText(instant).find_first_of("eE") != std::string::npos) {
                fail("a time written with an exponent");
            }
        }
    }
    const auto again = RecordExport::records(written);
    if (!again) fail("a written file does not read back");
    if (*again != *records) fail("records read back differ from those written");
    if (RecordExport::markdown(*again) != written) fail("writing the same records twice differs");
    return 0;
}
