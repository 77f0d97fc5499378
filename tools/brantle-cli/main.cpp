#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view kUsage =
    "usage: brantle-cli [--data-directory DIR] COMMAND [OPTIONS]\n"
    "\n"
    "Brantle's journal from a terminal.\n"
    "\n"
    "options:\n"
    "  --help       show this help\n"
    "  --version    show the version\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage.data(), stdout);
        return argc < 2 ? 2 : 0;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::puts("brantle-cli " BRANTLE_VERSION);
        return 0;
    }
    std::fprintf(stderr, "brantle-cli: unknown command \"%s\" (see --help)\n", argv[1]);
    return 2;
}
