#pragma once

// The files wzzip reads and writes, handed to libzip as its own sources so that wzzip decides
// how they are opened, locked, bounded, synced and named in messages.

#include "Deflater.h"

#include "base/platform/Files.h"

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
// written through the platform's AtomicFile (a temporary file in the archive's folder, synced,
// renamed over the archive, the folder synced); a failure or a SIGTERM/SIGINT leaves the old
// archive and no temporary file.
class Archive {
public:
    // Opens and locks path, waiting for another wzzip that holds it. Throws fl::Error with a
    // reason for the user when the archive cannot be replaced (not a regular file, read-only).
    explicit Archive(const std::string& path);
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    bool exists() const { return fd_ >= 0; }
    const std::string& folder() const { return folder_; }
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
    std::optional<fl::AtomicFile> temporary_; // the new archive while it is written
    std::vector<char> pending_;               // written at pendingStart_ on, not yet in the file
    std::uint64_t pendingStart_ = 0;
    std::uint64_t writeOffset_ = 0;
    std::uint64_t end_ = 0; // of what is written
    zip_error_t error_{};
    zip_source_t* source_ = nullptr;
    Failure failure_;
};

// A listed file, opened only while libzip copies it, so that thousands of files need no more than
// one descriptor. The file must still be the one seen when it was listed (same size and time);
// anything else stops the update naming the file. With a job, the file is deflated by deflater,
// and libzip copies the outcome as the entry's data: deflated, or stored when deflate would not
// make it smaller (libzip learns which after the copy, as from its own compressing source).
zip_source_t* fileSource(zip_t* zip, const std::string& path, const struct stat& seen, Failure& failure,
                         Deflater* deflater = nullptr, Job* job = nullptr);

} // namespace wzzip
