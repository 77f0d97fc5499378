#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "Core/InputRecord.h"

namespace brantle::testing {

inline std::string readFixture(const std::string& name) {
    std::ifstream file(std::string(BRANTLE_FORMATS_FIXTURES) + "/" + name, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

inline Uuid exampleID() { return *Uuid::parse("6B8E1C2A-0D4F-4E5B-9A7C-1F2E3D4C5B6A"); }

// The record of the daily-file example: Editor in Asia/Shanghai, a typed run of two lines and
// a pasted word.
inline InputRecord exampleRecord() {
    return InputRecord::make(exampleID(), 736237407.5, 736237443.25, "2024-05-01", "Asia/Shanghai",
                             AppIdentity{"Editor", "x.editor"},
                             {TextRun{"Hi,\nsee below", TextOrigin::input},
                              TextRun{"world", TextOrigin::paste}},
                             true);
}

// A record with the given runs and otherwise fixed fields.
inline InputRecord recordWith(std::vector<TextRun> runs, Instant startedAt = 736237407.5,
                              AppIdentity app = {"Editor", "x.editor"},
                              std::string timeZoneID = "Asia/Shanghai") {
    return InputRecord::make(Uuid::random(), startedAt, startedAt + 1, "2024-05-01",
                             std::move(timeZoneID), std::move(app), std::move(runs), false);
}

}  // namespace brantle::testing
