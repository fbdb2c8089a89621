#pragma once

// The files wzzip reads and writes, handed to libzip as its own sources so that wzzip decides
// how they are opened, locked, bounded, synced and named in messages.

#include <zip.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace wzzip {

// Why the update stopped, when a source (rather than libzip) knows the file to blame.
struct Failure {
    std::string path;
    std::string reason;
};

// The archive being updated, held under an exclusive lock from open to close. Updates are
// written to a temporary file in the archive's folder, synced, renamed over the archive, and the
// folder synced; a failure or a SIGTERM/SIGINT leaves the old archive and no temporary file.
class Archive {
public:
    // Opens and locks path, waiting for another wzzip that holds it. Throws fl::Error with a
    // reason for the user when the archive cannot be replaced (not a regular file, read-only).
    explicit Archive(const std::string& path);
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    bool exists() const { return fd_ >= 0; }
    std::uint64_t size() const;
    // True when the file at path is the archive itself.
    bool isSelf(const struct stat& file) const;
    // The archive opened by libzip, reading and writing through this object, which must outlive it.
    // Fresh, it starts empty: the old archive is not read, only replaced when the new one is written.
    zip_t* open(zip_error_t* error, bool fresh);
    const Failure& failure() const { return failure_; }

private:
    static zip_int64_t callback(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command);
    zip_int64_t handle(void* data, zip_uint64_t length, zip_source_cmd_t command);
    void lock();
    bool beginWrite();
    bool flush();
    bool commitWrite();
    void dropTemporary();
    zip_int64_t fail(int zipError, int systemError, const std::string& reason);

    std::string path_;
    std::string folder_;
    int fd_ = -1;       // the archive, read and locked; -1 while it does not exist
    int folderFd_ = -1; // the folder, locked while a new archive is made
    struct stat stat_ {};
    std::uint64_t readOffset_ = 0;
    int tempFd_ = -1;
    std::string tempPath_;
    std::vector<char> pending_; // written, not yet in the file
    std::uint64_t writeOffset_ = 0;
    zip_error_t error_{};
    zip_source_t* source_ = nullptr;
    Failure failure_;
};

// A listed file deflated before the archive is written: the raw deflate stream and the CRC of
// the file's bytes.
struct Deflated {
    std::unique_ptr<unsigned char[]> bytes; // as many as the file has, of which size are used
    std::size_t size = 0;
    std::uint32_t crc = 0;
};

// Deflates the file at level (1..9) into memory, which holds as many bytes as the file; empty
// when deflating would not make it smaller, so that it is better stored. Throws fl::Error (the reason for the user) when the file cannot be
// read or is not the one seen.
std::optional<Deflated> deflateFile(const std::string& path, const struct stat& seen, int level);

// A listed file, opened only while libzip copies it, so that thousands of files need no more than
// one descriptor. The file must still be the one seen when it was listed (same size and time);
// anything else stops the update naming the file. With deflated data, libzip copies that as the
// entry's compressed data instead of reading and compressing the file.
zip_source_t* fileSource(zip_t* zip, const std::string& path, const struct stat& seen, Failure& failure,
                         std::optional<Deflated> deflated = std::nullopt);

} // namespace wzzip
