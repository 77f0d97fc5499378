#pragma once

#include <cstddef>
#include <string>

namespace brantle {

// `length` ASCII characters in lines of 99 letters and a line feed: the long field the test
// applications show for measurements.
inline std::string longText(std::size_t length) {
    std::string text;
    text.reserve(length);
    for (std::size_t index = 0; index < length; ++index)
        text.push_back(index % 100 == 99 ? '\n' : static_cast<char>('a' + index % 26));
    return text;
}

// `text` on one line, as the test applications report a field: a backslash is doubled and a
// line feed becomes a backslash and "n".
inline std::string escapeLine(const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char character : text) {
        if (character == '\\') {
            escaped += "\\\\";
        } else if (character == '\n') {
            escaped += "\\n";
        } else {
            escaped.push_back(character);
        }
    }
    return escaped;
}

}  // namespace brantle
