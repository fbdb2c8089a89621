#pragma once

// Paths: joining them, and matching each existing component to its stored name ignoring letter
// case (an exact match wins, otherwise the first case-blind match in name order).

#include <string>
#include <string_view>
#include <utility>

namespace fl {

// The folder separator. The layer is written for POSIX systems.
inline constexpr char kSeparator = '/';

// How a path given to the lister or the file reader meets the names on disk.
enum class NameCase {
    IgnoringCase, // each existing component matched to its stored name, as resolvePath does
    Exact,        // taken as given: a path already as stored, or one the engine opens by its exact name
};

// Joins a folder and a name with exactly one separator. Every join of the wizard uses it.
std::string joinPath(std::string_view folder, std::string_view name);
// The folder above path: "/" for an entry of the root, empty text for a bare name or the root.
std::string parentFolder(const std::string& path);

// Joins several components in order.
template <typename... Rest>
std::string joinPath(std::string_view folder, std::string_view name, Rest&&... rest)
{
    return joinPath(joinPath(folder, name), std::forward<Rest>(rest)...);
}

// An absolute, clean path without a trailing separator (except at the root), each existing
// component in its stored letter case; a relative path is taken from the current directory.
std::string normalFolder(const std::string& path);
// True when path is folder or lies below it (both clean, as normalFolder gives them).
bool isUnderFolder(const std::string& path, const std::string& folder);
// The user's home folder ($HOME, else the password database), or empty text.
std::string homeFolder();

std::string currentDirectory();
// The full path of the running program's file.
std::string programFile();
void setCurrentDirectory(const std::string& path);

// The path as stored on disk: each existing component replaced by its case-blind match.
// Components that do not exist (and all after them) are kept as given.
std::string resolvePath(const std::string& path);
// resolvePath for IgnoringCase, the path itself for Exact.
std::string storedPath(const std::string& path, NameCase names);

// The stored name (without folder) of the regular file that matches path, or empty text.
std::string findFile(const std::string& path);
// The same with folders included: the stored name of the matching file or folder, or empty
// text. A trailing separator is allowed.
std::string findFolder(const std::string& path);
// True when path names an existing folder (case-blind).
bool folderExists(const std::string& path);

} // namespace fl
