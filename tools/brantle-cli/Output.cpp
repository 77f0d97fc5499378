#include "Output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Commands.h"

namespace brantle::cli {

bool reportUnreadableDays(const DailyFolderScan& journal) {
    for (const UnreadableFile& file : journal.unreadable) {
        std::fprintf(stderr, "brantle-cli: %s\n", RecordStore::unreadableFileMessage(file.name, file.reason).c_str());
    }
    return !journal.unreadable.empty();
}

bool outputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

std::string withVisibleControls(std::string_view text, bool keepLineBreaks) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte == '\n' || byte == '\t') && keepLineBreaks) {
            out += static_cast<char>(byte);
        } else if (byte < 0x20 || byte == 0x7F) {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            const auto second = static_cast<unsigned char>(text[++i]);  // U+0080 to U+009F
            out += "\\u00";
            out += kHex[second >> 4];
            out += kHex[second & 0xF];
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out;
}

void writeOutput(std::string_view bytes) { std::fwrite(bytes.data(), 1, bytes.size(), stdout); }

int finishOutput(int status) {
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        const int error = errno;
        std::fprintf(stderr, "brantle-cli: 无法写入标准输出：%s\n",
                     error != 0 ? std::strerror(error) : "write error");
        return kProblemFound;
    }
    return status;
}

}  // namespace brantle::cli
