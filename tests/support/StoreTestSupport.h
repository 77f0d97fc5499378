#pragma once

#include <filesystem>
#include <string>

#include "Core/InputRecord.h"

namespace brantle::testing {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A record of one input run on the given day (UTC), started `secondsIntoDay` after midnight.
InputRecord recordOn(const std::string& day, double secondsIntoDay, const std::string& text);

std::string readFile(const std::filesystem::path& file);
void writeFile(const std::filesystem::path& file, const std::string& text);

}  // namespace brantle::testing
