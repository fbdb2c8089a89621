#include "Sources.h"

#include "base/Error.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <iostream>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <libdeflate.h>

namespace wzzip {

namespace {

// The temporary file to remove when a signal ends the run. Only async-signal-safe calls touch it
// from the handler; the run changes it with the signals blocked.
char gTemporary[PATH_MAX];
volatile std::sig_atomic_t gHaveTemporary = 0;

extern "C" void removeTemporaryAndStop(int signal)
{
    if (gHaveTemporary)
        ::unlink(gTemporary);
    // Die of the same signal, so that the caller sees how the run ended.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

constexpr std::size_t kWriteBlock = 1u << 20;
const char* const kUnchanged = " (the archive is unchanged)";
// Names the temporary file as wzzip's.
const char* const kTemporaryPrefix = "wzzip-";

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

void installSignalHandlers()
{
    struct sigaction action {};
    action.sa_handler = removeTemporaryAndStop;
    sigemptyset(&action.sa_mask);
    for (const int signal : kStopSignals)
        sigaddset(&action.sa_mask, signal);
    for (const int signal : kStopSignals) {
        struct sigaction old {};
        // A signal ignored by whoever started us stays ignored.
        if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
            ::sigaction(signal, &action, nullptr);
    }
}

class SignalsBlocked {
public:
    SignalsBlocked()
    {
        sigset_t set;
        sigemptyset(&set);
        for (const int signal : kStopSignals)
            sigaddset(&set, signal);
        ::sigprocmask(SIG_BLOCK, &set, &old_);
    }
    ~SignalsBlocked() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;

private:
    sigset_t old_{};
};

std::string parentFolder(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Waits for the exclusive lock on fd, saying why when another run holds it.
void waitForLock(int fd, const std::string& path)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return;
    if (errno == EWOULDBLOCK) {
        std::cerr << "wzzip: " << path << ": waiting for another wzzip to finish with it\n";
        while (::flock(fd, LOCK_EX) != 0) {
            if (errno != EINTR)
                throw fl::Error("Locking the archive", path, fl::systemReason(errno));
        }
        return;
    }
    // A file system without locks: nobody else can lock either, so go on without.
    if (errno != ENOLCK && errno != EOPNOTSUPP && errno != EINVAL)
        throw fl::Error("Locking the archive", path, fl::systemReason(errno));
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool sameTime(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

void closeQuietly(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

Archive::Archive(const std::string& path)
    : path_(path)
    , folder_(parentFolder(path))
{
    zip_error_init(&error_);
    installSignalHandlers();
    lock();
    if (exists() && ::access(path_.c_str(), W_OK) != 0 && (errno == EACCES || errno == EROFS)) {
        const std::string reason = errno == EROFS ? fl::systemReason(errno) : "the archive is read-only";
        closeQuietly(fd_);
        throw fl::Error("Updating the archive", path_, reason + "; it is left as it is");
    }
    source_ = zip_source_function_create(&Archive::callback, this, &error_);
    if (!source_) {
        closeQuietly(fd_);
        closeQuietly(folderFd_);
        throw fl::Error("Opening the archive", path_, zip_error_strerror(&error_));
    }
}

Archive::~Archive()
{
    dropTemporary();
    if (source_)
        zip_source_free(source_);
    closeQuietly(fd_);
    closeQuietly(folderFd_);
    zip_error_fini(&error_);
}

std::uint64_t Archive::size() const
{
    return exists() ? static_cast<std::uint64_t>(stat_.st_size) : 0;
}

bool Archive::isSelf(const struct stat& file) const
{
    return exists() && sameFile(file, stat_);
}

zip_t* Archive::open(zip_error_t* error, bool fresh)
{
    const int flags = fresh ? ZIP_CREATE | ZIP_TRUNCATE : exists() ? 0 : ZIP_CREATE;
    zip_t* zip = zip_open_from_source(source_, flags, error);
    // The archive keeps its own reference; the zip releases the one it takes over.
    if (zip)
        zip_source_keep(source_);
    return zip;
}

// The archive is replaced by a rename, so a lock on the file that was opened only counts while
// the path still names that file; otherwise the lock is taken again on the new one. While there
// is no archive, the folder's lock keeps two runs from each making a new one.
void Archive::lock()
{
    for (;;) {
        int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            if (errno != ENOENT)
                throw fl::Error("Opening the archive", path_, fl::systemReason(errno));
            if (folderFd_ >= 0)
                return;
            folderFd_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (folderFd_ < 0)
                throw fl::Error("Opening the archive's folder", folder_, fl::systemReason(errno));
            waitForLock(folderFd_, path_);
            continue; // another run may have made it meanwhile
        }
        struct stat opened {};
        if (::fstat(fd, &opened) != 0) {
            const int error = errno;
            ::close(fd);
            throw fl::Error("Opening the archive", path_, fl::systemReason(error));
        }
        if (!S_ISREG(opened.st_mode)) {
            ::close(fd);
            throw fl::Error("Opening the archive", path_, "not a regular file");
        }
        waitForLock(fd, path_);
        struct stat now {};
        if (::stat(path_.c_str(), &now) == 0 && sameFile(now, opened) && ::fstat(fd, &stat_) == 0) {
            fd_ = fd;
            closeQuietly(folderFd_);
            return;
        }
        ::close(fd); // replaced or removed while we waited
    }
}

zip_int64_t Archive::callback(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    return static_cast<Archive*>(self)->handle(data, length, command);
}

zip_int64_t Archive::fail(int zipError, int systemError, const std::string& reason)
{
    zip_error_set(&error_, zipError, systemError);
    if (!reason.empty() && failure_.reason.empty())
        failure_ = {path_, reason};
    return -1;
}

zip_int64_t Archive::handle(void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    switch (command) {
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                              ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_COMMIT_WRITE,
                                              ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE,
                                              ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE, -1);
    case ZIP_SOURCE_STAT: {
        if (!exists())
            return fail(ZIP_ER_READ, ENOENT, {}); // how libzip learns that the archive is new
        auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &error_);
        if (!st)
            return -1;
        zip_stat_init(st);
        st->size = size();
        st->mtime = stat_.st_mtime;
        st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        return static_cast<zip_int64_t>(sizeof(zip_stat_t));
    }
    case ZIP_SOURCE_OPEN:
        readOffset_ = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        const std::uint64_t left = size() - std::min(size(), readOffset_);
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>({length, left, SSIZE_MAX}));
        ssize_t n;
        do
            n = ::pread(fd_, data, wanted, static_cast<off_t>(readOffset_));
        while (n < 0 && errno == EINTR);
        if (n < 0)
            return fail(ZIP_ER_READ, errno, "cannot be read: " + fl::systemReason(errno));
        readOffset_ += static_cast<std::uint64_t>(n);
        return n;
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_SEEK: {
        const zip_int64_t offset = zip_source_seek_compute_offset(readOffset_, size(), data, length, &error_);
        if (offset < 0)
            return -1;
        readOffset_ = static_cast<std::uint64_t>(offset);
        return 0;
    }
    case ZIP_SOURCE_TELL:
        return static_cast<zip_int64_t>(readOffset_);
    case ZIP_SOURCE_BEGIN_WRITE:
        return beginWrite() ? 0 : -1;
    case ZIP_SOURCE_WRITE: {
        // libzip writes headers and small files in many small pieces, and goes back to each
        // entry's header once its data is written: all that is gathered and goes out in large
        // blocks, the header rewritten in memory while it is still there.
        const std::uint64_t pendingEnd = pendingStart_ + pending_.size();
        if (writeOffset_ < pendingStart_ || writeOffset_ > pendingEnd) {
            if (!flush())
                return -1;
            pendingStart_ = writeOffset_;
        }
        const auto at = static_cast<std::size_t>(writeOffset_ - pendingStart_);
        if (at + length > pending_.size())
            pending_.resize(at + length);
        std::memcpy(pending_.data() + at, data, length);
        writeOffset_ += length;
        end_ = std::max(end_, writeOffset_);
        if (pending_.size() >= kWriteBlock && !flush())
            return -1;
        return static_cast<zip_int64_t>(length);
    }
    case ZIP_SOURCE_SEEK_WRITE: {
        const zip_int64_t offset = zip_source_seek_compute_offset(writeOffset_, end_, data, length, &error_);
        if (offset < 0)
            return -1;
        writeOffset_ = static_cast<std::uint64_t>(offset);
        return 0;
    }
    case ZIP_SOURCE_TELL_WRITE:
        return static_cast<zip_int64_t>(writeOffset_);
    case ZIP_SOURCE_COMMIT_WRITE:
        return commitWrite() ? 0 : -1;
    case ZIP_SOURCE_ROLLBACK_WRITE:
        dropTemporary();
        return 0;
    case ZIP_SOURCE_REMOVE:
        if (::unlink(path_.c_str()) != 0 && errno != ENOENT)
            return fail(ZIP_ER_REMOVE, errno, {});
        return 0;
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&error_, data, length);
    case ZIP_SOURCE_FREE:
        return 0;
    default:
        return fail(ZIP_ER_OPNOTSUPP, 0, {});
    }
}

bool Archive::beginWrite()
{
    // The temporary file's name has a fixed length: it fits wherever the archive's own name fits.
    if (folder_.size() + 1 + std::strlen(kTemporaryPrefix) + 12 >= sizeof gTemporary) {
        fail(ZIP_ER_TMPOPEN, ENAMETOOLONG,
             "cannot write a new archive: " + fl::systemReason(ENAMETOOLONG) + kUnchanged);
        return false;
    }
    SignalsBlocked blocked;
    try {
        temporary_.emplace(path_, fl::NameCase::Exact, fl::AtomicFile::Mode::Replace, kTemporaryPrefix);
    } catch (const fl::Error& error) {
        fail(ZIP_ER_TMPOPEN, 0, "cannot write a new archive in " + folder_ + ": " + error.reason() + kUnchanged);
        return false;
    }
    const std::string& temporary = temporary_->temporaryPath();
    std::memcpy(gTemporary, temporary.c_str(), temporary.size() + 1);
    gHaveTemporary = 1;
    writeOffset_ = 0;
    end_ = 0;
    pendingStart_ = 0;
    pending_.clear();
    return true;
}

bool Archive::flush()
{
    std::size_t done = 0;
    while (done < pending_.size()) {
        const ssize_t n = ::pwrite(temporary_->fd(), pending_.data() + done, pending_.size() - done,
                                   static_cast<off_t>(pendingStart_ + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            fail(ZIP_ER_WRITE, n < 0 ? errno : ENOSPC, {});
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    pendingStart_ += pending_.size();
    pending_.clear();
    return true;
}

bool Archive::commitWrite()
{
    if (!flush())
        return false;
    // The data reaches the disk before the name does, so that a power loss leaves the old archive
    // or the whole new one.
    try {
        temporary_->sync();
    } catch (const fl::Error& error) {
        dropTemporary();
        fail(ZIP_ER_WRITE, 0, "cannot write the new archive: " + error.reason() + kUnchanged);
        return false;
    }
    int folderError = 0;
    {
        SignalsBlocked blocked;
        try {
            folderError = temporary_->commit();
        } catch (const fl::Error& error) {
            dropTemporary();
            fail(ZIP_ER_RENAME, 0, "cannot replace the archive: " + error.reason() + kUnchanged);
            return false;
        }
        gHaveTemporary = 0;
        temporary_.reset();
    }
    // Some file systems cannot sync a folder; the archive is in place all the same.
    if (folderError != 0 && folderError != EINVAL && folderError != EACCES) {
        fail(ZIP_ER_WRITE, folderError,
             "the archive is written, but its folder cannot be synced: " + fl::systemReason(folderError));
        return false;
    }
    return true;
}

void Archive::dropTemporary()
{
    SignalsBlocked blocked;
    temporary_.reset();
    pending_.clear();
    gHaveTemporary = 0;
}

namespace {

// What a listed file was when it was listed.
struct Seen {
    off_t size;
    struct timespec mtime;
    mode_t mode;
};

// One per entry, so kept small: tens of thousands of them live until the archive is written.
struct ListedFile {
    std::string path;
    Seen seen;
    Failure* failure;
    Deflater* deflater;
    Job* job;
    int fd = -1; // read from while stored data is copied; the job's, or opened here
    std::uint64_t offset = 0;
    // The entry as written, known once the job's outcome is taken.
    bool taken = false;
    bool deflated = false;
    std::uint32_t crc = 0;
    zip_error_t error{};

    std::uint64_t size() const { return static_cast<std::uint64_t>(seen.size); }

    zip_int64_t fail(int zipError, int systemError, const std::string& reason)
    {
        zip_error_set(&error, zipError, systemError);
        if (failure->reason.empty())
            *failure = {job ? job->path : path, reason};
        return -1;
    }

    zip_int64_t changed() { return fail(ZIP_ER_CHANGED, 0, "changed while the archive was written"); }

    bool unchanged(const struct stat& now) const
    {
        return S_ISREG(now.st_mode) && now.st_size == seen.size && sameTime(now.st_mtim, seen.mtime);
    }

    zip_int64_t open()
    {
        offset = 0;
        crc = 0;
        if (!job) {
            // Not blocking: a FIFO put in the file's place must not hang the run.
            fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (fd < 0)
                return fail(ZIP_ER_OPEN, errno, fl::systemReason(errno));
            struct stat now {};
            if (::fstat(fd, &now) != 0 || !unchanged(now))
                return changed();
            return 0;
        }
        const Job& done = deflater->take(job);
        if (!done.error.empty())
            return fail(ZIP_ER_READ, 0, done.error);
        // The file was read ahead of the writer: it must still be there, as it was listed.
        struct stat now {};
        if (::fstat(done.fd, &now) != 0 || now.st_nlink == 0)
            return fail(ZIP_ER_OPEN, ENOENT, fl::systemReason(ENOENT));
        if (!unchanged(now))
            return changed();
        taken = true;
        deflated = done.deflated;
        crc = done.crc;
        fd = done.fd;
        return 0;
    }

    zip_int64_t read(void* data, zip_uint64_t length)
    {
        if (job && job->bytes) {
            const std::uint64_t left = job->entrySize - offset;
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(length, left));
            std::memcpy(data, job->bytes.get() + offset, n);
            offset += n;
            return static_cast<zip_int64_t>(n);
        }
        const bool spilled = job && job->spill >= 0;
        const std::uint64_t total = spilled ? job->entrySize : size();
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>({length, total - offset, SSIZE_MAX}));
        if (wanted == 0)
            return 0;
        ssize_t n;
        do
            n = ::pread(spilled ? job->spill : fd, data, wanted, static_cast<off_t>(offset));
        while (n < 0 && errno == EINTR);
        if (n < 0)
            return fail(ZIP_ER_READ, errno, fl::systemReason(errno));
        if (n == 0)
            return changed(); // shorter than when it was listed
        if (job && !spilled)
            crc = libdeflate_crc32(crc, data, static_cast<std::size_t>(n));
        offset += static_cast<std::uint64_t>(n);
        return n;
    }

    void close()
    {
        if (job)
            deflater->release(job); // its memory is free for the files after it
        else
            closeQuietly(fd);
        fd = -1;
    }

    zip_int64_t handle(void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        switch (command) {
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SUPPORTS,
                                                  ZIP_SOURCE_GET_FILE_ATTRIBUTES, -1);
        case ZIP_SOURCE_OPEN:
            return open();
        case ZIP_SOURCE_READ:
            return read(data, length);
        case ZIP_SOURCE_CLOSE:
            close();
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &error);
            if (!st)
                return -1;
            zip_stat_init(st);
            st->size = size();
            st->mtime = seen.mtime.tv_sec;
            st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
            if (job) {
                // Before the copy: data that libzip takes as it is. After it: what that data was,
                // which libzip writes into the entry's headers.
                st->comp_method = !taken || deflated ? ZIP_CM_DEFLATE : ZIP_CM_STORE;
                st->valid |= ZIP_STAT_COMP_METHOD;
                if (taken) {
                    st->crc = crc;
                    st->valid |= ZIP_STAT_CRC;
                }
            }
            return static_cast<zip_int64_t>(sizeof(zip_stat_t));
        }
        case ZIP_SOURCE_GET_FILE_ATTRIBUTES: {
            auto* attributes = ZIP_SOURCE_GET_ARGS(zip_file_attributes_t, data, length, &error);
            if (!attributes)
                return -1;
            zip_file_attributes_init(attributes);
            attributes->valid = ZIP_FILE_ATTRIBUTES_HOST_SYSTEM | ZIP_FILE_ATTRIBUTES_EXTERNAL_FILE_ATTRIBUTES;
            attributes->host_system = ZIP_OPSYS_UNIX;
            attributes->external_file_attributes =
                (static_cast<zip_uint32_t>(seen.mode) << 16) | ((seen.mode & S_IWUSR) ? 0u : 1u);
            return static_cast<zip_int64_t>(sizeof(zip_file_attributes_t));
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&error, data, length);
        case ZIP_SOURCE_FREE:
            close();
            zip_error_fini(&error);
            delete this;
            return 0;
        default:
            zip_error_set(&error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

    static zip_int64_t callback(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        return static_cast<ListedFile*>(self)->handle(data, length, command);
    }
};

} // namespace

zip_source_t* fileSource(zip_t* zip, const std::string& path, const struct stat& seen, Failure& failure,
                         Deflater* deflater, Job* job)
{
    // A job names the file itself.
    auto* file =
        new ListedFile{job ? std::string() : path, {seen.st_size, seen.st_mtim, seen.st_mode}, &failure, deflater, job};
    zip_error_init(&file->error);
    zip_source_t* source = zip_source_function(zip, &ListedFile::callback, file);
    if (!source) {
        zip_error_fini(&file->error);
        delete file;
    }
    return source;
}

} // namespace wzzip
