// wzzip: makes or extends a zip (PK3) archive from a list file, the way the wizard starts it:
//   wzzip [-a|-n] [-r] [-P] [--] ARCHIVE @LISTFILE
#include "ListFile.h"
#include "Sources.h"

#include "base/Error.h"
#include "base/Platform.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kUsageError = 2;
constexpr int kDeflateLevel = 6;
constexpr int kJpegLevel = 3;
// Without zip64 an archive holds at most 65535 entries, folders included, and 4 GiB.
constexpr std::uint64_t kMaxEntries = 0xFFFF;
constexpr std::uint64_t kMaxBytes = 0xFFFF0000u;
// Room for an entry's two headers and its data descriptor, besides its name (counted twice).
constexpr std::uint64_t kEntryOverhead = 30 + 46 + 24;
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

struct Options {
    bool fresh = false;
    bool recurse = false;
    bool paths = false;
    std::string archive;
    std::string listFile;
};

// Parses the arguments; an empty result means a usage error, --help sets help.
std::optional<Options> parseArguments(int argc, char** argv, bool& help)
{
    Options options;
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

// A name as it can be shown on one line: NUL and other control bytes as escapes.
std::string printable(const std::string& text)
{
    static const char* const kHex = "0123456789abcdef";
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            shown += "\\x";
            shown += kHex[byte >> 4];
            shown += kHex[byte & 0xf];
        } else {
            shown += c;
        }
    }
    return shown;
}

// The entries of a folder, sorted by name; the error is set when it cannot be read whole. Each
// knows its type from the folder listing, so that telling files from folders costs no stat.
std::vector<fs::directory_entry> folderEntries(const fs::path& folder, std::error_code& ec)
{
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(*it);
    std::sort(entries.begin(), entries.end(), [](const fs::directory_entry& a, const fs::directory_entry& b) {
        return a.path().filename() < b.path().filename();
    });
    return entries;
}

bool isFolder(const fs::path& p)
{
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// The path on disk for a relative '/' path, each component matched exactly or else ignoring
// letter case, as the game and the wizard treat names.
std::optional<fs::path> resolve(const std::string& relative)
{
    const std::string resolved = fl::resolvePath(relative);
    std::error_code ec;
    if (resolved.empty() || !fs::exists(fs::symlink_status(resolved, ec)))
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

// Whether the file can be opened for reading; errno says why not. The owner's read bit and root
// decide without asking the kernel again: no access list overrides them.
bool readable(const fs::path& file, const struct stat& st)
{
    static const uid_t user = ::geteuid();
    if (user == 0 || st.st_uid == user) {
        errno = EACCES;
        return user == 0 || (st.st_mode & S_IRUSR) != 0;
    }
    return ::access(file.c_str(), R_OK) == 0;
}

class Archiver {
public:
    Archiver(const Options& options, zip_t* zip, const wzzip::Archive& archive, wzzip::Deflater& deflater,
             wzzip::Failure& failure)
        : options_(options), zip_(zip), archive_(archive), deflater_(deflater), failure_(failure)
    {
        // The game matches names ignoring case: an entry in other letter case is the same file.
        // One index of the folded names keeps every look-up constant, however large the archive.
        const zip_int64_t entries = zip_get_num_entries(zip_, 0);
        entries_ = entries > 0 ? static_cast<std::uint64_t>(entries) : 0;
        for (zip_uint64_t i = 0; i < entries_; ++i) {
            if (const char* name = zip_get_name(zip_, i, 0))
                index_.emplace(fl::foldCase(name), i);
        }
        bytes_ = options.fresh ? 0 : archive.size();
    }

    bool changed() const { return changed_; }
    bool problems() const { return problems_; }

    // The files to deflate, in the order libzip writes them: that of their entries.
    std::vector<wzzip::Job*> jobsInArchiveOrder() const
    {
        std::vector<wzzip::Job*> order;
        for (wzzip::Job* job : jobs_) {
            if (job)
                order.push_back(job);
        }
        return order;
    }

    void addListEntry(const std::string& entry)
    {
        // Everything below works on C strings, where a NUL would cut the name short.
        if (entry.find('\0') != std::string::npos)
            return report(printable(entry), "refused: the line holds a NUL byte");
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
            std::error_code ec;
            for (const auto& child : folderEntries(*folderPath, ec)) {
                const std::string childName = child.path().filename().string();
                if (!fl::matchesWildcard(last, childName))
                    continue;
                const fs::path path = *folderPath / childName;
                std::error_code typeError;
                if (child.is_directory(typeError) && !options_.recurse)
                    continue;
                matched = true;
                addPath(path, folder.empty() ? childName : folder + "/" + childName, entry);
            }
            if (ec)
                report(folderPath->string(), "the folder cannot be read: " + ec.message());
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
        struct stat st {};
        const bool known = ::stat(path.c_str(), &st) == 0;
        if (known && S_ISREG(st.st_mode))
            return addFile(path, name, &st);
        if (!known || !S_ISDIR(st.st_mode))
            return report(entry, "not a regular file or folder");
        if (!options_.recurse)
            return report(entry, "is a folder (the option r adds its tree)");
        if (options_.paths && !addDirectories(name + "/"))
            return;
        addTree(path, name);
    }

    // Adds the regular files below folder, in name order, one folder listing held at a time. A
    // folder that cannot be read is reported and the rest still taken; links to folders are not
    // followed, so no tree is taken twice.
    void addTree(const fs::path& folder, const std::string& name)
    {
        std::error_code ec;
        const auto children = folderEntries(folder, ec);
        if (ec)
            report(folder.string(), "the folder cannot be read: " + ec.message());
        for (const auto& child : children) {
            const fs::path& path = child.path();
            const std::string childName = name + "/" + path.filename().string();
            std::error_code statusError;
            if (!child.is_symlink(statusError) && child.is_directory(statusError))
                addTree(path, childName);
            else if (child.is_regular_file(statusError))
                addFile(path, childName);
        }
    }

    std::optional<zip_uint64_t> find(const std::string& name) const
    {
        const auto it = index_.find(fl::foldCase(name));
        if (it == index_.end())
            return std::nullopt;
        return it->second;
    }

    // The folders on the way to name that the archive does not hold yet.
    std::vector<std::string> missingDirectories(const std::string& name) const
    {
        std::vector<std::string> missing;
        // Files come folder by folder: the last folder made sure of needs no look-ups.
        const auto last = name.rfind('/');
        if (last != std::string::npos && last + 1 == knownFolder_.size() && name.compare(0, last + 1, knownFolder_) == 0)
            return missing;
        for (auto slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1)) {
            std::string dir = name.substr(0, slash + 1);
            if (!find(dir))
                missing.push_back(std::move(dir));
        }
        return missing;
    }

    bool fits(std::uint64_t newEntries, std::uint64_t newBytes, const std::string& what)
    {
        if (entries_ + newEntries <= kMaxEntries && bytes_ + newBytes <= kMaxBytes)
            return true;
        report(what, "skipped: the archive would outgrow the zip format without zip64");
        return false;
    }

    bool addDirectories(const std::string& name)
    {
        const auto missing = missingDirectories(name);
        std::uint64_t bytes = 0;
        for (const auto& dir : missing)
            bytes += kEntryOverhead + 2 * dir.size();
        if (!fits(missing.size(), bytes, name))
            return false;
        for (const auto& dir : missing) {
            const zip_int64_t index = zip_dir_add(zip_, dir.c_str(), ZIP_FL_ENC_GUESS);
            if (index < 0) {
                report(dir, zip_strerror(zip_));
                return false;
            }
            index_.emplace(fl::foldCase(dir), static_cast<zip_uint64_t>(index));
            ++entries_;
            bytes_ += kEntryOverhead + 2 * dir.size();
            changed_ = true;
        }
        knownFolder_ = name.substr(0, name.rfind('/') + 1);
        return true;
    }

    // Adds the file as entry name; known is its stat when the caller has it already.
    void addFile(const fs::path& file, std::string name, const struct stat* known = nullptr)
    {
        struct stat st {};
        if (known)
            st = *known;
        else if (::stat(file.c_str(), &st) != 0)
            return report(file.string(), fl::systemReason(errno));
        if (!S_ISREG(st.st_mode))
            return report(file.string(), "not a regular file");
        if (archive_.isSelf(st))
            return; // the archive never holds itself
        if (!options_.paths)
            name = file.filename().string();
        // A file that cannot be read is left out now, not found only while the archive is written.
        if (!readable(file, st))
            return report(file.string(), "cannot be read: " + fl::systemReason(errno));
        // An empty file has nothing to deflate; zip stores it too.
        const int level = st.st_size == 0 ? 0 : compressionLevel(file);

        const auto existing = find(name);
        const auto size = static_cast<std::uint64_t>(st.st_size);
        // Deflate may grow data that does not compress by a few bytes per 16 KiB block.
        const std::uint64_t bytes = size + size / 2048 + 64 + kEntryOverhead + 2 * name.size();
        std::uint64_t dirs = 0;
        std::uint64_t dirBytes = 0;
        if (options_.paths) {
            for (const auto& dir : missingDirectories(name)) {
                ++dirs;
                dirBytes += kEntryOverhead + 2 * dir.size();
            }
        }
        if (!fits(dirs + (existing ? 0 : 1), bytes + dirBytes, file.string()))
            return;
        if (options_.paths && !addDirectories(name))
            return;

        // Deflated by the workers while the archive is written; stored when that does not shrink it.
        wzzip::Job* job = level > 0 ? deflater_.add(file.string(), size, level) : nullptr;
        zip_source_t* source = wzzip::fileSource(zip_, file.string(), st, failure_, &deflater_, job);
        if (!source)
            return report(file.string(), zip_strerror(zip_));
        zip_uint64_t index = 0;
        if (existing) {
            index = *existing;
            if (zip_file_replace(zip_, index, source, 0) < 0 ||
                zip_file_rename(zip_, index, name.c_str(), ZIP_FL_ENC_GUESS) < 0) {
                zip_source_free(source);
                return report(file.string(), zip_strerror(zip_));
            }
        } else {
            const zip_int64_t added = zip_file_add(zip_, name.c_str(), source, ZIP_FL_ENC_GUESS);
            if (added < 0) {
                zip_source_free(source);
                return report(file.string(), zip_strerror(zip_));
            }
            index = static_cast<zip_uint64_t>(added);
            index_.emplace(fl::foldCase(name), index);
            ++entries_;
        }
        // The workers' data is copied as it is, deflated or stored.
        zip_set_file_compression(zip_, index, job ? ZIP_CM_DEFLATE : ZIP_CM_STORE, static_cast<zip_uint32_t>(level));
        if (jobs_.size() <= index)
            jobs_.resize(index + 1);
        jobs_[index] = job; // a replaced entry's old source, and its job, are gone
        bytes_ += bytes;
        changed_ = true;
    }

    const Options& options_;
    zip_t* zip_;
    const wzzip::Archive& archive_;
    wzzip::Deflater& deflater_;
    wzzip::Failure& failure_;
    std::vector<wzzip::Job*> jobs_; // by entry index
    std::unordered_map<std::string, zip_uint64_t> index_;
    std::string knownFolder_; // an entry folder the archive holds, with its '/' 
    std::uint64_t entries_ = 0;
    std::uint64_t bytes_ = 0;
    bool changed_ = false;
    bool problems_ = false;
};

int update(const Options& options, const std::string& list)
{
    // Held from here to the end: a second wzzip on the same archive waits, so no update is lost.
    wzzip::Archive archive(resolve(options.archive).value_or(options.archive).string());
    // Outlives the archive's sources, which hand their files back to it.
    wzzip::Deflater deflater(archive.folder());
    zip_error_t error;
    zip_error_init(&error);
    zip_t* zip = archive.open(&error, options.fresh);
    if (!zip) {
        std::cerr << "wzzip: " << options.archive << ": " << zip_error_strerror(&error) << '\n';
        zip_error_fini(&error);
        return 1;
    }
    zip_error_fini(&error);

    wzzip::Failure fileFailure;
    Archiver archiver(options, zip, archive, deflater, fileFailure);
    for (const auto& entry : wzzip::parseListFile(list))
        archiver.addListEntry(entry);

    // A new archive replaces the old one only whole: with every listed file in it.
    if (options.fresh && (archiver.problems() || !archiver.changed())) {
        std::cerr << "wzzip: " << options.archive << ": "
                  << (archiver.problems() ? "not replaced, as not every listed file could be stored"
                                          : "not replaced, as the list names no file")
                  << (archive.exists() ? "; it is left as it is\n" : "\n");
        zip_discard(zip);
        return 1;
    }
    if (!archiver.changed()) {
        zip_discard(zip);
        return archiver.problems() ? 1 : 0;
    }
    deflater.start(archiver.jobsInArchiveOrder());
    if (zip_close(zip) < 0) {
        if (!fileFailure.reason.empty())
            std::cerr << "wzzip: " << fileFailure.path << ": " << fileFailure.reason << " (the archive is unchanged)\n";
        else if (!archive.failure().reason.empty())
            std::cerr << "wzzip: " << archive.failure().path << ": " << archive.failure().reason << '\n';
        else
            std::cerr << "wzzip: " << options.archive << ": " << zip_strerror(zip) << " (the archive is unchanged)\n";
        zip_discard(zip);
        return 1;
    }
    return archiver.problems() ? 1 : 0;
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
        return update(*options, list);
    } catch (const fl::Error& e) {
        std::cerr << "wzzip: " << e.path() << ": " << e.reason() << '\n';
        return 1;
    }
}
