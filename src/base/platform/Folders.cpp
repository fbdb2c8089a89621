/*
 * Lists folders and creates folders. readEntries is the only code here that reads a directory
 * stream: it skips "." and "..", sorts the names by bytes and returns the errno that stopped it,
 * keeping whatever it read before that. listingOf turns those raw entries into FolderEntry values.
 * It takes the kind from the dirent type where the file system gives one, and calls stat or lstat
 * only for links and unknown types. readFolder, listFolder and listNonFolders all go through
 * listingOf; the last two first resolve the folder's letter case, check that it is a readable
 * folder, filter by kind and sort again ignoring case.
 */
#include "base/platform/Folders.h"

#include "base/Error.h"
#include "base/platform/Internal.h"
#include "base/platform/Text.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fl {

namespace platform {

int readEntries(const std::string& folder, std::vector<RawEntry>& entries)
{
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return errno;
    int error = 0;
    for (;;) {
        // errno is cleared because readdir returns null both at the end of the folder and on an
        // error; only a nonzero errno afterwards tells the two apart.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            error = errno;
            break;
        }
        const char* name = entry->d_name;
        // Skips exactly "." and ".."; names such as ".hidden" or "..x" are kept.
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        entries.push_back({name, entry->d_type});
    }
    ::closedir(dir);
    // Sorting after the loop gives byte order whatever order the file system returns, and it also
    // sorts the entries kept from a partial read.
    std::sort(entries.begin(), entries.end(), [](const RawEntry& a, const RawEntry& b) { return a.name < b.name; });
    return error;
}

std::string temporaryRoot()
{
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset, so "/tmp" is used then.
    return base && *base ? base : "/tmp";
}

} // namespace platform

using namespace platform;

namespace {

EntryKind kindOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return EntryKind::File;
    if (S_ISDIR(mode))
        return EntryKind::Folder;
    return EntryKind::Other;
}

// The listing of the folder stored at stored; path is the folder as the caller named it.
FolderListing listingOf(const std::string& path, const std::string& stored, Unreadable unreadable)
{
    std::vector<RawEntry> raw;
    const int error = readEntries(stored, raw);
    // Under Report, a folder that cannot be opened gives an empty listing with problem set; a read
    // that fails midway keeps the entries read so far.
    if (error != 0 && unreadable == Unreadable::Throw)
        fail("Reading the folder", path, error);
    FolderListing listing;
    if (error != 0)
        listing.problem = systemReason(error);
    listing.entries.reserve(raw.size());
    for (auto& entry : raw) {
        // Starts as a non-link of kind Other; FIFOs, devices, sockets and any other dirent type
        // reach the default case and keep Other.
        FolderEntry listed{std::move(entry.name), EntryKind::Other, false};
        switch (entry.type) {
        case DT_REG:
            listed.kind = EntryKind::File;
            break;
        case DT_DIR:
            listed.kind = EntryKind::Folder;
            break;
        case DT_LNK:
            listed.link = true;
            // kindOf follows the link with stat, so a link to nothing is reported as Missing with
            // link set.
            listed.kind = kindOf(joinPath(stored.empty() ? "." : stored, listed.name));
            break;
        case DT_UNKNOWN: {
            // Some file systems do not say: ask the entry itself.
            const std::string full = joinPath(stored.empty() ? "." : stored, listed.name);
            struct stat st {};
            // lstat looks at the entry itself, not at what it names; an entry removed since the
            // listing was read becomes Missing.
            if (::lstat(full.c_str(), &st) != 0)
                listed.kind = EntryKind::Missing;
            else if (!S_ISLNK(st.st_mode))
                listed.kind = kindOfMode(st.st_mode);
            else {
                listed.link = true;
                listed.kind = kindOf(full);
            }
            break;
        }
        default:
            break;
        }
        listing.entries.push_back(std::move(listed));
    }
    return listing;
}

// The stored names of the entries of a folder whose kind accept() takes, sorted ignoring case.
template <typename Accept>
std::vector<std::string> listEntries(const std::string& path, Accept accept)
{
    const std::string resolved = resolvePath(path);
    // kindOf follows links, so a link to a folder can be listed; a missing path or a file fails
    // here with ENOTDIR.
    if (kindOf(resolved) != EntryKind::Folder)
        fail("Reading the folder", path, ENOTDIR);
    // Needs both read and search permission, so a folder that cannot be listed fails here with its
    // own errno before any entry is read.
    if (::access(resolved.c_str(), R_OK | X_OK) != 0)
        fail("Reading the folder", path, errno);
    std::vector<std::string> names;
    for (auto& entry : listingOf(path, resolved, Unreadable::Throw).entries) {
        if (accept(entry.kind))
            names.push_back(std::move(entry.name));
    }
    // The raw listing is in byte order, and a stable sort on folded names keeps that order among
    // names that fold the same, so "Readme" stays before "readme".
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return foldCase(a) < foldCase(b); });
    return names;
}

} // namespace

FolderListing readFolder(const std::string& path, NameCase names, Unreadable unreadable)
{
    // Only IgnoringCase resolves letter case; path itself is kept for error messages.
    return listingOf(path, storedPath(path, names), unreadable);
}

std::vector<std::string> listFolder(const std::string& path, bool folders)
{
    // Files are regular files only: a FIFO or a device in a list could stop or flood a copy.
    const EntryKind wanted = folders ? EntryKind::Folder : EntryKind::File;
    return listEntries(path, [wanted](EntryKind kind) { return kind == wanted; });
}

std::vector<std::string> listNonFolders(const std::string& path)
{
    return listEntries(path, [](EntryKind kind) { return kind != EntryKind::Folder; });
}

void createFolder(const std::string& path)
{
    // The mode 0777 is further limited by the process umask.
    if (::mkdir(resolvePath(path).c_str(), 0777) != 0)
        fail("Creating the folder", path, errno);
}

std::string makeTemporaryFolder(const std::string& prefix)
{
    // mkdtemp replaces the trailing six X's in place and creates the folder with mode 0700, so
    // pattern becomes the returned path.
    std::string pattern = joinPath(temporaryRoot(), prefix + "XXXXXX");
    if (!::mkdtemp(pattern.data()))
        throw Error("Making a temporary folder", pattern, systemReason(errno));
    return pattern;
}

} // namespace fl
