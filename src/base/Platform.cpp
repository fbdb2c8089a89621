/*
 * Wraps the POSIX calls the wizard uses: case-blind lookup of stored names, writes through a
 * temporary file renamed into place, bounded reads, folder listing, links, process starts, scratch
 * folders held by a file lock, and the mount table. Most entry points first pass a path through
 * resolvePath, which swaps each existing component for its stored spelling, so callers may name
 * files in any letter case. Failures become fl::Error through fail, which carries the operation,
 * the path and the errno text. Process starts build everything in Launch before fork, so the
 * children make only async-signal-safe calls.
 */
#include "base/Platform.h"

#include "base/Error.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <random>
#include <set>
#include <utility>

#include <dirent.h>
#include <pwd.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fl {

namespace {

// Text files the wizard parses are small; anything this large is not one of them.
constexpr std::size_t kMaxTextFileSize = 64u << 20;

// Folds ASCII letters only. Other bytes, including those of multibyte names, must match exactly.
char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isSeparator(char c)
{
    return c == kSeparator || c == '/';
}

// A lone root survives: "/" stays "/", while "a//" becomes "a".
std::string stripTrailingSeparators(std::string path)
{
    while (path.size() > 1 && isSeparator(path.back()))
        path.pop_back();
    return path;
}

// Splits "a/b/c" into its folder ("a/b", or "" for a bare name, "/" for a root entry) and name.
void splitParent(const std::string& path, std::string& parent, std::string& name)
{
    parent = parentFolder(path);
    // With no separator, find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is
    // the name.
    name = path.substr(path.find_last_of(kSeparator) + 1);
}

enum class Kind { Missing, File, Folder, Other };

// Uses stat, so a link counts as what it points to and a dangling link as Missing.
Kind kindOf(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return Kind::Missing;
    if (S_ISREG(st.st_mode))
        return Kind::File;
    if (S_ISDIR(st.st_mode))
        return Kind::Folder;
    return Kind::Other;
}

bool exists(const std::string& path)
{
    struct stat st {};
    // lstat sees the entry itself, so a dangling link exists here even though kindOf calls it
    // Missing.
    return ::lstat(path.c_str(), &st) == 0;
}

// Raw entry names of a folder, in byte order, without "." and "..". Empty when unreadable.
std::vector<std::string> rawEntries(const std::string& folder)
{
    std::vector<std::string> names;
    // Empty text stands for the current directory, which is where matchEntry looks for the first
    // component of a relative path.
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    // Byte order fixes which case-blind match matchEntry takes. With "Head.tga" and "head.TGA"
    // both stored and "HEAD.TGA" asked, "Head.tga" wins, because 'H' sorts before 'h'.
    std::sort(names.begin(), names.end());
    return names;
}

// The stored entry of folder that matches name: exact first, else the first case-blind match
// (in byte order) that accept() takes. Empty when there is none.
template <typename Accept>
std::string matchEntry(const std::string& folder, const std::string& name, Accept accept)
{
    const std::string exact = folder.empty() ? name : joinPath(folder, name);
    // The exact spelling wins even when other case variants are stored, so a name the caller
    // already spells right is never redirected.
    if (exists(exact) && accept(exact))
        return name;
    // The folder is read only after an exact miss, and each such lookup costs one full listing.
    for (const auto& entry : rawEntries(folder)) {
        if (equalsIgnoringCase(entry, name) && accept(folder.empty() ? entry : joinPath(folder, entry)))
            return entry;
    }
    return {};
}

// Finds the last component of path among entries of the kinds accept() takes.
template <typename Accept>
std::string findEntry(const std::string& path, Accept accept)
{
    const std::string trimmed = stripTrailingSeparators(path);
    if (trimmed.empty())
        return {};
    // The root has no parent to search, so it is its own stored name.
    if (trimmed == "/")
        return "/";
    std::string parent, name;
    splitParent(trimmed, parent, name);
    // "." and ".." are not stored entries to match; they count only when they lead to a folder.
    if (name == "." || name == "..")
        return kindOf(trimmed) == Kind::Folder ? name : std::string();
    // The parent is resolved case-blind first, so "Models/Players/x" finds the entry x in a stored
    // "models/players".
    const std::string folder = parent.empty() ? parent : resolvePath(parent);
    if (!folder.empty() && kindOf(folder) != Kind::Folder)
        return {};
    return matchEntry(folder, name, accept);
}

// Marked noreturn so that callers can use it wherever a throw would stand, as in the loops below.
[[noreturn]] void fail(const std::string& operation, const std::string& path, int errnum)
{
    throw Error(operation, path, systemReason(errnum));
}

// Loops because write may store fewer bytes than asked. An interrupted call is retried, and any
// other failure throws with the target's path.
void writeAll(int fd, std::string_view bytes, const std::string& path)
{
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("Writing the file", path, errno);
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
}

std::string randomSuffix()
{
    // Seeded once per process and kept static, so successive calls go on along one sequence
    // instead of reseeding.
    static std::mt19937 generator{std::random_device{}()};
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix;
    for (int i = 0; i < 8; ++i)
        suffix += digits[generator() % (sizeof digits - 1)];
    return suffix;
}

// Fixed length, whatever the final name: a name that fits the file system gets a temporary name
// that fits too.
std::string temporaryName()
{
    // Always 15 characters, such as ".fla3k9z0qm.tmp". The leading dot keeps it out of plain
    // directory listings.
    return ".fl" + randomSuffix() + ".tmp";
}

// Makes a rename inside folder durable. Folders that cannot be opened or synced (some network
// file systems) have nothing more to offer; the rename itself has succeeded.
void syncFolder(const std::string& folder)
{
    // Empty text means the current directory, matching how splitParent leaves a bare name's
    // folder.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Writes path through a temporary file in its folder that fill() writes, then renamed over it
// (or, without replace, linked where no name is yet).
template <typename Fill>
void writeAtomicallyWith(const std::string& path, Fill fill, bool replace = true, bool resolve = true)
{
    // With resolve false the path is written exactly as given, for callers that already hold the
    // stored spelling.
    const std::string target = resolve ? resolvePath(path) : path;
    struct stat old {};
    // A new file may not take the place of anything, a link to nothing included.
    if (!replace && ::lstat(target.c_str(), &old) == 0)
        throw Error("Writing the file", path, "a file of that name exists already");
    // stat follows a link, so replacing a link checks and copies the mode of the file it points
    // to. The rename below then replaces the link entry itself.
    const bool hadOld = ::stat(target.c_str(), &old) == 0;
    if (hadOld) {
        if (S_ISDIR(old.st_mode))
            fail("Writing the file", path, EISDIR);
        // A read-only file is not replaced behind the user's back.
        if (::access(target.c_str(), W_OK) != 0)
            fail("Writing the file", path, errno);
    }

    std::string folder, name;
    splitParent(target, folder, name);
    std::string temp;
    int fd = -1;
    // Up to 100 fresh names are tried. Only EEXIST moves on to another; any other open error, such
    // as a folder without write permission, throws at once.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = joinPath(folder, temporaryName());
        // O_EXCL gives the caller a file of its own: a name that appeared meanwhile is not reused.
        // Mode 0666 is narrowed by the umask.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            fail("Writing the file", path, errno);
    }
    if (fd < 0)
        fail("Writing the file", path, EEXIST);

    // Any failure in fill or fsync closes and removes the temporary file before the error travels
    // on, so no stray ".tmp" file is left.
    try {
        fill(fd);
        // A replaced file keeps its permission bits, set on the temporary file before it takes the
        // name. A new file keeps the umask-based mode.
        if (hadOld)
            ::fchmod(fd, old.st_mode & 07777);
        // The data reaches the disk before the rename, so a crash leaves either the old contents
        // or the complete new ones under the name.
        if (::fsync(fd) != 0)
            fail("Writing the file", path, errno);
    } catch (...) {
        ::close(fd);
        ::unlink(temp.c_str());
        throw;
    }
    // close can report a delayed write error, so its result is checked too.
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        fail("Writing the file", path, err);
    }
    if (!replace) {
        // A hard link is made only where no name exists yet: nothing that appeared since the
        // check above is replaced.
        const int linked = ::link(temp.c_str(), target.c_str());
        // errno is saved before unlink, which may overwrite it.
        const int err = errno;
        ::unlink(temp.c_str());
        if (linked != 0 && err == EEXIST)
            throw Error("Writing the file", path, "a file of that name exists already");
        if (linked != 0)
            fail("Writing the file", path, err);
    } else if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        fail("Writing the file", path, err);
    }
    // Runs after both branches, so the new directory entry itself is synced.
    syncFolder(folder);
}

void writeAtomically(const std::string& path, std::string_view bytes, bool replace = true, bool resolve = true)
{
    // replace and resolve default to true: a plain write replaces any file at the resolved stored
    // name.
    writeAtomicallyWith(path, [&](int fd) { writeAll(fd, bytes, path); }, replace, resolve);
}

// Opens a regular file to read, without blocking on a FIFO (so that one cannot stop the wizard
// before it is refused), saying what stands there when it is not a file.
int openRegularFile(const std::string& path, const std::string& resolved, std::uint64_t& size)
{
    // O_NONBLOCK is cleared again below once fstat shows a regular file, so later reads block
    // normally.
    const int fd = ::open(resolved.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        struct stat link {};
        // ENOENT from open while lstat still finds the name means a link whose target is gone,
        // which gets its own message.
        if (err == ENOENT && ::lstat(resolved.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
            throw Error("Reading the file", path, "it is a link to a file that does not exist");
        fail("Reading the file", path, err);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        fail("Reading the file", path, err);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        if (S_ISDIR(st.st_mode))
            fail("Reading the file", path, EISDIR);
        throw Error("Reading the file", path, "it is not a regular file");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The size is taken at open. The file may still grow, which readFile and copyInPieces handle
    // with their own limits.
    size = static_cast<std::uint64_t>(st.st_size);
    return fd;
}

// Reads at most maxBytes. With refuseLarger, a file larger at open, or one that fills maxBytes and
// still yields another byte, throws tooLarge. Without it, the first maxBytes bytes come back as a
// prefix.
std::string readFile(const std::string& path, std::size_t maxBytes, bool refuseLarger, const char* tooLarge)
{
    std::uint64_t size = 0;
    const int fd = openRegularFile(path, resolvePath(path), size);
    if (refuseLarger && size > maxBytes) {
        ::close(fd);
        throw Error("Reading the file", path, tooLarge);
    }
    std::string bytes;
    char buffer[65536];
    while (bytes.size() < maxBytes) {
        // Each read asks for no more than the room left, so bytes never exceeds maxBytes.
        const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, maxBytes - bytes.size()));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            fail("Reading the file", path, err);
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    // Example: maxBytes 10 and a file that grew from 10 to 11 bytes after open. The loop stops at
    // 10, the one-byte read succeeds, and the file is refused.
    if (refuseLarger && bytes.size() == maxBytes) {
        char extra;
        if (::read(fd, &extra, 1) == 1) {
            ::close(fd);
            throw Error("Reading the file", path, tooLarge);
        }
    }
    ::close(fd);
    return bytes;
}

} // namespace

char foldCase(char c)
{
    return lowerAscii(c);
}

std::string foldCase(std::string_view text)
{
    std::string folded(text);
    for (char& c : folded)
        c = lowerAscii(c);
    return folded;
}

// Lengths are compared first, so names that differ in length never match, whatever their letters.
bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    }
    return true;
}

// '*' matches any run of bytes, including none; '?' matches any one byte; other bytes match
// ignoring ASCII case.
bool matchesWildcard(std::string_view pattern, std::string_view name)
{
    // Greedy match with one backtrack point for the last '*': never exponential.
    std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || lowerAscii(pattern[p]) == lowerAscii(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string_view::npos) {
            // On a mismatch after a '*', the star takes one more name byte and matching restarts
            // after it. "*.tga" against "a.b.tga" fails at 'a' and at 'b', then lines ".tga" up
            // with the end.
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest, so "a*" matches "a".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// A bare name and the root have no parent (empty text), and an entry directly below the root has
// "/". "/a" gives "/", "a/b/c" gives "a/b", and "a" gives "".
std::string parentFolder(const std::string& path)
{
    const auto pos = path.find_last_of(kSeparator);
    if (pos == std::string::npos || path.size() == 1)
        return {};
    return pos == 0 ? std::string(1, kSeparator) : path.substr(0, pos);
}

// Leading separators of name are dropped and one separator is added only when folder lacks one.
// joinPath("/", "/tmp") gives "/tmp". An empty folder returns name unchanged, even an absolute
// one.
std::string joinPath(std::string_view folder, std::string_view name)
{
    if (folder.empty())
        return std::string(name);
    while (!name.empty() && isSeparator(name.front()))
        name.remove_prefix(1);
    std::string joined(folder);
    if (name.empty())
        return joined;
    if (!isSeparator(joined.back()))
        joined += kSeparator;
    joined += name;
    return joined;
}

std::string currentDirectory()
{
    std::vector<char> buffer(PATH_MAX);
    // getcwd fails with ERANGE when the buffer is too small, and the buffer then doubles until the
    // path fits.
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE)
            fail("Reading the current folder", ".", errno);
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

std::string programFile()
{
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        // readlink adds no terminating null and silently truncates. A result that fills the buffer
        // may be cut, so the buffer doubles and the call repeats.
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            fail("Finding the program file", "/proc/self/exe", errno);
        if (static_cast<std::size_t>(n) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}

void setCurrentDirectory(const std::string& path)
{
    // The path is resolved case-blind before chdir.
    if (::chdir(resolvePath(path).c_str()) != 0)
        fail("Changing to the folder", path, errno);
}

// Walks the components left to right, replacing each with the stored spelling that matchEntry
// finds in the part resolved so far. Once a component matches nothing, the rest is copied as
// given. With /home/u/Models stored and x.md3 absent, "/home/u/models/x.md3" gives
// "/home/u/Models/x.md3".
std::string resolvePath(const std::string& path)
{
    if (path.empty())
        return path;
    // An absolute path starts from the root. A relative one starts empty, which matchEntry takes
    // as the current directory.
    std::string resolved = isSeparator(path.front()) ? "/" : "";
    bool found = true;
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = start;
        while (end < path.size() && !isSeparator(path[end]))
            ++end;
        const std::string component = path.substr(start, end - start);
        start = end + 1;
        // Empty components are skipped, so "a//b" comes out as "a/b".
        if (component.empty())
            continue;
        std::string stored = component;
        // "." and ".." are kept as written, and after the first miss found stays false, so nothing
        // below it is looked up.
        if (found && component != "." && component != "..") {
            stored = matchEntry(resolved, component, [](const std::string&) { return true; });
            if (stored.empty()) {
                found = false;
                stored = component;
            }
        }
        resolved = resolved.empty() ? stored : joinPath(resolved, stored);
    }
    return resolved;
}

// Returns only the stored last component, not the whole path, or empty text when no regular file
// matches. A trailing separator names a folder, so it never matches a file.
std::string findFile(const std::string& path)
{
    if (!path.empty() && isSeparator(path.back()))
        return {};
    return findEntry(path, [](const std::string& p) { return kindOf(p) == Kind::File; });
}

std::string findFolder(const std::string& path)
{
    // Accepts an entry of any kind that stat reaches, files included. Only a missing entry or a
    // dangling link gives empty text.
    return findEntry(path, [](const std::string& p) { return kindOf(p) != Kind::Missing; });
}

bool folderExists(const std::string& path)
{
    // A link to a folder counts, because kindOf follows links.
    return !findEntry(path, [](const std::string& p) { return kindOf(p) == Kind::Folder; }).empty();
}

namespace {

// The stored names of the entries of a folder whose kind accept() takes, sorted ignoring case.
template <typename Accept>
std::vector<std::string> listEntries(const std::string& path, Accept accept)
{
    const std::string resolved = resolvePath(path);
    // Kinds come from stat, so a link counts as what it points to, and a dangling link as Missing.
    if (kindOf(resolved) != Kind::Folder)
        fail("Reading the folder", path, ENOTDIR);
    // rawEntries returns nothing for an unreadable folder. Checking access first turns that case
    // into an error instead of an empty list.
    if (::access(resolved.c_str(), R_OK | X_OK) != 0)
        fail("Reading the folder", path, errno);
    std::vector<std::string> names;
    for (auto& name : rawEntries(resolved)) {
        if (accept(kindOf(joinPath(resolved, name))))
            names.push_back(std::move(name));
    }
    // stable_sort keeps byte order among names that fold alike, so "A.txt" stays before "a.txt".
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return foldCase(a) < foldCase(b);
    });
    return names;
}

} // namespace

std::vector<std::string> listFolder(const std::string& path, bool folders)
{
    // Files are regular files only: a FIFO or a device in a list could stop or flood a copy.
    const Kind wanted = folders ? Kind::Folder : Kind::File;
    return listEntries(path, [wanted](Kind kind) { return kind == wanted; });
}

std::vector<std::string> listNonFolders(const std::string& path)
{
    // Everything but folders: regular files, devices, FIFOs and dangling links alike.
    return listEntries(path, [](Kind kind) { return kind != Kind::Folder; });
}

void createFolder(const std::string& path)
{
    // Mode 0777 is narrowed by the umask. An existing entry makes mkdir fail with EEXIST.
    if (::mkdir(resolvePath(path).c_str(), 0777) != 0)
        fail("Creating the folder", path, errno);
}

void linkFile(const std::string& target, const std::string& path)
{
    // Only the link's own path is resolved. target is stored as given, so a relative target is
    // taken from the link's folder.
    const std::string link = resolvePath(path);
    std::string folder, name;
    splitParent(link, folder, name);
    // Made beside the link under a fresh name and renamed over it, so the link never goes missing.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temp = joinPath(folder, temporaryName());
        if (::symlink(target.c_str(), temp.c_str()) != 0) {
            // symlink fails with EEXIST on a taken name, which moves on to another of the 100
            // tries.
            if (errno == EEXIST)
                continue;
            fail("Linking the file", path, errno);
        }
        // rename swaps the new link in for any file or link of that name in one step.
        if (::rename(temp.c_str(), link.c_str()) != 0) {
            const int err = errno;
            ::unlink(temp.c_str());
            fail("Linking the file", path, err);
        }
        return;
    }
    fail("Linking the file", path, EEXIST);
}

bool isSymbolicLink(const std::string& path)
{
    struct stat st {};
    // lstat looks at the entry itself; only the spelling of the path is resolved.
    return ::lstat(stripTrailingSeparators(resolvePath(path)).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

namespace {

// Copies in pieces: a file of any size is copied in a small, fixed amount of memory. A source
// larger than maxBytes is refused.
void copyInPieces(const std::string& source, const std::string& target, std::uint64_t maxBytes)
{
    // The outer catch turns any fl::Error from reading or writing into one "Copying the file"
    // error that names both paths and keeps the reason.
    try {
        std::uint64_t size = 0;
        const int in = openRegularFile(source, resolvePath(source), size);
        // Closes the source before throwing, since the throw leaves before the close further down.
        const auto tooLarge = [&] {
            ::close(in);
            throw Error("Reading the file", source, "the file is larger than the wizard reads (256 MB)");
        };
        if (size > maxBytes)
            tooLarge();
        // The source stays open while writeAtomicallyWith runs, and this catch closes it on any
        // failure there, including the temporary file's removal path.
        try {
            writeAtomicallyWith(target, [&](int out) {
                std::vector<char> buffer(1 << 16);
                std::uint64_t copied = 0;
                for (;;) {
                    const ssize_t n = ::read(in, buffer.data(), buffer.size());
                    if (n < 0 && errno == EINTR)
                        continue;
                    if (n < 0)
                        fail("Reading the file", source, errno);
                    if (n == 0)
                        break;
                    copied += static_cast<std::uint64_t>(n);
                    // The limit is checked as bytes arrive, because the size was read at open and
                    // the file may have grown since.
                    if (copied > maxBytes)
                        throw Error("Reading the file", source, "the file grew while it was copied");
                    writeAll(out, std::string_view(buffer.data(), static_cast<std::size_t>(n)), target);
                }
            });
        } catch (...) {
            ::close(in);
            throw;
        }
        ::close(in);
    } catch (const Error& error) {
        throw Error("Copying the file", source + " to " + target, error.reason());
    }
}

} // namespace

void copyFile(const std::string& source, const std::string& target)
{
    copyInPieces(source, target, kMaxFileSize);
}

// Tries a hard link first, which shares the data without copying. When the link fails (another
// file system, an existing target, no permission), it copies with no size limit, replacing an
// existing target.
void linkOrCopyFile(const std::string& source, const std::string& target)
{
    const std::string from = resolvePath(source);
    struct stat st {};
    // Only a regular file is linked: anything else gets copyFile's refusal.
    if (::stat(from.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::link(from.c_str(), resolvePath(target).c_str()) == 0)
        return;
    copyInPieces(source, target, std::numeric_limits<std::uint64_t>::max());
}

namespace {

// Every line gets CR LF, the last one included. An empty list gives an empty file.
std::string textFileBytes(const std::vector<std::string>& lines)
{
    std::string bytes;
    for (const auto& line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    return bytes;
}

} // namespace

void writeTextFile(const std::string& path, const std::vector<std::string>& lines)
{
    writeAtomically(path, textFileBytes(lines));
}

void writeTextFileAsStored(const std::string& path, const std::vector<std::string>& lines)
{
    // Writes to the path as spelled, without case-blind resolution.
    writeAtomically(path, textFileBytes(lines), true, false);
}

void writeBytes(const std::string& path, std::string_view bytes)
{
    writeAtomically(path, bytes);
}

void writeNewFile(const std::string& path, std::string_view bytes)
{
    // Refuses to replace anything at the name, a dangling link included.
    writeAtomically(path, bytes, false);
}

std::string readBytes(const std::string& path)
{
    return readFile(path, kMaxFileSize, true, "the file is larger than the wizard reads (256 MB)");
}

std::string readBytesAtMost(const std::string& path, std::size_t maxBytes)
{
    // The message gives maxBytes in whole MB, rounded down: 1.5 MB reads "1 MB".
    return readFile(path, maxBytes, true,
                    ("the file is larger than " + std::to_string(maxBytes >> 20) + " MB, more than such a file can be").c_str());
}

std::string readBytesPrefix(const std::string& path, std::size_t maxBytes)
{
    // Never refuses: a longer file yields its first maxBytes bytes.
    return readFile(path, maxBytes, false, "");
}

// Opens at construction and keeps the size seen then, and read never goes past that size.
FileReader::FileReader(const std::string& path)
    : path_(path)
{
    fd_ = openRegularFile(path, resolvePath(path), size_);
}

// Opens the path exactly as given, skipping case-blind resolution.
FileReader::FileReader(const std::string& path, AsStored)
    : path_(path)
{
    fd_ = openRegularFile(path, path, size_);
}

FileReader::~FileReader() { ::close(fd_); }

// pread takes an explicit offset, so reads share no file position and may come in any order. A
// start at or past the size gives empty text, and a count past the end is cut: size 100, at 90,
// count 50 gives 10 bytes.
std::string FileReader::read(std::uint64_t at, std::size_t count) const
{
    if (at >= size_)
        return {};
    std::string bytes(static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - at)), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(at + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("Reading the file", path_, errno);
        }
        // A file that shrank since open ends the loop early, and the result is cut to what was
        // read.
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

// Ends a line at CR, LF or CR LF. A final line without an ending is kept, and a trailing ending
// adds no empty line: "a" CR LF "b" LF LF "c" gives a, b, an empty line, and c.
std::vector<std::string> splitLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = start;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        // The length is checked before the line is copied.
        if (end - start > kMaxLineLength)
            throw Error("Reading the lines", "", "a line is longer than " + std::to_string(kMaxLineLength) + " bytes");
        lines.emplace_back(text.substr(start, end - start));
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return lines;
}

// {"a", "b", "c"} gives "a, b and c", and a single item stands alone.
std::string listInWords(const std::vector<std::string>& items)
{
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            text += i + 1 == items.size() ? " and " : ", ";
        text += items[i];
    }
    return text;
}

std::vector<std::string> readLines(const std::string& path)
{
    // splitLines errors carry no path, so they are thrown again below with this file's path.
    const std::string bytes = readFile(path, kMaxTextFileSize, true, "the file is too large to be a text file of the wizard");
    try {
        return splitLines(bytes);
    } catch (const Error& error) {
        throw Error("Reading the file", path, error.reason());
    }
}

namespace {

// A program's file, its working folder and its argument vector, checked and made before fork.
struct Launch {
    // The program and the folder are resolved case-blind and checked before fork, so a missing one
    // is an ordinary error in the wizard rather than a failing child.
    Launch(const std::string& program, const std::vector<std::string>& args, const std::string& workingDirectory)
        : file(resolvePath(program))
        , folder(resolvePath(workingDirectory))
    {
        // The child changes folder before it starts the program: a relative program path must not
        // then resolve against the new folder.
        if (!file.empty() && file.front() != '/')
            file = joinPath(currentDirectory(), file);
        if (kindOf(file) != Kind::File)
            fail("Starting the program", program, ENOENT);
        if (kindOf(folder) != Kind::Folder)
            fail("Starting the program", workingDirectory, ENOENT);
        // argv starts with the resolved program path, then args, then a closing null, as execv
        // requires.
        strings.push_back(file);
        strings.insert(strings.end(), args.begin(), args.end());
        for (auto& text : strings)
            argv.push_back(text.data());
        argv.push_back(nullptr);
    }
    // argv points into the buffers of strings, so a copy would point into the wrong object;
    // copying is therefore deleted.
    Launch(const Launch&) = delete;
    Launch& operator=(const Launch&) = delete;

    std::string file;
    std::string folder;
    std::vector<std::string> strings;
    std::vector<char*> argv;
};

} // namespace

namespace {

// Removes everything inside the folder open at fd, folders depth first. It runs in a child of
// a process with threads, after fork: system calls only, no allocation.
void removeFolderContents(int fd, int depth)
{
    // getdents64 reads raw entries into this stack buffer instead of readdir, keeping to system
    // calls.
    alignas(dirent64) char buffer[4096];
    // Entries are removed while the folder is read; passes start over until one removes nothing.
    for (bool removed = true; removed;) {
        removed = false;
        ::lseek(fd, 0, SEEK_SET);
        ssize_t n;
        while ((n = ::getdents64(fd, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < n;) {
                const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
                at += entry->d_reclen;
                const char* name = entry->d_name;
                if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                    continue;
                // unlinkat without flags removes files and links, never following a link. A folder
                // fails with EISDIR and is emptied and removed below.
                if (::unlinkat(fd, name, 0) == 0) {
                    removed = true;
                    continue;
                }
                // Recursion stops at 64 levels, bounding the stack the buffers take. Deeper
                // folders, and entries that fail for other reasons, stay.
                if (errno != EISDIR || depth >= 64)
                    continue;
                // O_NOFOLLOW keeps a link that took the folder's place meanwhile from being
                // entered.
                const int sub = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (sub >= 0) {
                    removeFolderContents(sub, depth + 1);
                    ::close(sub);
                }
                if (::unlinkat(fd, name, AT_REMOVEDIR) == 0)
                    removed = true;
            }
        }
    }
}

// Removes the folder at path with everything in it; safe after fork, as above. A link there is
// not followed.
void removeFolderTree(const char* path)
{
    // O_NOFOLLOW refuses a link at path, so nothing is removed through it.
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    removeFolderContents(fd, 0);
    ::close(fd);
    ::rmdir(path);
}

// Where a program runs that a watcher process removes after it: the folder, and a descriptor
// whose lock says that it is in use.
struct ScratchRun {
    const char* folder;
    // Holds the folder's flock. In the program's child its close-on-exec flag is cleared, so the
    // program inherits the lock.
    int holdFd;
};

// Failures of chdir, fork or execv return through a close-on-exec pipe. A successful execv closes
// the child's write end with nothing written, while a failing child writes its errno first.
void startDetached(const std::string& program, const std::vector<std::string>& args,
                   const std::string& workingDirectory, const ScratchRun* scratch)
{
    // Everything the children need is made before fork: after it only async-signal-safe calls.
    Launch launch(program, args, workingDirectory);
    const std::string& file = launch.file;
    const std::string& folder = launch.folder;
    std::vector<char*>& argv = launch.argv;

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        fail("Starting the program", program, errno);

    // Fork twice so that the program is not our child: nobody waits for it and it leaves no
    // zombie behind. With a scratch folder the second child is a watcher that forks the program,
    // waits for it and removes the folder; it holds the folder's lock until then.
    const pid_t middle = ::fork();
    if (middle < 0) {
        const int err = errno;
        ::close(report[0]);
        ::close(report[1]);
        fail("Starting the program", program, err);
    }
    if (middle == 0) {
        ::close(report[0]);
        // The middle child exits at once. The wizard's waitpid below therefore returns quickly,
        // and the grandchild is reparented instead of staying the wizard's child.
        if (::fork() != 0)
            ::_exit(0);
        // The signal mask survives fork and exec, so it is emptied for the program to start with
        // no signals blocked.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::setsid();
        int err = 0;
        // With a scratch folder, the grandchild forks once more: the parent side becomes the
        // watcher, and the child side goes on to start the program.
        if (scratch) {
            const pid_t child = ::fork();
            if (child < 0) {
                err = errno;
                // A failed fork is reported to the wizard, and the folder, which no program will
                // use, is removed.
                const ssize_t ignored = ::write(report[1], &err, sizeof err);
                (void)ignored;
                removeFolderTree(scratch->folder);
                ::_exit(127);
            }
            if (child > 0) {
                // The watcher: nothing of the wizard's output stays open in it.
                ::close(report[1]);
                const int devnull = ::open("/dev/null", O_RDWR);
                if (devnull >= 0) {
                    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
                        ::dup2(devnull, fd);
                    if (devnull > STDERR_FILENO)
                        ::close(devnull);
                }
                // The report pipe's write end was closed first; otherwise the wizard's read of it
                // would wait until the program ended.
                int status = 0;
                // waitpid is retried on EINTR, and once the program has ended for any reason the
                // folder is removed.
                while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
                }
                removeFolderTree(scratch->folder);
                ::_exit(0);
            }
            // The program shares the hold: the folder stays held while it runs, should the
            // watcher be killed.
            ::fcntl(scratch->holdFd, F_SETFD, 0);
        }
        // chdir runs in the child, so the wizard's own current directory is untouched.
        if (::chdir(folder.c_str()) != 0) {
            err = errno;
        } else {
            // Only standard input is replaced; the program's output goes wherever the wizard's
            // goes.
            const int devnull = ::open("/dev/null", O_RDWR);
            if (devnull >= 0) {
                ::dup2(devnull, STDIN_FILENO);
                if (devnull != STDIN_FILENO)
                    ::close(devnull);
            }
            ::execv(file.c_str(), argv.data());
            err = errno;
        }
        // Reached only after chdir or execv failed, carrying the errno to the wizard.
        const ssize_t ignored = ::write(report[1], &err, sizeof err);
        (void)ignored;
        ::_exit(127);
    }
    ::close(report[1]);
    int status = 0;
    // Reaps the middle child, which exits right after its fork, so this wait is short.
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    int err = 0;
    ssize_t n;
    // Blocks until every copy of the write end is closed, by a successful execv or by _exit after
    // a failure.
    while ((n = ::read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    // A whole int means the start failed; end of file means execv succeeded.
    if (n == static_cast<ssize_t>(sizeof err))
        fail("Starting the program", program, err);
}

} // namespace

// Runs the program detached with no scratch folder. Nobody waits for it, and only a failed start
// is reported.
void startProcess(const std::string& program, const std::vector<std::string>& args,
                  const std::string& workingDirectory)
{
    startDetached(program, args, workingDirectory, nullptr);
}

// Makes a fresh folder and takes an exclusive flock on it at once. removeUnheldScratchFolders
// skips folders whose lock it cannot take, so this one stays while the descriptor, or a process
// that inherited it, lives.
ScratchFolder::ScratchFolder(const std::string& prefix) : path_(makeTemporaryFolder(prefix))
{
    fd_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // On failure the empty folder is removed again, so no unheld folder is left behind.
    if (fd_ < 0 || ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        if (fd_ >= 0)
            ::close(fd_);
        ::rmdir(path_.c_str());
        fail("Making a temporary folder", path_, err);
    }
}

// Until a program is handed the folder, the destructor removes it. Afterwards the watcher does,
// once the program ends. Closing fd_ drops only this process's share of the lock.
ScratchFolder::~ScratchFolder()
{
    if (!handedOver_)
        removeFolderTree(path_.c_str());
    ::close(fd_);
}

void ScratchFolder::startProcess(const std::string& program, const std::vector<std::string>& args)
{
    const ScratchRun run{path_.c_str(), fd_};
    startDetached(program, args, path_, &run);
    // Set only after startDetached returns, so a start that throws leaves removal to the
    // destructor.
    handedOver_ = true;
}

std::vector<std::string> removeUnheldScratchFolders(const std::string& prefix)
{
    // Uses TMPDIR, or /tmp when it is unset or empty, as makeTemporaryFolder does, so both see the
    // same folders.
    const char* base = std::getenv("TMPDIR");
    const std::string folder = base && *base ? base : "/tmp";
    std::vector<std::string> removed;
    const std::time_t now = std::time(nullptr);
    for (const auto& name : rawEntries(folder)) {
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string path = joinPath(folder, name);
        // O_DIRECTORY and O_NOFOLLOW skip prefixed files and links, so only real folders are
        // considered.
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        // Another user's folder is theirs; one made in the last minute may be one whose maker
        // is about to hold it.
        const bool candidate = ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && now - st.st_mtime >= 60;
        // LOCK_NB makes flock fail at once on a held folder. The lock taken here lasts through the
        // removal and is dropped by close.
        if (candidate && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            removeFolderTree(path.c_str());
            // Only a folder that is really gone is reported, since removal may leave entries it
            // cannot delete.
            if (::access(path.c_str(), F_OK) != 0)
                removed.push_back(path);
        }
        ::close(fd);
    }
    return removed;
}

// Makes the path absolute against the current directory, removes "." and ".." by text alone
// without following links, strips trailing separators, then takes the stored spelling. "a/../b/"
// in /home/u gives /home/u/b.
std::string normalFolder(const std::string& path)
{
    std::filesystem::path p(path);
    if (p.is_relative())
        p = std::filesystem::path(currentDirectory()) / p;
    std::string clean = p.lexically_normal().string();
    while (clean.size() > 1 && clean.back() == kSeparator)
        clean.pop_back();
    return resolvePath(clean);
}

// Compares text only, so both paths must be in the same normal form. The separator check keeps
// "/a/bc" out of "/a/b", and a folder counts as under itself.
bool isUnderFolder(const std::string& path, const std::string& folder)
{
    // The general test below would need a separator after "/", so "/a" would fail it; the root is
    // therefore handled here.
    if (folder == "/")
        return !path.empty() && path.front() == '/';
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0
                              && path[folder.size()] == kSeparator);
}

std::string homeFolder()
{
    // HOME wins when set and non-empty, the password database is the fallback, and empty text
    // means neither gave a folder.
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return {};
}

namespace {

// /proc/self/mounts escapes blanks and the like as \ooo.
std::string unescapeMount(const std::string& text)
{
    // Turns a backslash followed by three octal digits into that byte, so "\040" becomes a blank.
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size()) {
            const std::string digits = text.substr(i + 1, 3);
            if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
                out += static_cast<char>(std::stoi(digits, nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Network file system types count whatever their device field says. Other types count only on a
// "/dev/" device.
bool realVolume(const std::string& device, const std::string& type)
{
    static const std::set<std::string> network{"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs", "9p"};
    if (network.count(type))
        return true;
    // Block devices hold real volumes; snap packages' squashfs images are not the user's.
    return device.rfind("/dev/", 0) == 0 && type != "squashfs";
}

// The fields of a mount table line, separated by blanks.
std::vector<std::string> mountFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    // The <= lets a line ending in a blank still yield a last, empty field: "a " gives "a" and "".
    // Doubled blanks give empty fields between them.
    while (start <= line.size()) {
        const std::size_t end = std::min(line.find(' ', start), line.size());
        fields.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

} // namespace

// Returns the root first and the home folder second, then the other mount points in byte order,
// each only once.
std::vector<std::string> volumeRoots()
{
    std::vector<std::string> roots{"/"};
    const std::string home = homeFolder();
    if (!home.empty() && home != "/")
        roots.push_back(home);
    std::vector<std::string> mounts;
    try {
        // readLines throws fl::Error on an unreadable table, which the catch below absorbs.
        for (const auto& line : readLines("/proc/self/mounts")) {
            const std::vector<std::string> fields = mountFields(line);
            // A line with fewer than three fields cannot name a device, a mount point and a type.
            if (fields.size() < 3)
                continue;
            const std::string point = unescapeMount(fields[1]);
            if (!realVolume(fields[0], fields[2]) || point == "/")
                continue;
            if (isUnderFolder(point, "/proc") || isUnderFolder(point, "/sys") || isUnderFolder(point, "/dev")
                || isUnderFolder(point, "/boot"))
                continue;
            // Containers bind single files (such as /etc/hosts) from real volumes.
            if (!folderExists(point))
                continue;
            mounts.push_back(point);
        }
    } catch (const Error&) {
        // Without the mount table the list offers the root and the home folder.
    }
    std::sort(mounts.begin(), mounts.end());
    for (const auto& point : mounts) {
        if (std::find(roots.begin(), roots.end(), point) == roots.end())
            roots.push_back(point);
    }
    return roots;
}

std::string makeTemporaryFolder(const std::string& prefix)
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = joinPath(base && *base ? base : "/tmp", prefix + "XXXXXX");
    // mkdtemp replaces the six Xs in place with a unique ending and creates the folder with mode
    // 0700.
    if (!::mkdtemp(pattern.data()))
        throw Error("Making a temporary folder", pattern, systemReason(errno));
    return pattern;
}

} // namespace fl

namespace fl {

Process::Process(Process&& other) noexcept
{
    *this = std::move(other);
}

Process& Process::operator=(Process&& other) noexcept
{
    if (this != &other) {
        // A running process held here is stopped and reaped before it is replaced, so none is left
        // unwaited.
        if (pid_ > 0 && !ended_)
            stop();
        if (errorFd_ >= 0)
            ::close(errorFd_);
        // std::exchange leaves other with -1, so other's destructor neither stops nor closes
        // anything.
        pid_ = std::exchange(other.pid_, -1);
        errorFd_ = std::exchange(other.errorFd_, -1);
        ended_ = other.ended_;
        exitStatus_ = other.exitStatus_;
        signal_ = other.signal_;
        errorOutput_ = std::move(other.errorOutput_);
    }
    return *this;
}

Process::~Process()
{
    // A process still running when its Process goes is sent SIGTERM and waited for.
    if (pid_ > 0 && !ended_)
        stop();
    if (errorFd_ >= 0)
        ::close(errorFd_);
}

void Process::drain()
{
    char buffer[4096];
    // The descriptor is non-blocking, so a pass reads only what is already there and running()
    // never waits on it.
    while (errorFd_ >= 0) {
        const ssize_t n = ::read(errorFd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // At the end (or on an error), the pipe is done with; EAGAIN means more may come.
            if (n == 0 || errno != EAGAIN) {
                ::close(errorFd_);
                errorFd_ = -1;
            }
            return;
        }
        // Bytes past kMaxCapturedBytes are read and dropped, so the pipe keeps emptying. With 10
        // bytes of room left and 4096 read, 10 are kept.
        const std::size_t room = kMaxCapturedBytes - std::min(kMaxCapturedBytes, errorOutput_.size());
        errorOutput_.append(buffer, std::min(room, static_cast<std::size_t>(n)));
    }
}

// WNOHANG only polls and 0 waits. A result of 0 means the process is still running, and ended_
// stays false.
void Process::reap(int options)
{
    if (pid_ <= 0 || ended_)
        return;
    int status = 0;
    pid_t done;
    while ((done = ::waitpid(pid_, &status, options)) < 0 && errno == EINTR) {
    }
    if (done == 0)
        return;
    ended_ = true;
    if (done < 0) {
        exitStatus_ = -1; // not ours to wait for any more: nothing to learn
        return;
    }
    // A normal exit stores its code in exitStatus_. A death by signal stores -1 there and the
    // signal number in signal_.
    if (WIFEXITED(status)) {
        exitStatus_ = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        exitStatus_ = -1;
        signal_ = WTERMSIG(status);
    }
}

bool Process::running()
{
    // Draining before reaping keeps the pipe from filling while the program runs.
    drain();
    reap(WNOHANG);
    if (ended_)
        drain(); // what it wrote last
    return pid_ > 0 && !ended_;
}

void Process::stop()
{
    // Sends SIGTERM, then blocks in waitpid until the process has ended, and keeps what it wrote.
    if (pid_ <= 0 || ended_)
        return;
    ::kill(pid_, SIGTERM);
    reap(0);
    drain();
}

// Unlike startDetached, forks only once and keeps the child, so the returned Process can poll,
// stop and reap it and collect its standard error.
Process startCapturedProcess(const std::string& program, const std::vector<std::string>& args,
                             const std::string& workingDirectory)
{
    // Everything the children need is made before fork: after it only async-signal-safe calls.
    Launch launch(program, args, workingDirectory);
    const std::string& file = launch.file;
    const std::string& folder = launch.folder;
    std::vector<char*>& argv = launch.argv;

    int report[2];
    int errors[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        fail("Starting the program", program, errno);
    if (::pipe2(errors, O_CLOEXEC) != 0) {
        const int err = errno;
        ::close(report[0]);
        ::close(report[1]);
        fail("Starting the program", program, err);
    }
    const pid_t child = ::fork();
    if (child < 0) {
        const int err = errno;
        for (const int fd : {report[0], report[1], errors[0], errors[1]})
            ::close(fd);
        fail("Starting the program", program, err);
    }
    if (child == 0) {
        // Only async-signal-safe calls from here on.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        int err = 0;
        if (::chdir(folder.c_str()) != 0) {
            err = errno;
        } else {
            // devnull is close-on-exec, so only the copies made by dup2 reach the program.
            const int devnull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
            if (devnull >= 0) {
                ::dup2(devnull, STDIN_FILENO);
                ::dup2(devnull, STDOUT_FILENO);
            }
            ::dup2(errors[1], STDERR_FILENO); // dup2 clears close-on-exec on the copy
            ::execv(file.c_str(), argv.data());
            err = errno;
        }
        const ssize_t ignored = ::write(report[1], &err, sizeof err);
        (void)ignored;
        ::_exit(127);
    }
    ::close(report[1]);
    ::close(errors[1]);
    int err = 0;
    ssize_t n;
    // End of file means execv succeeded; a whole int carries the errno of a failed chdir or execv.
    while ((n = ::read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    Process process;
    process.pid_ = child;
    process.errorFd_ = errors[0];
    ::fcntl(errors[0], F_SETFL, ::fcntl(errors[0], F_GETFL) | O_NONBLOCK);
    if (n == static_cast<ssize_t>(sizeof err)) {
        // The failed child is reaped before the error is thrown, and the local Process closes the
        // error pipe as the exception leaves.
        process.reap(0);
        fail("Starting the program", program, err);
    }
    return process;
}

// The size follows links, as stat does, and anything but a regular file throws.
std::uint64_t fileSize(const std::string& path)
{
    struct stat st {};
    const std::string stored = resolvePath(path);
    if (::stat(stored.c_str(), &st) != 0)
        throw Error("Reading the file's size", path, systemReason(errno));
    if (!S_ISREG(st.st_mode))
        throw Error("Reading the file's size", path, "it is not a regular file");
    return static_cast<std::uint64_t>(st.st_size);
}

FileStamp fileStamp(const std::string& path)
{
    struct stat st {};
    const std::string stored = resolvePath(path);
    if (::stat(stored.c_str(), &st) != 0)
        throw Error("Reading the file's size", path, systemReason(errno));
    if (!S_ISREG(st.st_mode))
        throw Error("Reading the file's size", path, "it is not a regular file");
    FileStamp stamp;
    stamp.size = static_cast<std::uint64_t>(st.st_size);
    // modified is the modification time in nanoseconds since the epoch: 2 s and 5 ns give
    // 2000000005.
    stamp.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}

} // namespace fl
