/*
 * Case-blind comparison, wildcard matching, sentence-style joining and line splitting of text;
 * every case fold goes through lowerAscii, so only ASCII letters fold and each byte stays one
 * byte.
 */
#include "base/platform/Text.h"

#include "base/Error.h"
#include "base/platform/Internal.h"

namespace fl {

using platform::lowerAscii;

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

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    // Strings of different lengths are unequal at once; otherwise the bytes are compared pairwise
    // after folding.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    }
    return true;
}

bool matchesWildcard(std::string_view pattern, std::string_view name)
{
    // Greedy match with one backtrack point for the last '*': never exponential.
    std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
    // Example, "a*c" against "abc": 'a' matches, '*' sets star=1 and resume=1, 'c' fails on 'b',
    // so n goes back to resume+1=2 with p just past the star, then 'c' matches and p reaches the
    // end.
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || lowerAscii(pattern[p]) == lowerAscii(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    // Stars left at the end of the pattern match an empty rest, so "ab*" matches "ab".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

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

std::vector<std::string> splitLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = start;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        if (end - start > kMaxLineLength)
            throw Error("Reading the lines", "", "a line is longer than " + std::to_string(kMaxLineLength) + " bytes");
        lines.emplace_back(text.substr(start, end - start));
        // A CR directly followed by LF is one ending. Text ending in a line break adds no empty
        // last line, "\n\n" gives two empty lines, and empty text gives none.
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return lines;
}

} // namespace fl
