#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fl {

// The names inside an .md3 model that a .skin file refers to.
struct Md3Names {
    std::vector<std::string> surfaces; // as the game names them: lower-cased, a trailing "_1" cut
    std::vector<std::string> tags;     // of the first frame
};

// The game's limits for one .md3 file.
inline constexpr int kMaxMd3Surfaces = 32;
inline constexpr int kMaxMd3Tags = 16;

// Reads the surface and tag names from the bytes of an .md3 file. Bytes that are no model the
// game would load throw fl::Error naming path; nothing is read outside the bytes.
Md3Names readMd3Names(std::string_view bytes, const std::string& path);

} // namespace fl
