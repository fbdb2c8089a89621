#pragma once

// Text helpers of the platform layer: case-blind comparison of file names, wildcards, lines.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace fl {

// ASCII letters folded to lower case, for case-blind comparisons of file names. The game
// compares its names so too (Q_stricmp): this is the one fold for both.
char foldCase(char c);
std::string foldCase(std::string_view text);
bool equalsIgnoringCase(std::string_view a, std::string_view b);
// True when name matches pattern, "*" standing for any run of characters and "?" for one,
// letters matched ignoring case.
bool matchesWildcard(std::string_view pattern, std::string_view name);

// Lines split where CR LF, a lone LF or a lone CR ends them; the last line may lack an end.
// A line longer than kMaxLineLength is refused, so that any bytes are safe to read.
inline constexpr std::size_t kMaxLineLength = 1 << 20;
std::vector<std::string> splitLines(std::string_view text);
// The items as a sentence lists them: "a", "a and b", "a, b and c".
std::string listInWords(const std::vector<std::string>& items);

} // namespace fl
