#pragma once

// What the platform layer's own files share. Not for code outside src/base/platform.

#include "base/platform/Folders.h"
#include "base/platform/Paths.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fl::platform {

inline char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool isSeparator(char c)
{
    return c == kSeparator || c == '/';
}

std::string stripTrailingSeparators(std::string path);
// Splits "a/b/c" into its folder ("a/b", or "" for a bare name, "/" for a root entry) and name.
void splitParent(const std::string& path, std::string& parent, std::string& name);

// What path names, links followed.
EntryKind kindOf(const std::string& path);
// True when anything, a link to nothing included, stands at path.
bool exists(const std::string& path);

// A folder's entry as the folder itself tells it: its name and the dirent type (DT_*).
struct RawEntry {
    std::string name;
    unsigned char type;
};
// The entries of folder ("" for the current one) in byte order of their names, without "." and
// "..": the one place a folder is read. Returns 0, or the errno that stopped the reading (the
// entries read until then are kept).
int readEntries(const std::string& folder, std::vector<RawEntry>& entries);

[[noreturn]] void fail(const std::string& operation, const std::string& path, int errnum);
void writeAll(int fd, std::string_view bytes, const std::string& path);
// A fixed-length name for a temporary file: prefix, a random part and ".tmp".
std::string temporaryName(const std::string& prefix);
// Opens a regular file to read, without blocking on a FIFO, saying what stands there when it is
// not a file. path is shown in errors; stored is opened.
int openRegularFile(const std::string& path, const std::string& stored, std::uint64_t& size);
// Removes the folder at path with everything in it; safe after fork (system calls only). A link
// there is not followed.
void removeFolderTree(const char* path);
// The folder that holds temporary folders: $TMPDIR, else /tmp.
std::string temporaryRoot();

} // namespace fl::platform
