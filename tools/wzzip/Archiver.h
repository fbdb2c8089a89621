#pragma once

// The archiver behind wzzip: the files a list names, added to an archive through wzzip's own
// sources, deflated on every core. The program is a thin main over it; tests drive it directly.

#include "Deflater.h"
#include "Sources.h"

#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include <sys/stat.h>

namespace wzzip {

struct Options {
    bool fresh = false;   // a new archive holding only the listed files
    bool recurse = false; // a listed folder adds its whole tree
    bool paths = false;   // each path stored as listed, else the bare file name
    std::string archive;
    std::string listFile;
};

// Adds what the list's lines name to an open archive, reporting each thing it cannot store to
// errors as "wzzip: WHAT: WHY" and going on.
class Archiver {
public:
    Archiver(const Options& options, zip_t* zip, const Archive& archive, Deflater& deflater, Failure& failure,
             std::ostream& errors);

    bool changed() const { return changed_; }
    bool problems() const { return problems_; }

    // The files to deflate, in the order libzip writes them: that of their entries.
    std::vector<Job*> jobsInArchiveOrder() const;
    // One line of the list: a path, or a last component with '*' and '?' matched ignoring case.
    void addListEntry(const std::string& entry);

private:
    void report(const std::string& what, const std::string& why);
    void addPath(const std::filesystem::path& path, const std::string& name, const std::string& entry);
    void addTree(const std::filesystem::path& folder, const std::string& name);
    std::optional<zip_uint64_t> find(const std::string& name) const;
    std::vector<std::string> missingDirectories(const std::string& name) const;
    bool fits(std::uint64_t newEntries, std::uint64_t newBytes, const std::string& what);
    bool addDirectories(const std::string& name);
    void addFile(const std::filesystem::path& file, std::string name, const struct stat* known = nullptr);

    const Options& options_;
    zip_t* zip_;
    const Archive& archive_;
    Deflater& deflater_;
    Failure& failure_;
    std::ostream& errors_;
    std::vector<Job*> jobs_; // by entry index
    std::unordered_map<std::string, zip_uint64_t> index_;
    std::string knownFolder_; // an entry folder the archive holds, with its '/'
    std::uint64_t entries_ = 0;
    std::uint64_t bytes_ = 0;
    bool changed_ = false;
    bool problems_ = false;
};

// Makes or updates options.archive from the list file's text, as wzzip does. Returns the exit
// status: 0 when everything listed is stored, 1 when something was skipped or failed. Throws
// fl::Error when the archive cannot be opened.
int update(const Options& options, const std::string& list, std::ostream& errors);

} // namespace wzzip
