/*
 * Maps paths written in any letter case to the names stored on disk, and offers small path
 * helpers. matchEntry does the matching: it tries the exact name first, then takes the first
 * case-blind match in the folder's byte-sorted listing that accept allows. resolvePath runs
 * matchEntry on each component in turn. After the first component with no match it keeps the rest
 * as given. findEntry resolves the parent folder, then matches the last name with a kind filter
 * that findFile, findFolder and folderExists each supply. normalFolder applies lexical cleanup and
 * then resolvePath.
 */
#include "base/platform/Paths.h"

#include "base/Error.h"
#include "base/platform/Internal.h"
#include "base/platform/Text.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fl {

namespace platform {

std::string stripTrailingSeparators(std::string path)
{
    // Keeps at least one character, so "/" stays "/", while "a//" becomes "a".
    while (path.size() > 1 && isSeparator(path.back()))
        path.pop_back();
    return path;
}

void splitParent(const std::string& path, std::string& parent, std::string& name)
{
    parent = parentFolder(path);
    // When there is no separator, npos + 1 wraps to 0 and the whole path is the name: "c" gives
    // parent "" and name "c", and "a/b/c" gives "a/b" and "c".
    name = path.substr(path.find_last_of(kSeparator) + 1);
}

EntryKind kindOf(const std::string& path)
{
    struct stat st {};
    // Any stat failure, a link to nothing included, counts as Missing.
    if (::stat(path.c_str(), &st) != 0)
        return EntryKind::Missing;
    if (S_ISREG(st.st_mode))
        return EntryKind::File;
    if (S_ISDIR(st.st_mode))
        return EntryKind::Folder;
    return EntryKind::Other;
}

bool exists(const std::string& path)
{
    struct stat st {};
    // lstat does not follow links, so a link to nothing still exists here.
    return ::lstat(path.c_str(), &st) == 0;
}

void fail(const std::string& operation, const std::string& path, int errnum)
{
    throw Error(operation, path, systemReason(errnum));
}

} // namespace platform

using namespace platform;

namespace {

// The stored entry of folder that matches name: exact first, else the first case-blind match
// (in byte order) that accept() takes. Empty when there is none.
template <typename Accept>
std::string matchEntry(const std::string& folder, const std::string& name, Accept accept)
{
    const std::string exact = folder.empty() ? name : joinPath(folder, name);
    // The exact name is tried with lstat before the listing is read, so a folder need not be
    // listed when the given spelling is already stored.
    if (exists(exact) && accept(exact))
        return name;
    std::vector<RawEntry> entries;
    // The errno is ignored: entries read before a failure are still searched.
    readEntries(folder, entries); // an unreadable folder has no match
    // Entries are in byte order, so among case variants the byte-smallest that accept takes wins;
    // for example, "README" is taken before "readme".
    for (const auto& entry : entries) {
        if (equalsIgnoringCase(entry.name, name) && accept(folder.empty() ? entry.name : joinPath(folder, entry.name)))
            return entry.name;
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
    if (trimmed == "/")
        return "/";
    std::string parent, name;
    splitParent(trimmed, parent, name);
    // readEntries never returns "." or "..", so they cannot be matched in a listing; they are kept
    // only when the path is a folder.
    if (name == "." || name == "..")
        return kindOf(trimmed) == EntryKind::Folder ? name : std::string();
    // A bare name has an empty parent, and matchEntry then looks in the current folder.
    const std::string folder = parent.empty() ? parent : resolvePath(parent);
    if (!folder.empty() && kindOf(folder) != EntryKind::Folder)
        return {};
    return matchEntry(folder, name, accept);
}

} // namespace

std::string parentFolder(const std::string& path)
{
    const auto pos = path.find_last_of(kSeparator);
    // Both "a" (no separator) and "/" give empty text; "/a" gives "/", and "a/b" gives "a".
    if (pos == std::string::npos || path.size() == 1)
        return {};
    return pos == 0 ? std::string(1, kSeparator) : path.substr(0, pos);
}

std::string joinPath(std::string_view folder, std::string_view name)
{
    if (folder.empty())
        return std::string(name);
    // Leading separators of name are dropped so the result has exactly one: joinPath("a/", "/b")
    // gives "a/b", and joinPath("a", "") gives "a".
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
    // getcwd fails with ERANGE when the buffer is too small; the buffer doubles until it fits, and
    // any other errno throws.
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
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            fail("Finding the program file", "/proc/self/exe", errno);
        // readlink adds no terminator and silently truncates, so a result that fills the whole
        // buffer may be cut short and is read again into a buffer twice the size.
        if (static_cast<std::size_t>(n) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}

void setCurrentDirectory(const std::string& path)
{
    if (::chdir(resolvePath(path).c_str()) != 0)
        fail("Changing to the folder", path, errno);
}

std::string resolvePath(const std::string& path)
{
    if (path.empty())
        return path;
    // An absolute path starts matching at "/", and a relative one in the current folder.
    std::string resolved = isSeparator(path.front()) ? "/" : "";
    bool found = true;
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = start;
        while (end < path.size() && !isSeparator(path[end]))
            ++end;
        const std::string component = path.substr(start, end - start);
        start = end + 1;
        // Empty components from repeated or trailing separators are dropped, so "a//b/" resolves
        // like "a/b".
        if (component.empty())
            continue;
        std::string stored = component;
        // After the first miss nothing below can exist, so later components are appended as given
        // without any look-up. For example, "Docs/new/File", with "docs" on disk and no "new" in
        // it, gives "docs/new/File".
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

std::string storedPath(const std::string& path, NameCase names)
{
    return names == NameCase::Exact ? path : resolvePath(path);
}

std::string findFile(const std::string& path)
{
    // A trailing separator can only name a folder, so no file matches.
    if (!path.empty() && isSeparator(path.back()))
        return {};
    return findEntry(path, [](const std::string& p) { return kindOf(p) == EntryKind::File; });
}

std::string findFolder(const std::string& path)
{
    // Accepts any kind that exists once links are followed, so a file also matches, but a link to
    // nothing does not.
    return findEntry(path, [](const std::string& p) { return kindOf(p) != EntryKind::Missing; });
}

bool folderExists(const std::string& path)
{
    return !findEntry(path, [](const std::string& p) { return kindOf(p) == EntryKind::Folder; }).empty();
}

std::string normalFolder(const std::string& path)
{
    std::filesystem::path p(path);
    if (p.is_relative())
        p = std::filesystem::path(currentDirectory()) / p;
    // lexically_normal removes "." and folds ".." by text alone, without following links; it can
    // leave a trailing separator, which the loop removes.
    std::string clean = p.lexically_normal().string();
    while (clean.size() > 1 && clean.back() == kSeparator)
        clean.pop_back();
    return resolvePath(clean);
}

bool isUnderFolder(const std::string& path, const std::string& folder)
{
    // Every absolute path lies under the root.
    if (folder == "/")
        return !path.empty() && path.front() == '/';
    // The separator check after the prefix keeps "/a/bc" from counting as under "/a/b".
    return path == folder
           || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0
               && path[folder.size()] == kSeparator);
}

std::string homeFolder()
{
    // An empty HOME counts as unset, and the password database is asked next.
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return {};
}

} // namespace fl
