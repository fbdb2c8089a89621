/*
 * Makes and removes the folder of a test. The constructor creates a unique folder with mkdtemp
 * and, if asked, enters it after noting the previous directory. The destructor goes back to that
 * directory, gives the owner full rights everywhere in the tree and removes it. The destructor
 * ignores every error, so it never throws.
 */
#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

namespace fs = std::filesystem;

namespace fl::test {

TempDir::TempDir(bool enter)
{
    std::string pattern = (fs::temp_directory_path() / "fennerlode-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so pattern then holds the new folder's path.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    if (enter) {
        previous_ = fs::current_path().string();
        fs::current_path(path_);
    }
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // The old directory is restored first, so the folder is not the current one while it is
    // removed.
    if (!previous_.empty())
        fs::current_path(previous_, ignored);
    // Tests make folders read-only; give the rights back so that everything can go.
    for (auto it = fs::recursive_directory_iterator(path_, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    // The iterator does not visit the root folder itself, so its rights are added separately.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

std::string TempDir::make(std::string_view relative) const
{
    // An absolute relative replaces path_ altogether, following std::filesystem's operator/.
    const fs::path full = fs::path(path_) / relative;
    // create_directories throws filesystem_error on failure.
    fs::create_directories(full);
    return full.string();
}

std::string TempDir::write(std::string_view relative, std::string_view bytes) const
{
    const fs::path full = fs::path(path_) / relative;
    fs::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file that cannot be opened also leaves the stream failed, so it is caught here too.
    if (!out)
        throw std::runtime_error("cannot write " + full.string());
    return full.string();
}

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // An unreadable file gives "<missing>", which keeps it apart from an empty file.
    if (!in)
        return "<missing>";
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

} // namespace fl::test
