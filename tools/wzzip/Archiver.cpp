#include "Archiver.h"

#include "ListFile.h"

#include "base/Error.h"
#include "base/Platform.h"

#include <cerrno>
#include <utility>

#include <unistd.h>

namespace fs = std::filesystem;

namespace wzzip {

namespace {

constexpr int kDeflateLevel = 6;
constexpr int kJpegLevel = 3;
// Without zip64 an archive holds at most 65535 entries, folders included, and 4 GiB.
constexpr std::uint64_t kMaxEntries = 0xFFFF;
constexpr std::uint64_t kMaxBytes = 0xFFFF0000u;
// Room for an entry's two headers and its data descriptor, besides its name (counted twice).
constexpr std::uint64_t kEntryOverhead = 30 + 46 + 24;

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

} // namespace

Archiver::Archiver(const Options& options, zip_t* zip, const Archive& archive, Deflater& deflater, Failure& failure,
                   std::ostream& errors)
    : options_(options)
    , zip_(zip)
    , archive_(archive)
    , deflater_(deflater)
    , failure_(failure)
    , errors_(errors)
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

std::vector<Job*> Archiver::jobsInArchiveOrder() const
{
    std::vector<Job*> order;
    for (Job* job : jobs_) {
        if (job)
            order.push_back(job);
    }
    return order;
}

void Archiver::addListEntry(const std::string& entry)
{
    // Everything below works on C strings, where a NUL would cut the name short.
    if (entry.find('\0') != std::string::npos)
        return report(printable(entry), "refused: the line holds a NUL byte");
    const std::string name = safeEntryName(entry);
    if (name.empty())
        return report(entry, "refused: the name is absolute or climbs out with '..'");
    const auto slash = name.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : name.substr(0, slash);
    const std::string last = name.substr(slash == std::string::npos ? 0 : slash + 1);

    if (!hasWildcard(last)) {
        const auto path = resolve(name);
        if (!path)
            return report(entry, "nothing matches");
        return addPath(*path, name, entry);
    }
    const auto folderPath = folder.empty() ? std::optional<fs::path>(fs::path()) : resolve(folder);
    bool matched = false;
    if (folderPath && (folder.empty() || isFolder(*folderPath))) {
        // The folder is as stored already: listed by its exact name.
        const fl::FolderListing listing =
            fl::readFolder(folderPath->string(), fl::NameCase::Exact, fl::Unreadable::Report);
        for (const auto& child : listing.entries) {
            if (!fl::matchesWildcard(last, child.name))
                continue;
            if (child.kind == fl::EntryKind::Folder && !options_.recurse)
                continue;
            matched = true;
            addPath(*folderPath / child.name, folder.empty() ? child.name : folder + "/" + child.name, entry);
        }
        if (!listing.problem.empty())
            report(folderPath->string(), "the folder cannot be read: " + listing.problem);
    }
    if (!matched)
        report(entry, "nothing matches");
}

void Archiver::report(const std::string& what, const std::string& why)
{
    errors_ << "wzzip: " << what << ": " << why << '\n';
    problems_ = true;
}

void Archiver::addPath(const fs::path& path, const std::string& name, const std::string& entry)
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
void Archiver::addTree(const fs::path& folder, const std::string& name)
{
    const fl::FolderListing listing = fl::readFolder(folder.string(), fl::NameCase::Exact, fl::Unreadable::Report);
    if (!listing.problem.empty())
        report(folder.string(), "the folder cannot be read: " + listing.problem);
    for (const auto& child : listing.entries) {
        const std::string childName = name + "/" + child.name;
        if (!child.link && child.kind == fl::EntryKind::Folder)
            addTree(folder / child.name, childName);
        else if (child.kind == fl::EntryKind::File)
            addFile(folder / child.name, childName);
    }
}

std::optional<zip_uint64_t> Archiver::find(const std::string& name) const
{
    const auto it = index_.find(fl::foldCase(name));
    if (it == index_.end())
        return std::nullopt;
    return it->second;
}

// The folders on the way to name that the archive does not hold yet.
std::vector<std::string> Archiver::missingDirectories(const std::string& name) const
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

bool Archiver::fits(std::uint64_t newEntries, std::uint64_t newBytes, const std::string& what)
{
    if (entries_ + newEntries <= kMaxEntries && bytes_ + newBytes <= kMaxBytes)
        return true;
    report(what, "skipped: the archive would outgrow the zip format without zip64");
    return false;
}

bool Archiver::addDirectories(const std::string& name)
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
void Archiver::addFile(const fs::path& file, std::string name, const struct stat* known)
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
    Job* job = level > 0 ? deflater_.add(file.string(), size, level) : nullptr;
    zip_source_t* source = fileSource(zip_, file.string(), st, failure_, &deflater_, job);
    if (!source)
        return report(file.string(), zip_strerror(zip_));
    zip_uint64_t index = 0;
    if (existing) {
        index = *existing;
        if (zip_file_replace(zip_, index, source, 0) < 0
            || zip_file_rename(zip_, index, name.c_str(), ZIP_FL_ENC_GUESS) < 0) {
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

int update(const Options& options, const std::string& list, std::ostream& errors)
{
    // Held from here to the end: a second wzzip on the same archive waits, so no update is lost.
    Archive archive(resolve(options.archive).value_or(options.archive).string());
    // Outlives the archive's sources, which hand their files back to it.
    Deflater deflater(archive.folder());
    zip_error_t error;
    zip_error_init(&error);
    zip_t* zip = archive.open(&error, options.fresh);
    if (!zip) {
        errors << "wzzip: " << options.archive << ": " << zip_error_strerror(&error) << '\n';
        zip_error_fini(&error);
        return 1;
    }
    zip_error_fini(&error);

    Failure fileFailure;
    Archiver archiver(options, zip, archive, deflater, fileFailure, errors);
    for (const auto& entry : parseListFile(list))
        archiver.addListEntry(entry);

    // A new archive replaces the old one only whole: with every listed file in it.
    if (options.fresh && (archiver.problems() || !archiver.changed())) {
        errors << "wzzip: " << options.archive << ": "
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
            errors << "wzzip: " << fileFailure.path << ": " << fileFailure.reason << " (the archive is unchanged)\n";
        else if (!archive.failure().reason.empty())
            errors << "wzzip: " << archive.failure().path << ": " << archive.failure().reason << '\n';
        else
            errors << "wzzip: " << options.archive << ": " << zip_strerror(zip) << " (the archive is unchanged)\n";
        zip_discard(zip);
        return 1;
    }
    return archiver.problems() ? 1 : 0;
}

} // namespace wzzip
