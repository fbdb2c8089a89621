/*
 * Turns a list file's text into entries and checks paths before they become entry names.
 * parseListFile splits the text at LF, drops a trailing CR, skips blank lines and turns
 * backslashes into slashes. safeEntryName returns empty for absolute, drive-letter, NUL-holding or
 * "..”-climbing paths, else the parts joined by single slashes.
 */
#include "ListFile.h"

#include <algorithm>

namespace wzzip {

namespace {

bool isBlank(std::string_view line)
{
    // An empty line is blank too.
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

} // namespace

std::vector<std::string> parseListFile(std::string_view text)
{
    std::vector<std::string> entries;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without LF empties text and ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (isBlank(line))
            continue;
        std::string entry(line);
        for (char& c : entry) {
            if (c == '\\')
                c = '/';
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

bool hasWildcard(std::string_view text)
{
    return text.find_first_of("*?") != std::string_view::npos;
}

std::string safeEntryName(std::string_view path)
{
    // A NUL would end the name early wherever it becomes a C string, so "..\0x" would pass as
    // a harmless component here and store "..".
    if (path.empty() || path.front() == '/' || path.front() == '\\' || path.find('\0') != std::string_view::npos)
        return {};
    // A drive prefix such as "C:x" is refused.
    if (path.size() >= 2 && path[1] == ':')
        return {};
    std::string clean;
    while (!path.empty()) {
        // Both separators count here: "a\\.\\b//c" gives "a/b/c".
        const std::size_t end = path.find_first_of("/\\");
        const std::string_view part = path.substr(0, end);
        path = end == std::string_view::npos ? std::string_view() : path.substr(end + 1);
        // Any ".." refuses the whole path, even "a/../b".
        if (part == "..")
            return {};
        if (part.empty() || part == ".")
            continue;
        if (!clean.empty())
            clean += '/';
        clean += part;
    }
    // A path of only "." parts, like "./", also yields empty.
    return clean;
}

} // namespace wzzip
