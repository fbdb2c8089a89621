// wzzip: makes or extends a zip (PK3) archive from a list file, the way the wizard starts it:
//   wzzip [-a|-n] [-r] [-P] [--] ARCHIVE @LISTFILE
// The work is the archiver library's; this reads the arguments and the list.
#include "Archiver.h"

#include "base/Error.h"
#include "base/Platform.h"

#include <cstddef>
#include <iostream>
#include <optional>
#include <string>

namespace {

constexpr int kUsageError = 2;
// A list of 65535 long paths stays far below this.
constexpr std::size_t kMaxListBytes = 16u << 20;

const char* const kUsage =
    "usage: wzzip [options] [--] ARCHIVE @LISTFILE\n"
    "Adds the files named in LISTFILE to the zip archive ARCHIVE, creating it when missing;\n"
    "entries of the same name are replaced. LISTFILE holds one path per line; '*' and '?' in the\n"
    "last component match names ignoring letter case.\n"
    "options (together, as in -arP, or apart):\n"
    "  a   add files (the default)\n"
    "  n   make a new archive holding only the listed files; it replaces ARCHIVE once it is\n"
    "      complete, and any file that cannot be stored leaves ARCHIVE as it was\n"
    "  r   a listed folder adds its whole tree\n"
    "  P   store each path as listed (without it, the bare file name)\n"
    "  --  ends the options, so that ARCHIVE may start with '-'\n"
    "  --help  show this text\n"
    "A file is deflated unless that would not make it smaller (or it is a PNG, OGG or zip file);\n"
    "then it is stored.\n"
    "exit status: 0 all stored, 1 something skipped or failed, 2 usage error\n";

// Parses the arguments; an empty result means a usage error, --help sets help.
std::optional<wzzip::Options> parseArguments(int argc, char** argv, bool& help)
{
    wzzip::Options options;
    bool add = false;
    int i = 1;
    for (; i < argc && argv[i][0] == '-' && argv[i][1] != '\0'; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg == "--help") {
            help = true;
            return options;
        }
        for (const char c : arg.substr(1)) {
            if (c == 'r')
                options.recurse = true;
            else if (c == 'P')
                options.paths = true;
            else if (c == 'n')
                options.fresh = true;
            else if (c == 'a')
                add = true;
            else
                return std::nullopt;
        }
    }
    // Adding to the archive and making a new one contradict each other.
    if (add && options.fresh)
        return std::nullopt;
    if (argc - i != 2 || argv[i][0] == '\0' || argv[i + 1][0] != '@' || argv[i + 1][1] == '\0')
        return std::nullopt;
    options.archive = argv[i];
    options.listFile = argv[i + 1] + 1;
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    bool help = false;
    const auto options = parseArguments(argc, argv, help);
    if (help) {
        std::cout << kUsage;
        return 0;
    }
    if (!options) {
        std::cerr << kUsage;
        return kUsageError;
    }
    std::string list;
    try {
        // A regular file only (a FIFO would block, a device never end), of bounded size.
        list = fl::readBytesAtMost(options->listFile, kMaxListBytes);
    } catch (const fl::Error& e) {
        std::cerr << "wzzip: " << options->listFile << ": the list file cannot be read: " << e.reason() << '\n';
        return kUsageError;
    }
    try {
        return wzzip::update(*options, list, std::cerr);
    } catch (const fl::Error& e) {
        std::cerr << "wzzip: " << e.path() << ": " << e.reason() << '\n';
        return 1;
    }
}
