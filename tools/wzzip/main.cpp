// wzzip: makes or extends a zip (PK3) archive from a list file, the way the wizard starts it:
//   wzzip [-a] [-r] [-P] ARCHIVE @LISTFILE
#include "ListFile.h"

#include "base/Platform.h"

#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kUsageError = 2;
constexpr int kDeflateLevel = 6;
constexpr int kJpegLevel = 3;
// Without zip64 an archive holds at most 65535 entries and 4 GiB.
constexpr std::uint64_t kMaxEntries = 0xFFFF;
constexpr std::uint64_t kMaxBytes = 0xFFFF0000u;

const char* const kUsage =
    "usage: wzzip [options] ARCHIVE @LISTFILE\n"
    "Adds the files named in LISTFILE to the zip archive ARCHIVE, creating it when missing;\n"
    "entries of the same name are replaced. LISTFILE holds one path per line; '*' and '?' in the\n"
    "last component match names ignoring letter case.\n"
    "options (together, as in -arP, or apart):\n"
    "  a   add files (the default)\n"
    "  r   a listed folder adds its whole tree\n"
    "  P   store each path as listed (without it, the bare file name)\n"
    "  --help  show this text\n"
    "exit status: 0 all stored, 1 something skipped or failed, 2 usage error\n";

struct Options {
    bool recurse = false;
    bool paths = false;
    std::string archive;
    std::string listFile;
};

// Parses the arguments; an empty result means a usage error, --help sets help.
std::optional<Options> parseArguments(int argc, char** argv, bool& help)
{
    Options options;
    int i = 1;
    for (; i < argc && argv[i][0] == '-' && argv[i][1] != '\0'; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            help = true;
            return options;
        }
        for (const char c : arg.substr(1)) {
            if (c == 'r')
                options.recurse = true;
            else if (c == 'P')
                options.paths = true;
            else if (c != 'a')
                return std::nullopt;
        }
    }
    if (argc - i != 2 || argv[i][0] == '\0' || argv[i + 1][0] != '@' || argv[i + 1][1] == '\0')
        return std::nullopt;
    options.archive = argv[i];
    options.listFile = argv[i + 1] + 1;
    return options;
}

bool isFile(const fs::path& p)
{
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

bool isFolder(const fs::path& p)
{
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// The entries of a folder, sorted by name; empty when it cannot be read.
std::vector<fs::path> folderEntries(const fs::path& folder)
{
    std::vector<fs::path> entries;
    std::error_code ec;
    for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(it->path().filename());
    std::sort(entries.begin(), entries.end());
    return entries;
}

// The path on disk for a relative '/' path, each component matched exactly or else ignoring
// letter case, as the game and the wizard treat names.
std::optional<fs::path> resolve(const std::string& relative)
{
    const std::string resolved = fl::resolvePath(relative);
    std::error_code ec;
    if (resolved.empty() || !fs::exists(resolved, ec))
        return std::nullopt;
    return fs::path(resolved);
}

// The deflate level for a file, 0 to store it. Formats that are compressed already gain nothing
// and are stored; JPEG files still shrink by a few percent, so they get a fast level; the rest
// (TGA, text) the usual one. Measured on the game's own textures: smaller and faster than zip.
int compressionLevel(const fs::path& file)
{
    const std::string ext = fl::foldCase(file.extension().string());
    for (const char* packed : {".png", ".ogg", ".pk3", ".zip"}) {
        if (ext == packed)
            return 0;
    }
    return ext == ".jpg" || ext == ".jpeg" ? kJpegLevel : kDeflateLevel;
}

class Archiver {
public:
    Archiver(const Options& options, zip_t* zip, const fs::path& archive)
        : options_(options), zip_(zip), archive_(archive)
    {
        const zip_int64_t entries = zip_get_num_entries(zip_, 0);
        entries_ = entries > 0 ? static_cast<std::uint64_t>(entries) : 0;
        std::error_code ec;
        bytes_ = fs::exists(archive_, ec) ? fs::file_size(archive_, ec) : 0;
    }

    bool changed() const { return changed_; }
    bool problems() const { return problems_; }

    void addListEntry(const std::string& entry)
    {
        const std::string name = wzzip::safeEntryName(entry);
        if (name.empty())
            return report(entry, "refused: the name is absolute or climbs out with '..'");
        const auto slash = name.rfind('/');
        const std::string folder = slash == std::string::npos ? "" : name.substr(0, slash);
        const std::string last = name.substr(slash == std::string::npos ? 0 : slash + 1);

        if (!wzzip::hasWildcard(last)) {
            const auto path = resolve(name);
            if (!path)
                return report(entry, "nothing matches");
            return addPath(*path, name, entry);
        }
        const auto folderPath = folder.empty() ? std::optional<fs::path>(fs::path()) : resolve(folder);
        bool matched = false;
        if (folderPath && (folder.empty() || isFolder(*folderPath))) {
            for (const auto& child : folderEntries(*folderPath)) {
                const std::string childName = child.string();
                if (!fl::matchesWildcard(last, childName))
                    continue;
                const fs::path path = *folderPath / child;
                if (isFolder(path) && !options_.recurse)
                    continue;
                matched = true;
                addPath(path, folder.empty() ? childName : folder + "/" + childName, entry);
            }
        }
        if (!matched)
            report(entry, "nothing matches");
    }

private:
    void report(const std::string& what, const std::string& why)
    {
        std::cerr << "wzzip: " << what << ": " << why << '\n';
        problems_ = true;
    }

    void addPath(const fs::path& path, const std::string& name, const std::string& entry)
    {
        if (isFile(path))
            return addFile(path, name);
        if (!isFolder(path))
            return report(entry, "not a file or folder");
        if (!options_.recurse)
            return report(entry, "is a folder (the option r adds its tree)");
        if (options_.paths)
            addDirectories(name + "/");
        std::vector<fs::path> files;
        std::error_code ec;
        for (fs::recursive_directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
            if (it->is_regular_file(ec))
                files.push_back(it->path());
        }
        if (ec)
            report(path.string(), "the folder cannot be read whole: " + ec.message());
        std::sort(files.begin(), files.end());
        for (const auto& file : files)
            addFile(file, name + "/" + file.lexically_relative(path).generic_string());
    }

    void addDirectories(const std::string& name)
    {
        for (auto slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1)) {
            const std::string dir = name.substr(0, slash + 1);
            if (zip_name_locate(zip_, dir.c_str(), ZIP_FL_NOCASE) >= 0)
                continue;
            if (zip_dir_add(zip_, dir.c_str(), ZIP_FL_ENC_GUESS) < 0)
                return report(dir, zip_strerror(zip_));
            ++entries_;
            changed_ = true;
        }
    }

    void addFile(const fs::path& file, std::string name)
    {
        std::error_code ec;
        if (fs::exists(archive_, ec) && fs::equivalent(file, archive_, ec))
            return; // the archive never holds itself
        if (!options_.paths)
            name = file.filename().string();
        const std::uint64_t size = fs::file_size(file, ec);
        if (ec)
            return report(file.string(), ec.message());
        if (bytes_ + size > kMaxBytes || entries_ >= kMaxEntries)
            return report(file.string(), "skipped: the archive would outgrow the zip format without zip64");
        if (std::FILE* probe = std::fopen(file.c_str(), "rb"))
            std::fclose(probe);
        else
            return report(file.string(), "cannot be read");

        if (options_.paths)
            addDirectories(name);
        zip_source_t* source = zip_source_file(zip_, file.c_str(), 0, -1);
        if (!source)
            return report(file.string(), zip_strerror(zip_));
        // The game matches names ignoring case: an entry in other letter case is the same file.
        zip_int64_t index = zip_name_locate(zip_, name.c_str(), ZIP_FL_NOCASE);
        if (index >= 0) {
            if (zip_file_replace(zip_, static_cast<zip_uint64_t>(index), source, 0) < 0 ||
                zip_file_rename(zip_, static_cast<zip_uint64_t>(index), name.c_str(), ZIP_FL_ENC_GUESS) < 0) {
                zip_source_free(source);
                return report(file.string(), zip_strerror(zip_));
            }
        } else {
            index = zip_file_add(zip_, name.c_str(), source, ZIP_FL_ENC_GUESS);
            if (index < 0) {
                zip_source_free(source);
                return report(file.string(), zip_strerror(zip_));
            }
            ++entries_;
        }
        const int level = compressionLevel(file);
        zip_set_file_compression(zip_, static_cast<zip_uint64_t>(index), level == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                 static_cast<zip_uint32_t>(level));
        bytes_ += size;
        changed_ = true;
    }

    const Options& options_;
    zip_t* zip_;
    fs::path archive_;
    std::uint64_t entries_ = 0;
    std::uint64_t bytes_ = 0;
    bool changed_ = false;
    bool problems_ = false;
};

std::optional<std::string> readWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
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
    const auto list = readWhole(resolve(options->listFile).value_or(options->listFile).string());
    if (!list) {
        std::cerr << "wzzip: " << options->listFile << ": the list file cannot be read\n" << kUsage;
        return kUsageError;
    }

    // libzip writes the whole archive to a temporary file beside it and renames it at the end:
    // a failure leaves an existing archive as it was and no partial archive behind.
    const fs::path archive = resolve(options->archive).value_or(options->archive);
    int error = 0;
    const bool exists = fs::exists(archive);
    zip_t* zip = zip_open(archive.c_str(), exists ? 0 : ZIP_CREATE | ZIP_EXCL, &error);
    if (!zip) {
        zip_error_t reason;
        zip_error_init_with_code(&reason, error);
        std::cerr << "wzzip: " << options->archive << ": " << zip_error_strerror(&reason) << '\n';
        zip_error_fini(&reason);
        return 1;
    }

    Archiver archiver(*options, zip, archive);
    for (const auto& entry : wzzip::parseListFile(*list))
        archiver.addListEntry(entry);

    if (!archiver.changed()) {
        zip_discard(zip);
        return archiver.problems() ? 1 : 0;
    }
    if (zip_close(zip) < 0) {
        std::cerr << "wzzip: " << options->archive << ": " << zip_strerror(zip) << " (the archive is unchanged)\n";
        zip_discard(zip);
        return 1;
    }
    return archiver.problems() ? 1 : 0;
}
