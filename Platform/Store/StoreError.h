#pragma once

#include <string>

namespace brantle {

// An error of the record store: its user-visible message. File-system failures carry the
// system's own description.
struct StoreError {
    std::string message;
};

}  // namespace brantle
