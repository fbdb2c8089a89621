#pragma once

// One PK3 archive as the engine indexes it: the names, sizes and places of its entries, read
// once from the zip central directory as the engine's zip reader reads it (the end record's 16-bit
// entry count, no zip64: an archive with zip64 records is refused, since the engine finds
// nothing in it); no content stays in memory. Names match ignoring ASCII letter
// case, with '\' taken as '/', and of equal names the last entry wins, as in the engine.
// Entries whose names hold ".." or ':' or start with a separator are left out: the engine never
// opens such a name, and following one could leave the archive's own tree.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fl {

class Pk3 {
public:
    // Reads the directory, and only it. Throws fl::Error when the file is not an archive the
    // engine loads: unreadable, empty, truncated, corrupt, zip64 or not a zip at all.
    explicit Pk3(std::string path);

    const std::string& path() const { return path_; }
    std::size_t count() const { return entries_.size(); }
    // The entry's name as stored in the archive.
    std::string_view name(std::size_t entry) const;
    // Its size when unpacked.
    std::uint64_t size(std::size_t entry) const { return entries_[entry].size; }
    // The entry the engine opens for name, if the archive has one.
    std::optional<std::size_t> find(std::string_view name) const;
    // The entries whose names start with prefix (compared as find() compares), in name order.
    std::vector<std::size_t> withPrefix(std::string_view prefix) const;
    // The whole content of the entry, read from where the directory places it (the directory is
    // not read again). Throws fl::Error when it cannot be read or holds more than maxBytes.
    std::string read(std::size_t entry, std::uint64_t maxBytes) const;
    // Its first count bytes (all of it when it is shorter): a header, without unpacking the rest.
    std::string readPrefix(std::size_t entry, std::size_t count) const;
    // Bytes of memory this object holds.
    std::size_t bytesHeld() const;

    // Whether the engine would open an entry of this name (see above).
    static bool safeName(std::string_view name);

private:
    std::string readBytes(std::size_t entry, std::size_t count, bool whole) const;

    struct Entry {
        std::uint32_t nameOffset;
        std::uint16_t nameLength;
        std::uint16_t method; // as the central directory says: stored (0) or deflated (8)
        std::uint32_t size;
        std::uint32_t packedSize;
        std::uint32_t crc;
        std::uint32_t localHeader; // its offset as the central directory says, before shift_
    };

    std::string path_;
    std::string stored_;      // path_ as stored on disk, found once
    std::uint64_t shift_ = 0; // bytes before the archive, as the engine's reader counts them
    std::string names_;
    std::vector<Entry> entries_;        // in central-directory order, as the engine lists them
    std::vector<std::uint32_t> sorted_; // by folded name; equal names keep directory order
};

// ASCII letters to lower case and '\' to '/': the form in which the engine compares game paths.
char foldGameChar(char c);
// Compares two game paths in that form, as strcmp does.
int compareGamePaths(std::string_view a, std::string_view b);

} // namespace fl
