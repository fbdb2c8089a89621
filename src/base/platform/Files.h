#pragma once

// Files: the one reader (bounded, regular files only) and the one atomic, durable writer.

#include "base/platform/Paths.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fl {

// A file written whole or not at all: the bytes go to a temporary file beside the target, which
// commit() syncs and renames over it (or, for a new file, links where no name is yet), then syncs
// the folder that holds the rename, so that a power loss leaves the old file or the whole new one.
// Until then the target is untouched; an AtomicFile dropped before its commit removes its
// temporary file. A replaced file's permissions carry over. Every failure throws fl::Error
// ("Writing the file", path, reason) and removes the temporary file.
class AtomicFile {
public:
    // Replace: the target is replaced (a folder or a read-only file refuses); New: nothing at
    // path, in any letter case under IgnoringCase, is ever replaced.
    enum class Mode { Replace, New };

    // The temporary file is named prefix, a random part and ".tmp", of a fixed length: a name
    // that fits the file system gets a temporary name that fits too.
    explicit AtomicFile(const std::string& path, NameCase names = NameCase::IgnoringCase, Mode mode = Mode::Replace,
                        const std::string& prefix = ".fl");
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // The temporary file, open for writing, for a caller that writes at offsets of its own.
    int fd() const { return fd_; }
    const std::string& temporaryPath() const { return temporary_; }
    // Appends bytes.
    void write(std::string_view bytes);
    // Brings the data to the disk and closes the temporary file; commit() does it when not done.
    void sync();
    // Puts the file in place. Returns 0, or the errno of a folder that could not be opened or
    // synced (some network file systems cannot): the file is in place all the same.
    int commit();

private:
    void drop();

    std::string path_;   // as the caller named it, for messages
    std::string target_; // as stored
    std::string folder_;
    std::string temporary_;
    Mode mode_;
    int fd_ = -1;
    bool committed_ = false;
};

// Writes the file whole, each line ending in CR LF, through an AtomicFile: a failed write leaves
// the old file as it was.
void writeTextFile(const std::string& path, const std::vector<std::string>& lines);
// The same for a path already as stored on disk (as resolvePath or a listing gives it): nothing
// is matched ignoring case again, for a caller that writes many new files into one large folder
// and knows from its own listing that no other spelling of the name is there.
void writeTextFileAsStored(const std::string& path, const std::vector<std::string>& lines);
void writeBytes(const std::string& path, std::string_view bytes);
// The same for a new file only: a file (or anything else) already at path, in any letter case,
// is never replaced; that throws fl::Error. The check and the write are one step on disk, so a
// file that appears meanwhile is not replaced either.
void writeNewFile(const std::string& path, std::string_view bytes);

// Makes path a symbolic link to target; a file or link already at path is replaced atomically.
void linkFile(const std::string& target, const std::string& path);
// True when path itself is a symbolic link (whether or not what it names exists).
bool isSymbolicLink(const std::string& path);
// The target is created or replaced (atomically), copied in pieces; a source larger than
// kMaxFileSize is refused.
void copyFile(const std::string& source, const std::string& target);
// Gives target the source's content, whatever its size: a second name for the same file where
// both are on one file system (nothing copied), else a copy made in pieces. Only for a target
// that is read, never written.
void linkOrCopyFile(const std::string& source, const std::string& target);

// The one reader. Reads regular files only (a FIFO, a device or a folder is refused); a file
// larger than kMaxFileSize is refused. Exact names read a path as the engine opens it.
inline constexpr std::size_t kMaxFileSize = 256u << 20;
std::string readBytes(const std::string& path, NameCase names = NameCase::IgnoringCase);
// The same with a smaller bound, checked before anything is read.
std::string readBytesAtMost(const std::string& path, std::size_t maxBytes, NameCase names = NameCase::IgnoringCase);
// At most maxBytes from the start of the file.
std::string readBytesPrefix(const std::string& path, std::size_t maxBytes, NameCase names = NameCase::IgnoringCase);
std::vector<std::string> readLines(const std::string& path);

// The size in bytes of the regular file at path.
std::uint64_t fileSize(const std::string& path);
// The regular file's size and last change (in nanoseconds), which together tell that it changed.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t modified = 0;
    bool operator==(const FileStamp& other) const { return size == other.size && modified == other.modified; }
};
FileStamp fileStamp(const std::string& path);

// A regular file read in pieces at any offset, for formats whose index sits at the end (a zip's
// directory): only the pieces asked for are read. Throws fl::Error as readBytes() does.
class FileReader {
public:
    explicit FileReader(const std::string& path, NameCase names = NameCase::IgnoringCase);
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    const std::string& path() const { return path_; }
    std::uint64_t size() const { return size_; }
    // Up to count bytes from offset at; fewer at the end of the file, none past it.
    std::string read(std::uint64_t at, std::size_t count) const;

private:
    std::string path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

} // namespace fl
