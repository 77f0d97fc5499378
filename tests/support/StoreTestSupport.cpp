#include "StoreTestSupport.h"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace brantle::testing {

TemporaryFolder::TemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "brantle-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

InputRecord recordOn(const std::string& day, double secondsIntoDay, const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(icu::TimeZone::getGMT()->clone(), status);
    calendar.clear();
    calendar.set(std::stoi(day.substr(0, 4)), std::stoi(day.substr(5, 2)) - 1, std::stoi(day.substr(8, 2)));
    const double midnight = calendar.getTime(status) / 1000.0 - 978307200.0;
    return InputRecord::make(Uuid::random(), midnight + secondsIntoDay, std::nullopt, std::nullopt, "UTC",
                             AppIdentity{"Editor", "x.editor"}, {TextRun{text, TextOrigin::input}}, true);
}

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::filesystem::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

}  // namespace brantle::testing
