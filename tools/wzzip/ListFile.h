#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wzzip {

// The entries of a list file: one per line (CR LF or LF), blank lines skipped, "\" turned
// into "/".
std::vector<std::string> parseListFile(std::string_view text);

bool hasWildcard(std::string_view text);

// The path cleaned for storing: "." components and repeated separators dropped. Empty when the
// path would be absolute, climbs out with "..", which an archive must never hold, or holds a NUL.
std::string safeEntryName(std::string_view path);

} // namespace wzzip
