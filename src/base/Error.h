#pragma once

#include <stdexcept>
#include <string>

namespace fl {

// The one error type of the logic: what was being done, on which path, and why it failed.
// Screens turn it into the "File error" message; the logic never shows anything itself.
class Error : public std::runtime_error {
public:
    Error(std::string operation, std::string path, std::string reason);
    // A refusal whose whole text is fixed (shown as it stands instead of the composed one).
    Error(std::string operation, std::string path, std::string reason, std::string text);

    const std::string& operation() const { return operation_; }
    const std::string& path() const { return path_; }
    const std::string& reason() const { return reason_; }

private:
    std::string operation_;
    std::string path_;
    std::string reason_;
};

// The reason text of an errno value.
std::string systemReason(int errnum);

} // namespace fl
