#pragma once

// Small zip archives for the game file system's tests, written with libzip.

#include <string>
#include <utility>
#include <vector>

namespace fl::test {

// Entries in the order given; a name ending in '/' is a folder entry.
using ZipEntries = std::vector<std::pair<std::string, std::string>>;

// Writes the archive (replacing any file there) and returns its path.
std::string writeZip(const std::string& path, const ZipEntries& entries);

} // namespace fl::test
