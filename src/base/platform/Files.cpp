/*
 * Reads, writes, copies and links files for the platform layer, turning each failing system call
 * into an fl::Error. Reading goes through openRegularFile, which opens without blocking so a fifo
 * cannot hang the open, refuses anything but a regular file and reports its size; readFile,
 * FileReader and copyInPieces build on it. Writing goes through AtomicFile: bytes go to a fresh
 * temporary file in the target's folder, and commit syncs it and then renames it over the target,
 * or hard-links it in for a new file, so a reader sees either the old file or the whole new one.
 * Every path becomes a stored name through storedPath or resolvePath before any system call, and
 * the path as given is kept for messages.
 */
#include "base/platform/Files.h"

#include "base/Error.h"
#include "base/platform/Internal.h"
#include "base/platform/Text.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fl {

namespace platform {

// Loops because write may take fewer bytes than asked; an interrupted call is retried, and any
// other failure throws with the path shown to the user.
void writeAll(int fd, std::string_view bytes, const std::string& path)
{
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("Writing the file", path, errno);
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
}

// Builds prefix, then eight characters drawn from the 36 letters and digits, then .tmp, so the
// prefix ".fl" gives a 15-character name. The generator is seeded once per process; callers retry
// on EEXIST when a name clashes.
std::string temporaryName(const std::string& prefix)
{
    static std::mt19937 generator{std::random_device{}()};
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = prefix;
    for (int i = 0; i < 8; ++i)
        name += digits[generator() % (sizeof digits - 1)];
    return name + ".tmp";
}

// Returns an open descriptor and sets size; on every failure the descriptor is closed before the
// throw, so the caller owns it only on return. A failed open with ENOENT on a name that lstat
// finds to be a link gets its own message, because the plain error would say the link itself is
// missing.
int openRegularFile(const std::string& path, const std::string& stored, std::uint64_t& size)
{
    const int fd = ::open(stored.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        struct stat link {};
        if (err == ENOENT && ::lstat(stored.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
            throw Error("Reading the file", path, "it is a link to a file that does not exist");
        fail("Reading the file", path, err);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        fail("Reading the file", path, err);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        if (S_ISDIR(st.st_mode))
            fail("Reading the file", path, EISDIR);
        throw Error("Reading the file", path, "it is not a regular file");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Size comes from fstat on the opened descriptor, so it belongs to the file being read even if
    // the name is replaced later.
    size = static_cast<std::uint64_t>(st.st_size);
    return fd;
}

} // namespace platform

using namespace platform;

namespace {

// Text files the wizard parses are small; anything this large is not one of them.
constexpr std::size_t kMaxTextFileSize = 64u << 20;

// Reads at most maxBytes. With refuseLarger, a size over maxBytes at open is refused at once, and
// a read that fills exactly maxBytes is probed for one more byte, which catches a file that grew
// after fstat; without it the first maxBytes are returned. For example, with maxBytes 10, a file
// that fstat reported as 8 bytes but that now holds 12 fills 10 bytes, finds an eleventh and
// throws tooLarge.
std::string readFile(const std::string& path, const std::string& stored, std::size_t maxBytes, bool refuseLarger,
                     const char* tooLarge)
{
    std::uint64_t size = 0;
    const int fd = openRegularFile(path, stored, size);
    if (refuseLarger && size > maxBytes) {
        ::close(fd);
        throw Error("Reading the file", path, tooLarge);
    }
    std::string bytes;
    char buffer[65536];
    // Each read asks for no more than is left under maxBytes, so bytes never exceeds it.
    while (bytes.size() < maxBytes) {
        const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, maxBytes - bytes.size()));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            fail("Reading the file", path, err);
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    if (refuseLarger && bytes.size() == maxBytes) {
        char extra;
        if (::read(fd, &extra, 1) == 1) {
            ::close(fd);
            throw Error("Reading the file", path, tooLarge);
        }
    }
    ::close(fd);
    return bytes;
}

const char* const kLargerThanRead = "the file is larger than the wizard reads (256 MB)";

} // namespace

// Checks the target before creating anything: in New mode lstat refuses any existing name, even a
// dangling link; stat follows links, so a folder or a file the user may not write is refused. The
// temporary file is opened with O_EXCL in the target's folder, retried up to 100 times on a name
// clash, and takes the old file's permission bits so a replaced file keeps them.
AtomicFile::AtomicFile(const std::string& path, NameCase names, Mode mode, const std::string& prefix)
    : path_(path)
    , target_(storedPath(path, names))
    , mode_(mode)
{
    struct stat old {};
    // A new file may not take the place of anything, a link to nothing included.
    if (mode_ == Mode::New && ::lstat(target_.c_str(), &old) == 0)
        throw Error("Writing the file", path_, "a file of that name exists already");
    const bool hadOld = ::stat(target_.c_str(), &old) == 0;
    if (hadOld) {
        if (S_ISDIR(old.st_mode))
            fail("Writing the file", path_, EISDIR);
        // A read-only file is not replaced behind the user's back.
        if (::access(target_.c_str(), W_OK) != 0)
            fail("Writing the file", path_, errno);
    }

    std::string name;
    splitParent(target_, folder_, name);
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        temporary_ = joinPath(folder_, temporaryName(prefix));
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST)
            fail("Writing the file", path_, errno);
    }
    if (fd_ < 0)
        fail("Writing the file", path_, EEXIST);
    if (hadOld)
        ::fchmod(fd_, old.st_mode & 07777);
}

// An uncommitted file removes its temporary copy, so an exception before commit leaves the target
// as it was.
AtomicFile::~AtomicFile()
{
    if (!committed_)
        drop();
}

// Can run more than once, because fd_ and temporary_ are reset; an empty temporary_ afterwards
// tells commit that the file was given up.
void AtomicFile::drop()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
}

// A failed write gives the file up, so a later commit throws instead of installing a partial file.
void AtomicFile::write(std::string_view bytes)
{
    try {
        writeAll(fd_, bytes, path_);
    } catch (...) {
        drop();
        throw;
    }
}

// The data reaches the disk before the rename, so the target name never points at unwritten data;
// the result of close is checked as well, as a write error can first be reported there.
void AtomicFile::sync()
{
    if (fd_ < 0)
        return;
    if (::fsync(fd_) != 0) {
        const int err = errno;
        drop();
        fail("Writing the file", path_, err);
    }
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) {
        const int err = errno;
        drop();
        fail("Writing the file", path_, err);
    }
}

// Returns 0 or the errno of syncing the folder; that failure is returned, not thrown, because the
// file is already in place. Every earlier failure throws and removes the temporary file.
int AtomicFile::commit()
{
    if (temporary_.empty())
        throw Error("Writing the file", path_, "the file was given up");
    sync();
    if (mode_ == Mode::New) {
        // A hard link is made only where no name exists yet: nothing that appeared since the
        // check in the constructor is replaced.
        const int linked = ::link(temporary_.c_str(), target_.c_str());
        // errno is saved before drop, whose close and unlink may change it.
        const int err = errno;
        // The temporary name is removed whether or not the link worked; on success the data stays
        // reachable under the target name.
        drop();
        if (linked != 0 && err == EEXIST)
            throw Error("Writing the file", path_, "a file of that name exists already");
        if (linked != 0)
            fail("Writing the file", path_, err);
    } else if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        const int err = errno;
        drop();
        fail("Writing the file", path_, err);
    }
    committed_ = true;
    temporary_.clear();
    // The rename is durable once the folder that holds it is synced.
    const int folder = ::open(folder_.empty() ? "." : folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return errno;
    const int synced = ::fsync(folder);
    const int err = errno;
    ::close(folder);
    return synced == 0 ? 0 : err;
}

namespace {

void writeAtomically(const std::string& path, std::string_view bytes, NameCase names = NameCase::IgnoringCase,
                     AtomicFile::Mode mode = AtomicFile::Mode::Replace)
{
    AtomicFile file(path, names, mode);
    file.write(bytes);
    // A folder that cannot be synced has nothing more to offer: the file is in place.
    file.commit();
}

// Every line ends with CR LF, the last one included; no lines give an empty file.
std::string textFileBytes(const std::vector<std::string>& lines)
{
    std::string bytes;
    for (const auto& line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    return bytes;
}

} // namespace

void writeTextFile(const std::string& path, const std::vector<std::string>& lines)
{
    writeAtomically(path, textFileBytes(lines));
}

void writeTextFileAsStored(const std::string& path, const std::vector<std::string>& lines)
{
    writeAtomically(path, textFileBytes(lines), NameCase::Exact);
}

void writeBytes(const std::string& path, std::string_view bytes)
{
    writeAtomically(path, bytes);
}

void writeNewFile(const std::string& path, std::string_view bytes)
{
    writeAtomically(path, bytes, NameCase::IgnoringCase, AtomicFile::Mode::New);
}

// Only the link's own path is resolved; target is stored in the link exactly as given. A fresh
// temporary name is tried up to 100 times on EEXIST, and EEXIST is thrown if every try clashes.
void linkFile(const std::string& target, const std::string& path)
{
    const std::string link = resolvePath(path);
    std::string folder, name;
    splitParent(link, folder, name);
    // Made beside the link under a fresh name and renamed over it, so the link never goes missing.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temp = joinPath(folder, temporaryName(".fl"));
        if (::symlink(target.c_str(), temp.c_str()) != 0) {
            if (errno == EEXIST)
                continue;
            fail("Linking the file", path, errno);
        }
        if (::rename(temp.c_str(), link.c_str()) != 0) {
            const int err = errno;
            ::unlink(temp.c_str());
            fail("Linking the file", path, err);
        }
        return;
    }
    fail("Linking the file", path, EEXIST);
}

// Trailing separators are stripped because lstat on a name ending in a separator follows the link
// and would hide it.
bool isSymbolicLink(const std::string& path)
{
    struct stat st {};
    return ::lstat(stripTrailingSeparators(resolvePath(path)).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

namespace {

// Copies in pieces: a file of any size is copied in a small, fixed amount of memory. A source
// larger than maxBytes is refused.
void copyInPieces(const std::string& source, const std::string& target, std::uint64_t maxBytes)
{
    // The inner handler closes the source on any failure after the open; the outer one rethrows
    // every Error as a copy failure that names both paths and keeps the reason.
    try {
        std::uint64_t size = 0;
        const int in = openRegularFile(source, resolvePath(source), size);
        // Closes the source itself because this throw happens outside the inner try.
        const auto tooLarge = [&] {
            ::close(in);
            throw Error("Reading the file", source, kLargerThanRead);
        };
        if (size > maxBytes)
            tooLarge();
        try {
            AtomicFile out(target);
            std::vector<char> buffer(1 << 16);
            std::uint64_t copied = 0;
            for (;;) {
                const ssize_t n = ::read(in, buffer.data(), buffer.size());
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0)
                    fail("Reading the file", source, errno);
                if (n == 0)
                    break;
                copied += static_cast<std::uint64_t>(n);
                // The limit is checked again while reading, because the file can grow after fstat;
                // the partial copy is then removed by AtomicFile's destructor.
                if (copied > maxBytes)
                    throw Error("Reading the file", source, "the file grew while it was copied");
                out.write(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
            }
            out.commit();
        } catch (...) {
            ::close(in);
            throw;
        }
        ::close(in);
    } catch (const Error& error) {
        throw Error("Copying the file", source + " to " + target, error.reason());
    }
}

} // namespace

void copyFile(const std::string& source, const std::string& target)
{
    copyInPieces(source, target, kMaxFileSize);
}

// A hard link shares the data, so nothing is copied. If linking fails for any reason, such as a
// target on another volume or a target that already exists, the file is copied with no size limit.
void linkOrCopyFile(const std::string& source, const std::string& target)
{
    const std::string from = resolvePath(source);
    struct stat st {};
    // Only a regular file is linked: anything else gets copyFile's refusal.
    if (::stat(from.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::link(from.c_str(), resolvePath(target).c_str()) == 0)
        return;
    copyInPieces(source, target, std::numeric_limits<std::uint64_t>::max());
}

std::string readBytes(const std::string& path, NameCase names)
{
    return readFile(path, storedPath(path, names), kMaxFileSize, true, kLargerThanRead);
}

// The limit in the message is whole megabytes, maxBytes >> 20: 3145728 bytes shows as 3 MB. The
// temporary string lives until readFile returns, because it belongs to the same full expression.
std::string readBytesAtMost(const std::string& path, std::size_t maxBytes, NameCase names)
{
    return readFile(
        path, storedPath(path, names), maxBytes, true,
        ("the file is larger than " + std::to_string(maxBytes >> 20) + " MB, more than such a file can be").c_str());
}

// Returns at most the first maxBytes and never refuses a larger file, so the empty message is
// never shown.
std::string readBytesPrefix(const std::string& path, std::size_t maxBytes, NameCase names)
{
    return readFile(path, storedPath(path, names), maxBytes, false, "");
}

// Takes the path through resolvePath rather than a NameCase, caps the size at 64 MB (67108864
// bytes), and reports a splitLines failure as a failure to read this file.
std::vector<std::string> readLines(const std::string& path)
{
    const std::string bytes = readFile(path, resolvePath(path), kMaxTextFileSize, true,
                                       "the file is too large to be a text file of the wizard");
    try {
        return splitLines(bytes);
    } catch (const Error& error) {
        throw Error("Reading the file", path, error.reason());
    }
}

namespace {

// The regular file's status; path is shown in errors.
struct stat regularFileStatus(const std::string& path)
{
    struct stat st {};
    const std::string stored = resolvePath(path);
    if (::stat(stored.c_str(), &st) != 0)
        throw Error("Reading the file's size", path, systemReason(errno));
    if (!S_ISREG(st.st_mode))
        throw Error("Reading the file's size", path, "it is not a regular file");
    return st;
}

} // namespace

std::uint64_t fileSize(const std::string& path)
{
    return static_cast<std::uint64_t>(regularFileStatus(path).st_size);
}

FileStamp fileStamp(const std::string& path)
{
    const struct stat st = regularFileStatus(path);
    FileStamp stamp;
    stamp.size = static_cast<std::uint64_t>(st.st_size);
    // Modification time in nanoseconds since the epoch: 2 s and 5 ns give 2000000005.
    stamp.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}

// The size is fixed when the file is opened, and read never looks past it even if the file grows.
FileReader::FileReader(const std::string& path, NameCase names)
    : path_(path)
{
    fd_ = openRegularFile(path, storedPath(path, names), size_);
}

FileReader::~FileReader()
{
    ::close(fd_);
}

// pread uses no shared file position, so reads at different offsets do not disturb one another. At
// 100 with count 50 on a 120-byte file it returns 20 bytes, and at 120 or more it returns an empty
// string. If the file shrank, the loop ends early and the result is cut to what was read.
std::string FileReader::read(std::uint64_t at, std::size_t count) const
{
    if (at >= size_)
        return {};
    std::string bytes(static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - at)), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(at + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("Reading the file", path_, errno);
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

} // namespace fl
