#pragma once

// Shared by the checker's parts; not for its users.

#include "check/Check.h"

#include <string>
#include <string_view>
#include <vector>

namespace fl {

// The engine's longest game path (MAX_QPATH less its terminating NUL).
inline constexpr std::size_t kMaxGamePath = 63;

struct Findings {
    std::vector<Finding> list;

    void error(std::string file, std::string rule, std::string fix)
    {
        list.push_back({Severity::Error, std::move(file), std::move(rule), std::move(fix)});
    }
    void warning(std::string file, std::string rule, std::string fix)
    {
        list.push_back({Severity::Warning, std::move(file), std::move(rule), std::move(fix)});
    }
    void add(const std::vector<Finding>& more) { list.insert(list.end(), more.begin(), more.end()); }
};

// models/players/<model>
std::string modelFolder(std::string_view model);
// The text after the last '.' of the last path element, or "".
std::string_view extensionOf(std::string_view path);

} // namespace fl
