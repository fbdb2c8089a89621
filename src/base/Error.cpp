/*
 * Builds the logic's single error type. The three-part constructor composes the shown text from
 * operation, path and reason. The four-part one shows its fixed text as given. Both keep the three
 * parts for the screens to read.
 */
#include "base/Error.h"

#include <cstring>

namespace fl {

namespace {
std::string compose(const std::string& operation, const std::string& path, const std::string& reason)
{
    // Example: ("Reading the file", "a.txt", "denied") gives a first line "Reading the file
    // failed.", then a blank line, the path line and the reason line.
    return operation + " failed.\n\nPath: " + path + "\nReason: " + reason;
}
} // namespace

Error::Error(std::string operation, std::string path, std::string reason)
    : std::runtime_error(compose(operation, path, reason))
    , operation_(std::move(operation))
    , path_(std::move(path))
    , reason_(std::move(reason))
{
}

Error::Error(std::string operation, std::string path, std::string reason, std::string text)
    : std::runtime_error(std::move(text))
    , operation_(std::move(operation))
    , path_(std::move(path))
    , reason_(std::move(reason))
{
}

std::string systemReason(int errnum)
{
    return std::strerror(errnum);
}

} // namespace fl
