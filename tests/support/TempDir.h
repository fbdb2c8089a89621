#pragma once

#include <string>
#include <string_view>

namespace fl::test {

// A fresh folder below the system's temporary folder, removed with everything in it at the end.
// With enter set, it is also the current directory while it lives.
class TempDir {
public:
    explicit TempDir(bool enter = false);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // path/relative, with any folders on the way created.
    std::string make(std::string_view relative) const;
    // Writes bytes to path/relative (folders on the way created) and returns the full path.
    std::string write(std::string_view relative, std::string_view bytes) const;

private:
    std::string path_;
    std::string previous_;
};

// The whole content of a file, or "<missing>" when it cannot be read.
std::string slurp(const std::string& path);

} // namespace fl::test
