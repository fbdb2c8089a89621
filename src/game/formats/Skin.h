#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace fl {

// One entry of a .skin file, as the game reads it.
struct SkinEntry {
    std::string surface; // as written; the game compares it lower-cased
    std::string shader;  // empty for a tag, and for a surface whose path is missing at the end
    bool tag = false;    // the surface token holds "tag_": the game reads no path after it
};

// The game keeps at most this many surfaces of one skin.
inline constexpr std::size_t kMaxSkinSurfaces = 256;

// Reads a .skin file the way the game does: tokens separated by blanks, control characters and
// bytes above 127, a token also ending at a comma; one optional comma after the surface; // and
// /* */ comments; double quotes around a token that holds blanks; the text ends at a NUL byte.
// Never fails: any bytes give some list of entries.
std::vector<SkinEntry> readSkinText(std::string_view text);

// The token as it has to stand in a .skin file to be read back unchanged: quoted when it holds a
// blank or a comma, is empty, or would start a comment. A token that cannot be written in
// printable ASCII gives empty text.
std::string skinToken(std::string_view token);

} // namespace fl
